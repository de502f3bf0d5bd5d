// The platform settings INI: which hosts it serves, how each line and value
// is read or refused, what a run writes back; and the INI key writer under
// it, which must keep every line it does not set.
#include <string.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/launcher_ini_kv.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_read_file.h"
#include "launcher/platform_settings_ini.h"
#include "support/temp_dir.h"

namespace {

using lntest::slurp;
using lntest::spit;



DeduzoLauncherCSettings defaults()
{
    DeduzoLauncherCSettings s;
    memset(&s, 0, sizeof s);
    s.window_scale = 2;
    s.vsync = 1;
    s.audio_rate = 48000;
    s.volume = 80;
    s.input_source[0] = 1;
    strcpy(s.shader_path, "old.glsl");
    return s;
}

DeduzoLauncherCGameInfo offering_all(const std::string& path)
{
    DeduzoLauncherCGameInfo g;
    memset(&g, 0, sizeof g);
    g.system_title = "SUPER NINTENDO";
    g.config_path = path.c_str();
    g.shader_offered = g.display_aspect_offered = g.frame_blend_offered = g.vsync_offered = 1;
    g.renderer_offered = g.msu1_offered = g.run_ahead_offered = g.rewind_offered = 1;
    return g;
}

struct Ini : ::testing::Test {
    psxtest::TempDir dir{"platini"};
    std::string path = dir.str("config.ini");
    DeduzoLauncherCGameInfo host = offering_all(path);

