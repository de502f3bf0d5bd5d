/*
 * Checks how command words and environment switches turn into start-up options, netplay settings
 * and session flags. Most tests go through parse(), which builds an argv, runs command_line_parse
 * and returns the options, the netplay config, the captured stderr and the flag values as one
 * Parsed. The headless, OpenGL and hidden-window flags are process-wide globals, so parse() zeroes
 * them before and after a run and hands back copies. Tables of cases are then compared field by
 * field, with "-" or -1 standing for nothing set. The environment test calls
 * command_line_apply_env directly and clears the flags itself.
 */
#include "host/startup/command_line.h"
#include "config/psx_switches.h"

#include "host/startup/session_flags.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Holds one run's results by value, so a test can parse again without the second run's globals
// touching the first result.
struct Parsed {
    StartupOptions o;
    PsxNetplayConfig net;
    std::string err;
    int headless, headless_gl, hidden;
};

// "@" at the start of a word stands for the scratch folder.
Parsed parse(const psxtest::TempDir& t, std::vector<std::string> words)
{
    // The first word fills the program-name place, so the words under test start at index 1. With
    // a scratch folder /tmp/x, "@/a.bin" becomes "/tmp/x/a.bin".
    std::vector<std::string> text{"kelvanite"};
    for (std::string& w : words)
        text.push_back(!w.empty() && w[0] == '@' ? t.str() + w.substr(1) : w);
    // argv points into the strings of text, so text has to be complete first: a later push_back
    // could move the strings and leave these pointers dangling.
    std::vector<char*> argv;
    for (std::string& s : text)
        argv.push_back(s.data());
    // A null ends argv as it does for main, while text.size() leaves it out of the count.
    argv.push_back(nullptr);
    g_headless = g_headless_opengl = g_hidden_window = 0;
    Parsed p;
    psx_netplay_config_defaults(&p.net);
    testing::internal::CaptureStderr();
    command_line_parse(int(text.size()), argv.data(), p.o, &p.net);
    p.err = testing::internal::GetCapturedStderr();
    p.headless = g_headless;
    p.headless_gl = g_headless_opengl;
    p.hidden = g_hidden_window;
    g_headless = g_headless_opengl = g_hidden_window = 0;
    return p;
}

// Makes the parent folders first, since an ofstream does not create them.
void touch(const std::filesystem::path& p)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

const char* kWarn = "kelvanite: ignoring unexpected positional argument after BIOS selection: ";

} // namespace

// A path with spaces arrives as several words, so the parser tries joining them. For "--bios @/my
// bios file.bin", neither "my" nor "my bios" exists but "my bios file.bin" does, so three words
// are taken and --game is read next. A join that does not exist must therefore not end the search.
TEST(CommandLine, PathsSpanningWordsAndPositionalBios)
{
    psxtest::TempDir t;
    touch(t / "my bios file.bin");
    touch(t / "game dir/game.toml");
    touch(t / "a.bin");
    touch(t / "b.bin");
    touch(t / "disc one.cue");
    touch(t / "disc one.cue extra"); // longer existing candidate wins
    // A folder counts as an existing candidate too, which lets --memcard-dir join "cards" and
    // "here".
    std::filesystem::create_directories(t / "cards here");

    // When no join exists the option keeps just its first word and the rest stay positional:
    // "--disc @/nope other.bin" gives disc "nope" and BIOS "other.bin".
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string bios;
        bool bios_given;
        std::string config, disc, memcard; // "-" for none
        std::string warned;                // positional word warned about, "" none
    } cases[] = {
        {"bios of three words then game", {"--bios", "@/my", "bios", "file.bin", "--game", "@/game", "dir/game.toml"},
         t.str("my bios file.bin"), true, t.str("game dir/game.toml"), "-", "-", ""},
        {"nothing exists: first word only, second positional",
         {"--disc", "@/nope", "other.bin"}, "other.bin", true, "-", t.str("nope"), "-", ""},
        {"positional after bios is warned",
         {"--bios", "@/a.bin", "@/b.bin"}, t.str("a.bin"), true, "-", "-", "-", t.str("b.bin")},
        {"first positional is the bios",
         {"@/a.bin", "--memcard-dir", "@/cards", "here"}, t.str("a.bin"), true, "-", "-", t.str("cards here"), ""},
        {"second positional is warned", {"x.bin", "y.bin"}, "x.bin", true, "-", "-", "-", "y.bin"},
        {"longest existing candidate", {"--disc", "@/disc", "one.cue", "extra"}, "bios/OpenBIOS.BIN", false,
         "-", t.str("disc one.cue extra"), "-", ""},
        {"reader stops at next option", {"--disc", "@/disc", "--bios", "@/a.bin"}, t.str("a.bin"), true, "-",
         t.str("disc"), "-", ""},
        {"value option as last word is ignored", {"--bios"}, "bios/OpenBIOS.BIN", false, "-", "-", "-", ""},
        {"unknown options are ignored", {"-x", "--whatever", "--audit-mod-plugins"}, "bios/OpenBIOS.BIN", false,
         "-", "-", "-", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(t, c.args);
        EXPECT_EQ(p.o.bios_path, c.bios);
        EXPECT_EQ(p.o.bios_given, c.bios_given);
        EXPECT_EQ(p.o.config_path.value_or("-"), c.config);
        EXPECT_EQ(p.o.disc_path.value_or("-"), c.disc);
        EXPECT_EQ(p.o.memcard_dir.value_or("-"), c.memcard);
        // Comparing the whole text also proves the quiet rows: an ignored option or a missing
        // value writes nothing to stderr.
        EXPECT_EQ(p.err, c.warned.empty() ? "" : kWarn + c.warned + "\n");
    }
}

