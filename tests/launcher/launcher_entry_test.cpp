// The launcher entry without a display: the window-size file, the theme
// choice, the row the program's main installs, and what a run answers
// when no window can open.
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "host/startup/host_session_neighbours.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_host_row.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_theme.h"
#include "launcher_files.h"
#include "support/temp_dir.h"

namespace {

// The text must be one whole number between 200 and 16384, both ends included; white space before
// or after it is allowed. Everything else gives 0: trailing letters, a sign, no digits, or a
// number too long for an integer.
TEST(LauncherWindowFile, DimensionTakesOnlyANumberInRangeWithTrailingSpace)
{
    struct Case {
        const char* text;
        int want;
    } cases[] = {
        {"1300  ", 1300}, {"1300\r\n", 1300}, {"  640\t", 640}, {"1300px", 0}, {"199", 0},  {"200", 200},
        {"16384", 16384}, {"16385", 0},       {"", 0},          {"abc", 0},    {"-900", 0}, {"99999999999999999999", 0},
    };
    // The quotes in the message make an empty or padded text visible when a case fails.
    for (const Case& c : cases) EXPECT_EQ(launcher_window_dimension(c.text), c.want) << '"' << c.text << '"';
}

TEST(LauncherWindowFile, SitsBesideTheConfigAndFallsBackToTheDefaultSize)
{
    // The buffer is larger than the longest path tried below, so a refusal is not caused by its
    // size.
    char path[1100];
    ASSERT_EQ(launcher_window_file_path("/games/x/config.ini", path, sizeof path), 1);
    EXPECT_STREQ(path, "/games/x/launcher-window.ini");
    // A backslash counts as a folder separator here without regard to the platform the test runs
    // on.
    ASSERT_EQ(launcher_window_file_path("c:\\g\\config.ini", path, sizeof path), 1);
    EXPECT_STREQ(path, "c:\\g\\launcher-window.ini");
    ASSERT_EQ(launcher_window_file_path("config.ini", path, sizeof path), 1);
    EXPECT_STREQ(path, "launcher-window.ini");
    EXPECT_EQ(launcher_window_file_path("", path, sizeof path), 0);
    // 1010 letters, a slash and the 19 characters of launcher-window.ini need 1031 bytes with the
    // terminator. That fits the 1100 of path, so the 0 comes from a smaller limit inside the
    // function.
    const std::string deep = std::string(1010, 'd') + "/config.ini";
    EXPECT_EQ(launcher_window_file_path(deep.c_str(), path, sizeof path), 0);

    psxtest::TempDir dir("ln_window");
    const std::string file = dir.str("launcher-window.ini");
    // Both start at 0, so the 1100 x 880 checked next must have been set by the read, although the
    // file does not exist yet.
    int32_t w = 0, h = 0;
    launcher_window_file_read(file.c_str(), &w, &h);
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(h, 880);
    // 1300px is no valid width, and the valid height of 700 is not taken without it: the size
    // stays 1100 x 880 as a pair.
    lntest::spit(file, "logical_width=1300px\nlogical_height=700\n");
    launcher_window_file_read(file.c_str(), &w, &h);
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(h, 880);

    launcher_window_file_write(file.c_str(), 1300, 720);
    EXPECT_EQ(lntest::slurp(file), "# Launcher dimensions in logical UI units.\nlogical_width=1300\nlogical_height=720\n");
    launcher_window_file_read(file.c_str(), &w, &h);
    EXPECT_EQ(w, 1300);
    EXPECT_EQ(h, 720);
    // a window closed too small leaves the file as it was
    launcher_window_file_write(file.c_str(), 150, 720);
    // 150 is below the smallest accepted 200, so the 1300 of the earlier write must come back.
    launcher_window_file_read(file.c_str(), &w, &h);
    EXPECT_EQ(w, 1300);
}

// Letter case does not matter. GB is enough for the Game Boy family and an unknown third letter
// such as the x of gbx stays in it, while A and C select their own themes. N6 and P are too short
// to match, and null or empty text gives the default.
TEST(LauncherTheme, FamilyFromTheFirstThreeCharactersOfTheSystemCode)
{
    struct Case {
        const char* code;
        LauncherThemeId want;
    } cases[] = {
        {"ps2", LAUNCHER_THEME_PLAYSTATION}, {"PSX", LAUNCHER_THEME_PLAYSTATION}, {"gbx", LAUNCHER_THEME_GAME_BOY},
        {"GBA", LAUNCHER_THEME_GAME_BOY_ADVANCE}, {"gbc", LAUNCHER_THEME_GAME_BOY_COLOR},
        {"GB", LAUNCHER_THEME_GAME_BOY}, {"GEN", LAUNCHER_THEME_GENESIS}, {"n64", LAUNCHER_THEME_N64},
        {"NDS", LAUNCHER_THEME_NDS}, {"nes", LAUNCHER_THEME_NES}, {"NEO", LAUNCHER_THEME_DEFAULT},
        {"N6", LAUNCHER_THEME_DEFAULT}, {"P", LAUNCHER_THEME_DEFAULT}, {"", LAUNCHER_THEME_DEFAULT},
        {nullptr, LAUNCHER_THEME_DEFAULT},
    };
    for (const Case& c : cases) EXPECT_EQ(launcher_theme_id_for(c.code), c.want) << (c.code ? c.code : "(null)");

    // Two unlike families are built so that values which vary, such as the accent and the scan
    // lines, can be told from values they share.
    const LauncherTheme ps = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    const LauncherTheme nes = launcher_theme_make(LAUNCHER_THEME_NES);
    EXPECT_FLOAT_EQ(ps.accent.r, 0.18f);
    EXPECT_FLOAT_EQ(ps.accent.b, 1.0f);
    EXPECT_EQ(ps.scanlines, 0);
    EXPECT_FLOAT_EQ(nes.accent.r, 0.898f);
    EXPECT_EQ(nes.scanlines, 1);
    // shared by every family
    EXPECT_FLOAT_EQ(nes.scanline_color.a, 0.18f);
    EXPECT_FLOAT_EQ(ps.focus_ring_width, 2.5f);
    EXPECT_FLOAT_EQ(nes.row_height, 44.0f);
}

// Installing must change the launcher's entries and leave the others alone. The answer 7 marks a
// function from the earlier row, so a row rebuilt from the neutral one would be noticed.
TEST(LauncherHostRow, KeepsTheRowInForceAndPutsTheEntryBehindIt)
{
    HostSessionNeighbours before = *host_session_neighbours_neutral();
    before.lobby_join_is_hub = [] { return 7; };
    // This comes before the install, which builds on whatever row is in force at that moment.
    host_session_neighbours_set(&before);
    launcher_install_host_row();
    const HostSessionNeighbours* row = host_session_neighbours();
    EXPECT_EQ(row->launcher_run_window, &deduzo_launcher_run_window);
    EXPECT_EQ(row->launcher_set_preserve_sdl, &deduzo_launcher_set_preserve_sdl);
    EXPECT_EQ(row->lobby_join_is_hub(), 7);
    // The row is shared by the whole process, so it is put back for the tests that run after this
    // one.
    host_session_neighbours_reset();
}

// This relies on no earlier test in the same process having asked for a relaunch. A null buffer
// with a claimed size of 16 must be tolerated as well.
TEST(LauncherEntry, RelaunchProgramIsEmptyBeforeAnyRelaunch)
{
    char buf[16] = "x";
    EXPECT_EQ(deduzo_launcher_relaunch_exe(buf, sizeof buf), 0);
    EXPECT_EQ(deduzo_launcher_relaunch_exe(nullptr, 16), 0);
    EXPECT_STREQ(launcher_i18n_language(), "en");
    // A null key gives an empty string, not a null pointer, so the result can be printed directly.
    EXPECT_STREQ(launcher_i18n_text(nullptr), "");
}

} // namespace