    DeduzoLauncherCSettings load(const std::string& text)
    {
        spit(path, text);
        DeduzoLauncherCSettings s = defaults();
        launcher_settings_load(&s, &host);
        return s;
    }
};

TEST_F(Ini, OnlyTheSuperNintendoTitleIsServed)
{
    for (const char* title : {"PLAYSTATION", "", "SUPER NINTENDO ", static_cast<const char*>(nullptr)}) {
        host.system_title = title;
        EXPECT_EQ(launcher_settings_supported(&host), 0) << (title ? title : "(null)");
        EXPECT_EQ(load("[Graphics]\nWindowScale = 5\n").window_scale, 2);
        DeduzoLauncherCSettings now = defaults();
        now.volume = 10;
        const DeduzoLauncherCSettings start = defaults();
        launcher_settings_save(&now, &start, &host);
        EXPECT_EQ(slurp(path), "[Graphics]\nWindowScale = 5\n");
    }
    host.system_title = "super nintendo";
    EXPECT_EQ(launcher_settings_supported(&host), 1);
    EXPECT_EQ(load("[Graphics]\nWindowScale = 5\n").window_scale, 5);
}

TEST_F(Ini, SectionsLinesAndValues)
{
    // a good value padded to 3000 characters: the line is dropped, the next one read
    const DeduzoLauncherCSettings long_line =
        load("[Sound]\nVolume = 5" + std::string(3000, ' ') + "\nAudioFreq = 22050\n");
    EXPECT_EQ(long_line.volume, 80);
    EXPECT_EQ(long_line.audio_rate, 22050);

    const DeduzoLauncherCSettings s = load(
        "; comment\n"
        "[graphics]\n"
        "  WINDOWSCALE =3   # three\n"
        "Fullscreen = 9\n"              // out of range: kept
        "IgnoreAspectRatio = TRUE\n"
        "LinearFiltering = 1x\n"        // trailing text: kept
        "OutputMethod = opengl\n"
        "Shader = crt.glsl # with its comment\n"
        "DisplayAspect = SquarePixels\n"
        "VSync = false\n"
        "Renderer = " + std::string(64, 'r') + "\n"  // too long for its field
        "[Sound\n"                      // no closing bracket: nothing until the next section
        "Volume = 5\n"
        "WindowScale = 7\n"
        "[ Sound ] trailing words\n"
        "AudioFreq = 99999999999999999999\n"  // overflow: kept
        "EnableAudio = 1\n"
        "EnableAudio = false\n"         // the later line wins
        "[Controller]\n"
        "SourceP2 = 2\n"
        "GuidP1 = 030000005e040000\n"
        "[GamepadMap]\n"
        "Deadzone = 15;x\n"
        "DeadzoneP2 =\n");              // empty number: kept
    EXPECT_EQ(s.window_scale, 3);
    EXPECT_EQ(s.fullscreen, 0);
    EXPECT_EQ(s.ignore_aspect_ratio, 1);
    EXPECT_EQ(s.linear_filtering, 0);
    EXPECT_EQ(s.output_method, 2);
    EXPECT_STREQ(s.shader_path, "crt.glsl # with its comment");
    EXPECT_EQ(s.aspect, 1);
    EXPECT_EQ(s.vsync, 2);
    EXPECT_STREQ(s.renderer_id, "");
    EXPECT_EQ(s.volume, 80);
    EXPECT_EQ(s.audio_rate, 48000);
    EXPECT_EQ(s.audio_enabled, 0);
    EXPECT_EQ(s.input_source[1], 2);
    EXPECT_STREQ(s.pad_guid[0], "030000005e040000");
    EXPECT_EQ(s.deadzone[0], 15);
    EXPECT_EQ(s.deadzone[1], 0);
}

TEST_F(Ini, NamedValues)
{
    struct Case {
        const char* line;
        int32_t DeduzoLauncherCSettings::*field;
        int32_t want;
    } cases[] = {
        {"[Graphics]\nWindowScale = 9", &DeduzoLauncherCSettings::window_scale, 2},
        {"[Graphics]\nVSync = yes", &DeduzoLauncherCSettings::vsync, 1},
        {"[Graphics]\nVSync = 0", &DeduzoLauncherCSettings::vsync, 2},
        {"[Graphics]\nVSync = Adaptive", &DeduzoLauncherCSettings::vsync, 3},
        {"[Graphics]\nDisplayAspect = CRT", &DeduzoLauncherCSettings::aspect, 0},
        {"[Graphics]\nDisplayAspect = squareframe", &DeduzoLauncherCSettings::aspect, 2},
        {"[Graphics]\nDisplayAspect = 16:9", &DeduzoLauncherCSettings::aspect, 0},
        {"[Graphics]\nOutputMethod = SDL-Software", &DeduzoLauncherCSettings::output_method, 1},
        {"[Graphics]\nOutputMethod = 2", &DeduzoLauncherCSettings::output_method, 0},
        {"[General]\nSkipLauncher = 2", &DeduzoLauncherCSettings::skip_launcher, 0},
        {"[General]\nSkipLauncher = 1", &DeduzoLauncherCSettings::skip_launcher, 1},
        {"[Rewind]\nDepth = 600", &DeduzoLauncherCSettings::rewind_depth, 600},
        {"[Rewind]\nInterval = 0", &DeduzoLauncherCSettings::rewind_interval, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(load(c.line).*c.field, c.want) << c.line;
}

TEST_F(Ini, LineEndsAtANulByte)
{
    // the text before the NUL, trimmed as any value: what a save writes back
    static const char kText[] = "[Graphics]\nShader = crt \0tail\nWindowScale = 4\0 9\n";
    const std::string text(kText, sizeof kText - 1);
    const DeduzoLauncherCSettings s = load(text);
    EXPECT_STREQ(s.shader_path, "crt");
    EXPECT_EQ(s.window_scale, 4);
}

TEST_F(Ini, KeysNotOfferedAreNotRead)
{
    host.rewind_offered = 0;
    host.shader_offered = 0;
    const DeduzoLauncherCSettings s = load("[Rewind]\nDepth = 100\n[Graphics]\nShader = new.glsl\n");
    EXPECT_EQ(s.rewind_depth, 0);
    EXPECT_STREQ(s.shader_path, "old.glsl");
}

TEST_F(Ini, SaveWritesOnlyWhatTheRunChanged)
{
    const std::string before = "[Sound]\nVolume = 80\nAudioFreq = 11025\n";
    spit(path, before);
    const DeduzoLauncherCSettings start = defaults();
    DeduzoLauncherCSettings now = start;
    now.volume = 55;
    launcher_settings_save(&now, &start, &host);
    EXPECT_EQ(slurp(path), "[Sound]\nVolume = 55\nAudioFreq = 11025\n");

    spit(path, "");
    now = start;
    now.input_source[0] = 2;     // keyboard to gamepad
    now.vsync = 3;
    now.aspect = 2;
    now.window_scale = 12;       // out of range: not written
    strcpy(now.shader_path, "a\nb");  // a line break: never written
    strcpy(now.renderer_id, "gl#1");
    launcher_settings_save(&now, &start, &host);
    EXPECT_EQ(slurp(path),
              "[Graphics]\nDisplayAspect = 1:1\nVSync = adaptive\nRenderer = gl#1\n\n"
              "[Controller]\nSourceP1 = 2\n\n[GamepadMap]\nEnableGamepad1 = true\n");
    DeduzoLauncherCSettings back = defaults();
    launcher_settings_load(&back, &host);
    EXPECT_EQ(back.input_source[0], 2);
    EXPECT_EQ(back.vsync, 3);
    EXPECT_EQ(back.aspect, 2);
    EXPECT_STREQ(back.renderer_id, "gl#1");
}

TEST(IniKeyWriter, KeepsEveryOtherLine)
{
    psxtest::TempDir dir("inikv");
    const std::string path = dir.str("x.ini");
    struct Case {
        const char* what;
        const char* before;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"missing file", nullptr, "K", "1", "[S]\nK = 1\n"},
        {"no section, no final line feed", "[T]\na = 1", "K", "1", "[T]\na = 1\n\n[S]\nK = 1\n"},
        {"commented key is uncommented", "[S]\n# K = 0\nz = 2\n", "K", "1", "[S]\nK = 1\nz = 2\n"},
        {"active line beats the comment", "[S]\n#K=0\n  k\t= 0\n", "K", "1", "[S]\n#K=0\nK = 1\n"},
        {"appended after the last filled line", "[s]\na = 1\n\n[T]\n", "K", "1", "[s]\na = 1\nK = 1\n\n[T]\n"},
        {"CRLF comes out LF, header kept", "  [ s ]\r\n[S]\r\nKey2 = 0\r\n", "K", nullptr,
         "  [ s ]\n[S]\nKey2 = 0\nK = \n"},
        {"first of two sections", "[S]\nK = 0\n[S]\nK = 0\n", "K", "1", "[S]\nK = 1\n[S]\nK = 0\n"},
        {"a longer key is another key", "[S]\nKey = 0\n", "K", "1", "[S]\nKey = 0\nK = 1\n"},
        {"empty section: after the header", "[S]\n\n[T]\n", "K", "1", "[S]\nK = 1\n\n[T]\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        if (c.before) spit(path, c.before);
        launcher_ini_kv_write(path.c_str(), "S", c.key, c.value);
        EXPECT_EQ(slurp(path), c.after) << c.what;
    }
    // an unwritable target is left as it was: a folder in its place
    const std::string folder = dir.str("sub");
    std::filesystem::create_directory(folder);
    launcher_ini_kv_write(folder.c_str(), "S", "K", "1");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