TEST(CommandLine, EveryOption)
{
    psxtest::TempDir t;
    // Members after args default to "nothing changed", so a row spells out values only up to the
    // last one that differs. In "--renderer directx z.bin" the unknown name is still used up as
    // the option's value, leaving renderer at -1 and "z.bin" as the BIOS. A window title takes one
    // word, so "Game" becomes the BIOS.
    struct Case {
        std::vector<std::string> args;
        int renderer = -1;
        std::string title = "-";
        bool force = false, no_launcher = false, disc_check = false;
        int game_mode = -1;
        int headless = 0, headless_gl = 0, hidden = 0;
        std::string bios = "bios/OpenBIOS.BIN";
    } cases[] = {
        {{"--renderer", "software"}, 0},
        {{"--renderer", "opengl"}, 1},
        {{"--renderer", "vulkan"}, 2},
        {{"--renderer", "directx", "z.bin"}, -1, "-", false, false, false, -1, 0, 0, 0, "z.bin"},
        {{"--renderer"}, -1},
        {{"--window-title", "My", "Game"}, -1, "My", false, false, false, -1, 0, 0, 0, "Game"},
        {{"--launcher"}, -1, "-", true},
        {{"--netplay-query", "lobby.bin"}, -1, "-", true},
        {{"--launcher", "--no-launcher"}, -1, "-", true, true},
        {{"--launcher-disc-check"}, -1, "-", false, false, true},
        {{"--game-mode"}, -1, "-", false, false, false, 1},
        {{"--no-game-mode"}, -1, "-", false, false, false, 0},
        {{"--headless"}, -1, "-", false, true, false, -1, 1, 0, 0},
        {{"--headless-opengl"}, -1, "-", false, true, false, -1, 1, 1, 0},
        {{"--hidden-window"}, -1, "-", false, true, false, -1, 0, 0, 1},
        {{"--debug-port", "4370", "w.bin"}, -1, "-", false, false, false, -1, 0, 0, 0, "w.bin"},
    };
    // Cleared first so that the "1" checked after the loop has to come from parsing one of the
    // rows.
    unsetenv("DEDUZO_LAUNCHER_PREGAME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Parsed p = parse(t, c.args);
        EXPECT_EQ(p.o.renderer, c.renderer);
        EXPECT_EQ(p.o.window_title.value_or("-"), c.title);
        EXPECT_EQ(p.o.force_launcher, c.force);
        EXPECT_EQ(p.o.no_launcher, c.no_launcher);
        EXPECT_EQ(p.o.launcher_disc_check, c.disc_check);
        EXPECT_EQ(p.o.game_mode, c.game_mode);
        EXPECT_EQ(p.headless, c.headless);
        EXPECT_EQ(p.headless_gl, c.headless_gl);
        EXPECT_EQ(p.hidden, c.hidden);
        EXPECT_EQ(p.o.bios_path, c.bios);
    }
    const char* pregame = std::getenv("DEDUZO_LAUNCHER_PREGAME");
    EXPECT_STREQ(pregame ? pregame : "", "1");
    unsetenv("DEDUZO_LAUNCHER_PREGAME");
}