namespace {

TEST(LauncherWindowFit, UsableAreaDecidesTheCreatedSize)
{
    struct Case {
        // With 1000 x 700 usable, the height becomes 700 - 64 = 636 and the width 1100 * 636 / 880
        // = 795, raised to 820. With 800 x 500 the height is 436 and the width 545; the floor is
        // not applied, since 820 would not fit in 800.
        int32_t req_w, req_h, usable_w, usable_h, want_w, want_h;
    } cases[] = {
        {1100, 880, 1920, 1040, 1100, 880}, // fits
        {1100, 880, 1000, 700, 820, 636},   // scaled, width floor 820
        {1100, 880, 800, 500, 545, 436},    // smaller than the floors
        {1100, 880, 0, 0, 1100, 880},       // unknown area
        {1100, 880, 60, 900, 1100, 880},    // nothing left after the margin
    };
    for (const Case& c : cases) {
        const LauncherSize s = launcher_platform_fit(c.req_w, c.req_h, c.usable_w, c.usable_h);
        EXPECT_EQ(s.w, c.want_w) << c.usable_w << "x" << c.usable_h;
        EXPECT_EQ(s.h, c.want_h) << c.usable_w << "x" << c.usable_h;
    }
    int32_t w = 0, h = 0;
    EXPECT_EQ(launcher_platform_parse_bounds("1000x700", &w, &h), 1);
    // Width and height are packed into one number, 10000700, so a swapped pair fails too.
    EXPECT_EQ(w * 10000 + h, 1000 * 10000 + 700);
    EXPECT_EQ(launcher_platform_parse_bounds("0x700", &w, &h), 0);
    EXPECT_EQ(launcher_platform_parse_bounds("wide", &w, &h), 0);
}

} // namespace

