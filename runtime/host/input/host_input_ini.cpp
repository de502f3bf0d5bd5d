// Reading and writing input.ini.
#include "host/input/host_input_ini.h"

#include <ctype.h>
#include <stdint.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "config/keybinds.h"
#include "host/input/host_input_map.h"
#include "host/startup/runtime_paths.h"
#include "platform/psx_files.h"

namespace {

// Loads the gamepad mapping from input.ini, or writes a default file when none exists. The scanner
// splits the text into headers and key/value pairs and hands each to a visitor; the reader applies
// them to the shared map, the per-GUID maps and the deadzone. Loading resets the maps first, so
// whatever the file leaves out keeps its default. Keyboard bindings are initialised last,
// whichever way the file step went.
std::string lower(std::string s)
{
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// atoi's leading integer, saturated instead of overflowing.
int64_t leading_integer(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isspace((unsigned char)s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && isdigit((unsigned char)s[i]); ++i) {
        v = v * 10 + (s[i] - '0');
        // Pinning the value just above INT32_MAX keeps the next multiplication by ten far from the
        // 64-bit limit, however many digits follow.
        if (v > INT32_MAX) v = (int64_t)INT32_MAX + 1;
    }
    return neg ? -v : v;
}

void set_sources(PsxButtonMapArray& map, const std::string& key, const std::string& value)
{
    for (PsxButtonMap& e : map) {
        // Unknown keys fall through without effect. A match replaces the whole source list, so the
        // last of several equal keys wins.
        if (key != e.key) continue;
        e.sources = parse_source_list(value);
        return;
    }
}

// Carries state from line to line: guid_map points at the per-device map being filled, or is null
// outside such a section.
struct Reader {
    PsxButtonMapArray* guid_map = nullptr;
    bool enabled = true;

    void line(const InputIniLine& l)
    {
        if (l.header) {
            guid_map = nullptr;
            // The length test requires at least one character after "mapping.", so an empty GUID
            // creates no map.
            if (l.section.size() > 8 && l.section.compare(0, 8, "mapping.") == 0) {
                const std::string guid = l.section.substr(8);
                auto it = controller_maps_by_guid.find(guid);
                // A new device map starts as a copy of the general map as read so far. Lines of
                // [mapping] that come after this header therefore do not reach it, while a
                // repeated header continues the existing map.
                if (it == controller_maps_by_guid.end()) it = controller_maps_by_guid.emplace(guid, controller_map).first;
                guid_map = &it->second;
            }
            return;
        }
        const std::string& key = l.key;
        const std::string& value = l.value;
        if (l.section == "controller") {
            if (key == "enabled") {
                const std::string v = lower(value);
                // Any other word leaves the setting as it was.
                if (v == "1" || v == "true" || v == "yes" || v == "on") enabled = true;
                if (v == "0" || v == "false" || v == "no" || v == "off") enabled = false;
            } else if (key == "deadzone") {
                const int64_t v = leading_integer(value);
                // Clamped to the range of a stick axis: -5 becomes 0 and 40000 becomes 32767.
                controller_deadzone = (int32_t)(v < 0 ? 0 : v > 32767 ? 32767 : v);
            }
            // "device" is accepted: the ports' devices come from the settings
        } else if (l.section == "mapping") {
            set_sources(controller_map, key, value);
        } else if (guid_map) {
            set_sources(*guid_map, key, value);
        }
    }

    void finish()
    {
        // Clearing waits until the whole text is read, because mappings that follow "enabled =
        // false" would fill the lists again.
        if (enabled) return;
        // no gamepad input reaches the ports; the per-GUID maps stay, empty
        for (PsxButtonMap& e : controller_map) e.sources.clear();
        for (auto& [guid, map] : controller_maps_by_guid)
            for (PsxButtonMap& e : map) e.sources.clear();
    }
};

} // namespace

const std::string& input_ini_default_text(void)
{
    // Built once, on the first call. Sources come from the defaults rather than the live map, so
    // mappings loaded earlier do not leak into the text.
    static const std::string text = [] {
        std::string s =
            "; Kelvanite input mapping. PSX buttons are active when any listed source is pressed.\n"
            "; Sources use SDL/Xbox names: a,b,x,y,back,start,leftshoulder,rightshoulder,\n"
            "; lefttrigger[/+],righttrigger[/+],leftstick,rightstick (stick clicks -> L3/R3),\n"
            "; dpup,dpdown,dpleft,dpright,leftx-/leftx+/lefty-/lefty+.\n"
            "; Axis capture may append +/\xE2\x88\x92; both forms are accepted. PSX slots are digital.\n"
            "; Optional per-device overrides: [mapping.<sdl-guid>].\n"
            "\n"
            "[controller]\n"
            "enabled = true\n"
            "device = 0\n"
            "deadzone = 3277\n"
            "\n"
            "[mapping]\n";
        for (int i = 0; i < kHostInputCount; ++i) {
            s += controller_map[i].key;
            s += " = ";
            s += host_input_default_sources(i);
            s += "\n";
        }
        return s;
    }();
    return text;
}

void input_ini_scan(const std::string& text, const std::function<void(const InputIniLine&)>& visit)
{
    // One object serves the whole scan, which is how a section name stays in force for the keys
    // below its header.
    InputIniLine l{};
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a newline this lands past the end of the text and ends the loop.
        start = end + 1;
        // The cut applies anywhere in the line, so a value cannot contain a semicolon or a hash
        // sign.
        const size_t cut = line.find_first_of(";#");
        if (cut != std::string::npos) line.resize(cut);
        line = trim_copy(line);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            l.header = true;
            l.section = lower(trim_copy(line.substr(1, line.size() - 2)));
            l.key.clear();
            l.value.clear();
            visit(l);
            continue;
        }
        // The first equals sign splits the line, so "a = b=c" yields key "a" and value "b=c".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        l.header = false;
        l.key = lower(trim_copy(line.substr(0, eq)));
        l.value = trim_copy(line.substr(eq + 1));
        visit(l);
    }
}

void input_ini_apply(const std::string& text)
{
    Reader r;
    input_ini_scan(text, [&r](const InputIniLine& l) { r.line(l); });
    r.finish();
}

void load_input_config_in(const std::filesystem::path& folder, const char* argv0)
{
    host_input_map_reset();
    const std::filesystem::path path = folder / "input.ini";
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st)) {
        // the defaults in memory are already the file's; a failed write is silent
        psx::atomic_write_file(path, input_ini_default_text());
    } else {
        std::ifstream in(path, std::ios::binary);
        // A file that exists but cannot be opened leaves the defaults from the reset in place.
        if (in) input_ini_apply(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    psx_keybinds_init(argv0);
}

void load_input_config(const char* argv0) { load_input_config_in(exe_dir_from_argv(argv0), argv0); }