TEST(CommandLine, DebugPortAsksForTheInspectionServer)
{
    psxtest::TempDir t("cmdline");
    // 0 and 65535 are the accepted ends of the range. As 0 is a real value, -1 stands for no port,
    // and 65536, a negative number or the trailing letter in "80x" all leave it there.
    const struct {
        const char* value;
        int port;
    } cases[] = {{"4370", 4370}, {"0", 0}, {"65535", 65535}, {"65536", -1}, {"-1", -1}, {"80x", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Parsed p = parse(t, {"--debug-port", c.value});
        EXPECT_EQ(p.o.debug_port, c.port);
        // Ties the message to the refusal both ways: present for a refused value, absent for an
        // accepted one.
        EXPECT_EQ(p.err.find("--debug-port wants a port") != std::string::npos, c.port < 0) << p.err;
    }
    EXPECT_EQ(parse(t, {}).o.debug_port, -1) << "no server unless asked for";
}

TEST(CommandLine, NetplayOptionsWinOverTheDefaults)
{
    psxtest::TempDir t;
    // Longer than the bind field keeps: 63 of the 100 characters survive, and reading them back as
    // a string also needs the terminator in place.
    const std::string long_addr(100, 'a');
    const Parsed p = parse(t, {"--net-slot", "1", "--net-input-player", "2", "--net-bind", long_addr,
                               "--net-peer", "10.0.0.2:7000", "--net-delay", "5", "--net-session-id",
                               "4000000000"});
    EXPECT_EQ(p.net.enabled, 1);
    EXPECT_EQ(p.net.local_slot, 1);
    EXPECT_EQ(p.net.input_player, 2);
    EXPECT_EQ(std::string(p.net.bind), long_addr.substr(0, 63));
    EXPECT_STREQ(p.net.peer, "10.0.0.2:7000");
    EXPECT_EQ(p.net.input_delay, 5);
    // 4000000000 is above 2147483647, so the ID has to be read as unsigned.
    EXPECT_EQ(p.net.session_id, 4000000000u);
    EXPECT_EQ(p.net.slot_count, 2); // untouched default

    const Parsed q = parse(t, {"--netplay"});
    EXPECT_EQ(q.net.enabled, 1);
    EXPECT_STREQ(q.net.bind, "0.0.0.0:7777");
    const Parsed r = parse(t, {"--net-slot"}); // no value: nothing turned on
    EXPECT_EQ(r.net.enabled, 0);
}

TEST(CommandLine, EnvironmentEquivalents)
{
    struct Case {
        const char* headless;
        const char* hidden;
        int want_headless, want_hidden;
        bool want_no_launcher;
    } cases[] = {
        {"1", nullptr, 1, 0, true},  {"0", nullptr, 0, 0, false}, {"", nullptr, 0, 0, false},
        {nullptr, "yes", 0, 1, false}, {nullptr, "0", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.headless ? c.headless : "unset") << "/"
                                        << (c.hidden ? c.hidden : "unset"));
        psx_switch_set(PSX_SW_HEADLESS, c.headless);
        psx_switch_set(PSX_SW_HIDDEN_WINDOW, c.hidden);
        // Row "0" expects headless 0 right after a row that set it to 1, so the flags are cleared
        // for each row. Headless brings no_launcher with it here, while the hidden switch does
        // not, unlike --hidden-window on the command line.
        g_headless = g_hidden_window = 0;
        StartupOptions o;
        command_line_apply_env(o);
        EXPECT_EQ(g_headless, c.want_headless);
        EXPECT_EQ(g_hidden_window, c.want_hidden);
        EXPECT_EQ(o.no_launcher, c.want_no_launcher);
    }
    psx_switch_set(PSX_SW_HEADLESS, nullptr);
    psx_switch_set(PSX_SW_HIDDEN_WINDOW, nullptr);
    g_headless = g_hidden_window = 0;
}