// ---- the netplay hand-off and the picker self-test ----

#include <stdio.h>

#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_handoff.h"
#include "support/switches.h"

namespace {

// The defaults describe a match that goes through; a test changes one answer to make one step
// fail. A parse answer other than 0 is a refusal, and a take fails if either take_answer or valid
// is 0.
struct FakeNetplay {
    int parse_answer = 0;
    const char* parse_error = "";
    int take_answer = 1;
    int valid = 1;
    // Null means that no reason is known, and the status text then ends without a colon and
    // reason.
    const char* last_error = nullptr;
    int done_calls = 0;
    std::string parsed;
};

// The callbacks are plain function pointers and cannot capture, so they reach the test's state
// through their context pointer.
FakeNetplay* fake(void* ctx) { return static_cast<FakeNetplay*>(ctx); }

// info points at np and np at np_state, all inside the fixture, so the links hold for the length
// of a test. record is built from dir and must be declared after it.
struct HandoffFixture : ::testing::Test {
    psxtest::TempDir dir{"ln_handoff"};
    FakeNetplay np_state;
    DeduzoLauncherCNetplayCallbacks np{};
    DeduzoLauncherCGameInfo info{};
    DeduzoLauncherCSettings settings{};
    std::string record = dir.str("match.json");

    // The failure test also calls this by hand between cases. It restores the callback table and
    // the record file, but not np_state, settings or info.mod_provider.
    void SetUp() override
    {
        np.context = &np_state;
        np.parse_launch_record = [](void* c, const char* text, char* err, int size) {
            fake(c)->parsed = text;
            // The reason goes through a %s format, so percent signs in it are copied as text, and
            // the given size bounds the copy.
            snprintf(err, (size_t)size, "%s", fake(c)->parse_error);
            return fake(c)->parse_answer;
        };
        np.take_launch = [](void* c, DeduzoLauncherCNetplayLaunch* out) {
            // The launch is filled in even when the answer is 0, so the hand-off has to check the
            // answer as well as valid.
            out->valid = fake(c)->valid;
            out->session_id = 77;
            out->local_slot = 1;
            return fake(c)->take_answer;
        };
        np.last_error = [](void* c) { return fake(c)->last_error; };
        np.launch_done = [](void* c) { fake(c)->done_calls++; };
        info.netplay = &np;
        lntest::spit(record, "{\"match\":1}");
    }
    // The outcome is written beside the record, under the record's full name with .status added.
    std::string status() { return lntest::slurp(record + ".status"); }
};

TEST_F(HandoffFixture, TakesTheMatchAndRecordsSuccess)
{
    char out[64] = "x";
    EXPECT_EQ(launcher_netplay_handoff(record.c_str(), &settings, &info, "/d/game.cue", out, sizeof out),
              DEDUZO_LAUNCHER_PLAY);
    EXPECT_EQ(status(), "{\"ok\":true}\n");
    EXPECT_STREQ(out, "/d/game.cue");
    EXPECT_EQ(settings.netplay_launch.valid, 1);
    EXPECT_EQ(settings.netplay_launch.session_id, 77u);
    EXPECT_EQ(np_state.parsed, "{\"match\":1}");
    // The host is told exactly once that the launch is done, and on the failures below not at all.
    EXPECT_EQ(np_state.done_calls, 1);
}

// For each case the run answers closed, the reason lands in the status file, and neither the
// settings nor the output path changes.
TEST_F(HandoffFixture, EveryFailureIsReportedAndLeavesTheSettings)
{
    struct Case {
        const char* name;
        // The fixture is passed in as an argument, so the table can be built once and a case
        // applied later, after the state has been reset.
        std::function<void(HandoffFixture&)> arrange;
        std::string why;
    };
    const std::string rec = record;
    const Case cases[] = {
        {"no netplay table", [](HandoffFixture& f) { f.info.netplay = nullptr; },
         "this build of the game cannot start a match it did not negotiate itself; update the game"},
        {"empty record", [](HandoffFixture& f) { lntest::spit(f.record, ""); },
         "the launch record " + rec + " is empty or too large"},
        {"missing record", [](HandoffFixture& f) { std::filesystem::remove(f.record); },
         "cannot read the launch record " + rec},
        {"refused, quoted reason", [](HandoffFixture& f) {
             f.np_state.parse_answer = 3;
             // The quotes and the backslash must be escaped in the JSON text, and the tab comes
             // out as a space.
             f.np_state.parse_error = "bad \"peer\"\tname\\";
         }, "bad \\\"peer\\\" name\\\\"},
        {"refused, no reason", [](HandoffFixture& f) { f.np_state.parse_answer = 1; },
         "the game refused the launch record"},
        {"not settled", [](HandoffFixture& f) {
             // take_answer stays 1 here, so valid alone makes the hand-off fail, and the host's
             // last error is added to the message.
             f.np_state.valid = 0;
             f.np_state.last_error = "peer left";
         }, "the game could not settle the match: peer left"},
        {"not taken", [](HandoffFixture& f) { f.np_state.take_answer = 0; }, "the game could not settle the match"},
        {"mods not cleared", [](HandoffFixture& f) {
             // The provider is static because info keeps a pointer to it after this function
             // returns. No reset clears that pointer, so this case stands last in the table.
             static DeduzoLauncherCModProvider mods{};
             // It refuses, with 0, just the disc path given to the hand-off. If another path
             // arrived, the answer would be 1 and the expected failure would not appear.
             mods.commit_netplay = [](void*, const char* media) { return strcmp(media, "/d/g.cue") == 0 ? 0 : 1; };
             f.info.mod_provider = &mods;
         }, "the game's mods could not be cleared for the match"},
    };
    for (const Case& c : cases) {
        // The resets come before arrange, which would otherwise have its changes undone. Assigning
        // np_state in place keeps its address, so np.context stays valid.
        SetUp();
        np_state = FakeNetplay{};
        settings = DeduzoLauncherCSettings{};
        c.arrange(*this);
        // The path /d/g.cue would fit into 16 bytes, so an unchanged keep shows that nothing was
        // copied.
        char out[16] = "keep";
        EXPECT_EQ(launcher_netplay_handoff(record.c_str(), &settings, &info, "/d/g.cue", out, sizeof out),
                  DEDUZO_LAUNCHER_CLOSED)
            << c.name;
        EXPECT_EQ(status(), "{\"ok\":false,\"why\":\"" + c.why + "\"}\n") << c.name;
        EXPECT_EQ(settings.netplay_launch.valid, 0) << c.name;
        EXPECT_STREQ(out, "keep") << c.name;
        EXPECT_EQ(np_state.done_calls, 0) << c.name;
    }
}

// The switch alone makes the entry take the hand-off path. Without a netplay table it fails with a
// known text, which proves that the hand-off ran.
TEST_F(HandoffFixture, EntryRunsTheHandOffOnceWithoutAWindow)
{
    psxtest::set_switch("DEDUZO_NETPLAY_LAUNCH", record.c_str());
    info.netplay = nullptr;
    char out[64];
    EXPECT_EQ(deduzo_launcher_run_window("t", &settings, &info, nullptr, nullptr, out, sizeof out),
              DEDUZO_LAUNCHER_CLOSED);
    EXPECT_NE(status().find("update the game"), std::string::npos);
    // the record is not handed on: the switch and the environment are empty
    EXPECT_STREQ(psx_switch_text(PSX_SW_DEDUZO_NETPLAY_LAUNCH), "");
    const char* env = getenv("DEDUZO_NETPLAY_LAUNCH");
    // The variable must still exist but be empty; a removed one would give null and fail here.
    EXPECT_TRUE(env && !env[0]);
    psxtest::set_switch("DEDUZO_NETPLAY_LAUNCH", nullptr);
}

// The comparison is exact and case-sensitive: false turns the self-test off, but FALSE and no both
// run it.
TEST(LauncherPickerSelftest, RunsForAnyValueButEmptyZeroOrFalse)
{
    struct Case {
        const char* value;
        int runs;
    } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"false", 0}, {"no", 1}, {"1", 1}, {"FALSE", 1}};
    // no dialog tool can be found: the self-test reports that and goes on
    psxtest::TempDir empty("ln_nopath");
    // The old value is copied into a string, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", empty.str().c_str(), 1);
    for (const Case& c : cases) {
        psxtest::set_switch("DEDUZO_UI_PICKER_SELFTEST", c.value);
        testing::internal::CaptureStdout();
        EXPECT_EQ(launcher_file_picker_selftest(), c.runs) << (c.value ? c.value : "(unset)");
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.runs) {
            EXPECT_NE(out.find("[picker-selftest] native_available=0\n"), std::string::npos);
            EXPECT_NE(out.find("[picker-selftest] result=0 path=[]\n"), std::string::npos);
            EXPECT_NE(out.find("[picker-selftest] builtin_fallback=yes\n"), std::string::npos);
        } else {
            // A self-test that is switched off must print nothing at all.
            EXPECT_EQ(out, "");
        }
    }
    psxtest::set_switch("DEDUZO_UI_PICKER_SELFTEST", "1");
    char out[8];
    testing::internal::CaptureStdout();
    // The entry is given no settings and no game info, and must answer that it is unavailable. The
    // capture keeps the self-test's lines out of the test log.
    EXPECT_EQ(deduzo_launcher_run_window(nullptr, nullptr, nullptr, nullptr, nullptr, out, sizeof out),
              DEDUZO_LAUNCHER_UNAVAILABLE);
    testing::internal::GetCapturedStdout();
    psxtest::set_switch("DEDUZO_UI_PICKER_SELFTEST", nullptr);
    // PATH belongs to the process, so later tests need it back.
    setenv("PATH", old_path.c_str(), 1);
}

} // namespace
