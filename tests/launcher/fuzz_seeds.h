// The seed inputs of the launcher's fuzz targets, built by the tests' tiny
// encoders; fuzz/corpus/<target>/ holds exactly these files, and
// fuzz_seeds_test.cpp keeps the two the same.
#pragma once
#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "launcher/password_store.h"
#include "launcher/patch_encoder.h"

namespace fuzzseeds {

struct Seed {
    std::string target;
    std::string name;
    std::string bytes;
};

inline std::string text(const patchenc::Bytes& b) { return std::string(b.begin(), b.end()); }

// rom_patch input: source length, source, patch.
inline std::string rom_input(const patchenc::Bytes& source, const patchenc::Bytes& patch)
{
    return std::string(1, char(source.size())) + text(source) + text(patch);
}

inline std::vector<Seed> rom_patch_seeds()
{
    using namespace patchenc;
    Bytes src(16);
    for (size_t i = 0; i < src.size(); i++) src[i] = uint8_t(i * 7 + 1);
    Bytes target(src.begin(), src.begin() + 8);
    target.insert(target.end(), {0xDE, 0xAD});
    target.insert(target.end(), src.begin() + 12, src.begin() + 14);
    target.insert(target.end(), {target[8], target[9], target[10]});
    Bps bps(src, target.size(), "m");
    bps.source_read(8).target_read({0xDE, 0xAD}).source_copy(2, 12).target_copy(3, 8);
    return {
        {"rom_patch", "ips_identity", rom_input(src, Ips().done())},
        {"rom_patch", "ips_past_end", rom_input(src, Ips().data(0x20, {1, 2, 3, 4}).done())},
        {"rom_patch", "ips_rle", rom_input(src, Ips().run(4, 3, 0xAA).done())},
        {"rom_patch", "ips32", rom_input(src, Ips(true).data(0x102, {0xEE}).run(2, 2, 1).done())},
        {"rom_patch", "bps_all_actions", rom_input(src, bps.done(target))},
    };
}

inline std::vector<Seed> password_store_seeds()
{
    const uint8_t digits[PASSWORD_DIGITS] = {1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5};
    uint8_t record[PASSWORD_RECORD_SIZE];
    password_record_encode(digits, record);
    const std::string rec(reinterpret_cast<const char*>(record), sizeof record);
    return {
        {"password_store", "record_at_0", std::string("\0\0", 2) + rec},
        {"password_store", "record_at_5", std::string("\0\5", 2) + "save!" + rec + std::string(9, '\0')},
        {"password_store", "typed", std::string("\0\0", 2) + "1234-5678-8765\n"},
    };
}

// An INI text from (section, key, value) rows; an empty key starts a
// bare section line of its own (for damaged headers).
struct IniRow {
    const char* section;
    const char* key;
    const char* value;
};
inline std::string ini_text(std::initializer_list<IniRow> rows)
{
    std::string out, section;
    for (const IniRow& r : rows) {
        if (!*r.key) {
            out += std::string(r.section) + "\n";
            section.clear();
            continue;
        }
        if (section != r.section) out += "[" + std::string(r.section) + "]\n";
        section = r.section;
        out += std::string(r.key) + " = " + r.value + "\n";
    }
    return out;
}

inline std::vector<Seed> platform_settings_ini_seeds()
{
    return {
        {"platform_settings_ini", "every_key",
         "\xFF" + ini_text({{"Graphics", "WindowScale", "3 # three"}, {"Graphics", "Fullscreen", "2"},
                            {"Graphics", "IgnoreAspectRatio", "true"}, {"Graphics", "LinearFiltering", "0"},
                            {"Graphics", "OutputMethod", "OpenGL"}, {"Graphics", "Shader", "crt.glsl # kept"},
                            {"Graphics", "DisplayAspect", "SquarePixels"}, {"Graphics", "FrameBlend", "1"},
                            {"Graphics", "VSync", "adaptive"}, {"Graphics", "Renderer", "gl"},
                            {"Sound", "EnableAudio", "false"}, {"Sound", "AudioFreq", "32000"},
                            {"Sound", "Volume", "70;x"}, {"Sound", "Msu1Enabled", "1"}, {"Sound", "Msu1Dir", "msu"},
                            {"General", "SkipLauncher", "0"}, {"General", "RunAhead", "2"},
                            {"Rewind", "Enabled", "1"}, {"Rewind", "Depth", "600"}, {"Rewind", "Interval", "5"},
                            {"Controller", "SourceP1", "2"}, {"Controller", "SourceP2", "1"},
                            {"GamepadMap", "Deadzone", "15"}, {"GamepadMap", "DeadzoneP2", "20"},
                            {"Controller", "GuidP1", "030000005e040000"}, {"Controller", "GuidP2", ""}})},
        {"platform_settings_ini", "refused_values",
         std::string("\x00") + ini_text({{"graphics", "WindowScale", "9"}, {"graphics", "VSync", "yes"},
                                          {"[Sound", "", ""}, {"Sound", "Volume", "99999999999999999999"},
                                          {"Sound", "AudioFreq", "1x"}})},
        {"platform_settings_ini", "long_line",
         std::string("\x01") + "[Sound]\r\nVolume = 5" + std::string(3000, ' ') + "\r\nAudioFreq = 22050\r\n"},
    };
}

// console_input_cfg input: the store's selector (0 input.cfg, 1 keybinds.ini,
// 2 runtime_prefs.ini, 3 settings.ini, 4 NES keybinds.ini, 5 config.ini),
// then the file.
inline std::string binds_input(uint8_t store, const std::string& file) { return std::string(1, char(store)) + file; }

// N64 input.cfg lines "<dev>.<input>.<slot>=<field>".
inline std::string n64_lines(std::initializer_list<const char*> lines)
{
    std::string out = "# input bindings\n";
    for (const char* l : lines) out += std::string(l) + "\n";
    return out;
}

inline std::vector<Seed> console_input_cfg_seeds()
{
    return {
        {"console_input_cfg", "n64_every_kind",
         binds_input(0, n64_lines({"kb.A.0=none", "kb.Z.0=key:225", "kb.Z.1=key:44", "pad.B.0=button:1",
                                   "pad.Z.0=axis+:4", "pad.C_UP.0=axis-:3", "pad.L.0=joybtn:2", "pad.R.1=joyaxis+:1",
                                   "pad.STICK_UP.0=joyaxis-:7", "kb.A.2=key:5", "KB.A.0=key:5"}))},
        {"console_input_cfg", "generic",
         binds_input(1, ini_text({{"player1", "START", "Return"}, {"player1", "a", "enter"},
                                  {"player2", "l2", "Keypad +"}, {"player2", "r3", "None"}}))},
        {"console_input_cfg", "game_boy",
         binds_input(2, "volume=3\n keyboard.b.0=key:29\nkeyboard.up.1=key:62\nkeyboard.select.0 = key:62\n")},
        {"console_input_cfg", "genesis",
         binds_input(3, ini_text({{"input.p1", "pad.A", "axis:3"}, {"input.p1", "pad.B", "axis:2:-"},
                                  {"input.p1", "pad.C", "none"}, {"input.p1", "key.Start", "62"},
                                  {"input.p2", "pad.Mode", "button:4"}}))},
        {"console_input_cfg", "nes",
         binds_input(4, ini_text({{"player1", "a", "Q"}, {"zapper", "mouse", "Yes"}, {"zapper", "crosshair", "on"},
                                  {"camera", "zoom_in", "F5"}, {"camera", "look_up", "Mouse3"}}))},
        {"console_input_cfg", "snes",
         binds_input(5, ini_text({{"GamepadMap", "Controls", "A, B, , L2 # note"},
                                  {"Controller.0300abcd", "Controls", "DpadUp"},
                                  {"Controller.0300abcd", "NameCustom", "1"}}))},
    };
}

}  // namespace fuzzseeds
