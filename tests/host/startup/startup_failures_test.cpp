// Start-up failures of the program itself: each case runs a copy of the
// program (with our BIOS and the demo disc beside it) in a scratch folder
// as a child process and expects exit code 1 with its exact line; and the
// inspection server the command line asks for.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A copy of the program with its BIOS, the demo disc and a game.toml that
// names them; `game_toml` replaces that file's text when given.
struct ProgramCopy {
    psxtest::TempDir dir{"startup"};
    fs::path program;

    explicit ProgramCopy(const char* source = KELVANITE_PROGRAM)
    {
        program = dir / "kelvanite";
        fs::copy_file(source, program);
        fs::create_directories(dir / "bios");
        fs::copy_file(fs::path(DEMO_BIN_DIR) / "bios" / "OpenBIOS.BIN", dir / "bios" / "OpenBIOS.BIN");
        fs::copy(fs::path(DEMO_BIN_DIR) / "demo", dir / "demo", fs::copy_options::recursive);
        write("game.toml", "[game]\nname = \"Kelvanite Demo\"\nid = \"KLVN-00001\"\nexe = \"" +
                               (dir / "demo" / "KLVN_000.01").string() + "\"\ndiscs = [\"" +
                               (dir / "demo" / "kelvanite_demo.cue").string() + "\"]\n[deduzoiler]\nseeds = \"seeds.txt\"\n");
    }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
    }
    psxtest::ProgramRun run(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {}) const
    {
        env["PSX_FRAME_LIMIT"] = "30";
        env["PSX_NETPLAY"] = env.count("PSX_NETPLAY") ? env["PSX_NETPLAY"] : std::nullopt;
        args.insert(args.begin(), "--headless");
        return psxtest::run_program(program, args, env, dir.path());
    }
};

bool has_line(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(StartupFailures, TheDemoCopyItselfStartsAndEndsNormally)
{
    // the fixture the failures below break one piece of
    ProgramCopy p;
    const psxtest::ProgramRun r = p.run({});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.out, "kelvanite: headless frontend enabled")) << r.out;
    EXPECT_TRUE(fs::exists(p.dir / "psx_cps_exit_trace.json"));
}

// One request line to 127.0.0.1:port and the whole reply, or "" when
// nothing listens there.
std::string ask_loopback(uint16_t port, const std::string& line)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size())) {
        char buf[4096];
        for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, size_t(n));
    }
    if (fd >= 0) close(fd);
    return reply;
}

uint16_t unused_loopback_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    close(fd);
    return ntohs(a.sin_port);
}

TEST(StartupDebugPort, TheProgramServesTheInspectionServerItWasAskedFor)
{
    ProgramCopy p;
    const uint16_t port = unused_loopback_port();
    psxtest::ProgramRun r;
    // long enough that only the quit command ends it
    std::thread program([&] {
        r = psxtest::run_program(p.program, {"--headless", "--debug-port", std::to_string(port)},
                                 {{"PSX_FRAME_LIMIT", "100000"}, {"PSX_NETPLAY", std::nullopt}}, p.dir.path(), {},
                                 300);
    });
    std::string frame;
    for (int tries = 0; tries < 1200 && frame.find("\"ok\":true") == std::string::npos; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        frame = ask_loopback(port, "{\"cmd\":\"frame\",\"id\":3}\n");
    }
    EXPECT_EQ(frame.rfind("{\"id\":3,\"ok\":true", 0), 0u) << frame;
    EXPECT_EQ(ask_loopback(port, "{\"cmd\":\"quit\",\"id\":4}\n"), "{\"id\":4,\"ok\":true}\n");
    program.join();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("debug server LISTENING on 127.0.0.1:" + std::to_string(port)), std::string::npos) << r.out;

    // without the option the program starts no server
    const psxtest::ProgramRun plain = p.run({});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.out.find("debug server LISTENING"), std::string::npos) << plain.out;
}

TEST(StartupDiscCheck, TheDemoDiscPassesAndAForeignImageDoesNot)
{
    ProgramCopy p;
    const psxtest::ProgramRun ok = psxtest::run_program(p.program, {"--launcher-disc-check"}, {}, p.dir.path());
    EXPECT_EQ(ok.exit_code, 0) << ok.err;
    EXPECT_TRUE(has_line(ok.out, "launcher-disc-check expected=KLVN-00001 serial=KLVN-00001 verdict=1 iso=1 "
                                 "handoff=0 crc_required=0 config=" + p.dir.str("game.toml")))
        << ok.out;
    p.write("other.bin", std::string(2352 * 20, '\0'));
    const psxtest::ProgramRun bad =
        psxtest::run_program(p.program, {"--launcher-disc-check", "--disc", p.dir.str("other.bin")}, {}, p.dir.path());
    EXPECT_EQ(bad.exit_code, 1) << bad.out;
    EXPECT_EQ(bad.out.find("verdict=1 iso=1"), std::string::npos) << bad.out;
}

TEST(StartupSettings, ABrokenSettingsFileIsMovedAsideBesideTheEarlierOne)
{
    ProgramCopy p;
    p.write("settings.toml.bad", "an older broken file\n");
    p.write("settings.toml", "[video\nrenderer = \"vulkan\"\n");
    const psxtest::ProgramRun r = p.run({});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(p.dir / "settings.toml"));
    EXPECT_EQ(psxtest::read_text_file(p.dir / "settings.toml.bad"), "an older broken file\n");
    EXPECT_EQ(psxtest::read_text_file(p.dir / "settings.toml.bad.2"), "[video\nrenderer = \"vulkan\"\n");
    EXPECT_NE(r.err.find("Settings file ignored: settings.toml has a TOML syntax error, so ALL settings in it were "
                         "ignored this run (renderer, BIOS/disc paths, everything).\n\nThe broken file was "
                         "preserved as:\n" + p.dir.str("settings.toml.bad.2") + "\n\nFix the syntax error"),
              std::string::npos)
        << r.err;
}

TEST(StartupSettings, AValidSettingsFileStaysAndIsApplied)
{
    ProgramCopy p;
    p.write("settings.toml", "[video]\nrenderer = \"vulkan\"\n");
    const psxtest::ProgramRun r = p.run({});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(p.dir / "settings.toml"));
    EXPECT_FALSE(fs::exists(p.dir / "settings.toml.bad"));
    // a title that does not offer Vulkan gets OpenGL, which this build
    // replaces by the software renderer; headless reports what was asked
    EXPECT_TRUE(has_line(r.out, "kelvanite: settings requested Vulkan, but this game does not offer Vulkan in the "
                                "launcher; using OpenGL."))
        << r.out;
    EXPECT_TRUE(has_line(r.out, "kelvanite: renderer backend requested: opengl (headless)")) << r.out;
}

TEST(StartupFailures, WithoutAGameTomlTheBiosBootsWithAnEmptyDrive)
{
    // no title configuration: no disc is needed, the BIOS runs the program
    // in its ROM and the run ends when that program does
    ProgramCopy p;
    fs::remove(p.dir / "game.toml");
    const psxtest::ProgramRun r = p.run({});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("kelvanite: loaded game config"), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.err, "tty: kelvanite bios: exit 00000007")) << r.err;
    EXPECT_TRUE(fs::exists(p.dir / "psx_cps_exit_trace.json"));
}

struct FailureCase {
    const char* name;
    // what the case breaks, given the copy; the arguments to run with
    std::vector<std::string> (*arrange)(const ProgramCopy&);
    // lines standard error must hold, in order; one ending in a space only
    // starts its line (a box's title, an exception's own text follows)
    std::vector<std::string> (*lines)(const ProgramCopy&);
};

std::vector<std::string> no_bios(const ProgramCopy&) { return {"kelvanite: no BIOS selected; exiting."}; }

const FailureCase k_cases[] = {
    {"MissingBios",
     [](const ProgramCopy& p) {
         fs::remove(p.dir / "bios" / "OpenBIOS.BIN");
         return std::vector<std::string>{};
     },
     [](const ProgramCopy& p) {
         return std::vector<std::string>{"Bundled BIOS Missing: ", no_bios(p)[0]};
     }},
    {"BiosOfTheWrongSize",
     [](const ProgramCopy& p) {
         // a title that does not boot the built-in BIOS takes the file given
         p.write("game.toml", psxtest::read_text_file(p.dir / "game.toml") + "[runtime]\nopenbios = false\n");
         p.write("short.bin", std::string(1000, '\x5A'));
         return std::vector<std::string>{"--bios", p.dir.str("short.bin")};
     },
     [](const ProgramCopy& p) {
         return std::vector<std::string>{"BIOS Mismatch: That BIOS (1000 bytes, ", no_bios(p)[0]};
     }},
    {"BiosOnTheCommandLineThatIsNoBios",
     [](const ProgramCopy& p) {
         // wins over the bundled BIOS the title would boot otherwise
         p.write("short.bin", std::string(1000, '\x5A'));
         return std::vector<std::string>{"--bios", p.dir.str("short.bin")};
     },
     [](const ProgramCopy& p) {
         return std::vector<std::string>{"BIOS Mismatch: That BIOS (1000 bytes, ", no_bios(p)[0]};
     }},
    {"BrokenGameToml",
     [](const ProgramCopy& p) {
         p.write("game.toml", "[game\nname = \"x\"\n");
         return std::vector<std::string>{};
     },
     [](const ProgramCopy& p) {
         return std::vector<std::string>{"kelvanite: failed to load --game " + p.dir.str("game.toml") + ": "};
     }},
    {"MissingDisc",
     [](const ProgramCopy& p) { return std::vector<std::string>{"--disc", p.dir.str("none.cue")}; },
     [](const ProgramCopy&) {
         return std::vector<std::string>{"Disc Image Not Found: ", "kelvanite: no disc image selected; exiting."};
     }},
    {"UnusableMemoryCardFolder",
     [](const ProgramCopy& p) {
         p.write("file", "not a folder");
         return std::vector<std::string>{"--memcard-dir", p.dir.str("file/cards")};
     },
     [](const ProgramCopy& p) {
         return std::vector<std::string>{"kelvanite: cannot create --memcard-dir " + p.dir.str("file/cards") +
                                         ": Not a directory"};
     }},
};

class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, EndsWithExitCodeOneAndItsLines)
{
    ProgramCopy p;
    const FailureCase& c = GetParam();
    const psxtest::ProgramRun r = p.run(c.arrange(p));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const std::string err = "\n" + r.err;
    size_t at = 0;
    for (const std::string& line : c.lines(p)) {
        const bool prefix = !line.empty() && line.back() == ' ';
        const size_t found = err.find("\n" + line + (prefix ? "" : "\n"), at);
        ASSERT_NE(found, std::string::npos) << "missing: " << line << "\n" << r.err;
        at = found + 1;
    }
    EXPECT_FALSE(fs::exists(p.dir / "psx_cps_exit_trace.json")) << "a failed start wrote the exit trace";
}

INSTANTIATE_TEST_SUITE_P(Matrix, StartupFailure, ::testing::ValuesIn(k_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartupQuestions, HelpAndVersionAnswerAndStartNothing)
{
    ProgramCopy p;
    const struct {
        std::vector<std::string> args;
        const char* line; // a line standard output must hold
    } cases[] = {
        {{"--help"}, "usage: kelvanite [options] [BIOS]"},
        {{"-h"}, "usage: kelvanite [options] [BIOS]"},
        {{"--disc", "x.cue", "--help"}, "usage: kelvanite [options] [BIOS]"},
        {{"--version"}, nullptr},
    };
    for (const auto& c : cases) {
        const psxtest::ProgramRun r = psxtest::run_program(p.program, c.args, {}, p.dir.path());
        EXPECT_EQ(r.exit_code, 0) << c.args[0] << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_FALSE(fs::exists(p.dir / "psx_last_run_report.json")) << c.args[0] << " started the run";
        if (c.line) {
            EXPECT_TRUE(has_line(r.out, c.line)) << r.out;
            // every option the parser knows, one line each
            for (const char* option : {"--bios FILE", "--game FILE", "--disc FILE", "--memcard-dir DIR", "--renderer NAME",
                                       "--window-title TEXT", "--headless ", "--hidden-window", "--headless-opengl",
                                       "--launcher ", "--no-launcher", "--launcher-disc-check", "--game-mode",
                                       "--no-game-mode", "--debug-port N", "--netplay ", "--net-slot N",
                                       "--net-input-player N", "--net-bind ADDR", "--net-peer ADDR", "--net-delay N",
                                       "--net-session-id N", "--netplay-query WORD", "-h, --help", "--version"})
                EXPECT_NE(r.out.find("\n  " + std::string(option)), std::string::npos) << option;
        } else {
            EXPECT_TRUE(std::regex_search(r.out, std::regex("^kelvanite [0-9.]+ \\(identity [0-9a-f]{64}\\)\n$"))) << r.out;
        }
    }
}

TEST(StartupFailures, NoDisplayForTheWindowEndsWithExitCodeOne)
{
    ProgramCopy p;
    const psxtest::ProgramRun r = psxtest::run_program(
        p.program, {}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt},
                        {"PSX_FRAME_LIMIT", "30"}, {"PSX_NO_LAUNCHER", "1"}},
        p.dir.path());
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has_line(r.err, "kelvanite: no display to open the game window on (SDL fell back to its offscreen "
                                "video driver); start it under X11 or Wayland, or run with --headless or "
                                "--hidden-window"))
        << r.err;
}

// Under a 1280 x 1024 X server (CTest runs these under Xvfb): the window's
// size and fullscreen mode at start, from the settings or game mode.
TEST(StartupWindow, SizeAndFullscreenFromTheSettingsAndGameMode)
{
    const struct {
        const char* settings; // settings.toml beside the program, or none
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        // two thirds of the screen in whole multiples of 240 lines, at 4:3
        {nullptr, {}, "kelvanite: game window 640x480, windowed"},
        {"[video]\nwindow_width = 800\n", {}, "kelvanite: game window 800x600, windowed"},
        {"[video]\nfullscreen = 1\n", {}, "kelvanite: game window 1280x1024, borderless fullscreen"},
        // game mode with the title's disc set up: fullscreen, no launcher
        {nullptr, {"--game-mode"}, "kelvanite: game window 1280x1024, borderless fullscreen"},
        // a hidden window is never fullscreen
        {"[video]\nfullscreen = 1\n", {"--hidden-window"}, "kelvanite: game window 640x480, windowed (hidden)"},
    };
    for (const auto& c : cases) {
        ProgramCopy p;
        if (c.settings) p.write("settings.toml", c.settings);
        // the game's window without the launcher window before it
        const psxtest::ProgramRun r = psxtest::run_program(
            p.program, c.args, {{"PSX_FRAME_LIMIT", "20"}, {"SDL_AUDIODRIVER", "dummy"}, {"PSX_NO_LAUNCHER", "1"}},
            p.dir.path());
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(has_line(r.out, c.line)) << (c.settings ? c.settings : "no settings") << "\n" << r.out;
    }
}

// The hidden context of --headless-opengl: the game runs on the OpenGL
// back end and ends normally (the title's game.toml says nothing of the
// renderer, so the run names it).
TEST(StartupWindow, TheHiddenOpenGLContextRunsTheGameOnTheOpenGLRenderer)
{
    ProgramCopy p;
    const psxtest::ProgramRun r = psxtest::run_program(
        p.program, {"--renderer", "opengl", "--headless-opengl"},
        {{"PSX_FRAME_LIMIT", "60"}, {"SDL_AUDIODRIVER", "dummy"}}, p.dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\nkelvanite: OpenGL context created ("), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "kelvanite: GL textured batching = LLE")) << r.out;
    EXPECT_TRUE(has_line(r.out, "kelvanite: renderer = opengl (opengl)")) << r.out;
    EXPECT_TRUE(fs::exists(p.dir / "psx_cps_exit_trace.json"));
}

// Without OpenGL the validation run ends with its reason; it never falls
// back to the software renderer.
TEST(StartupFailures, WithoutOpenGLTheHiddenContextEndsWithExitCodeOne)
{
    ProgramCopy p;
    const psxtest::ProgramRun r = psxtest::run_program(
        p.program, {"--renderer", "opengl", "--headless-opengl"},
        {{"PSX_FRAME_LIMIT", "60"}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, p.dir.path());
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("\nkelvanite: GL context creation failed ("), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("renderer = "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("headless frontend enabled"), std::string::npos) << r.out;
}

// A window whose OpenGL context cannot be made (SDL's dummy driver has no
// OpenGL) says so and runs the game on the software renderer.
TEST(StartupFailures, WithoutOpenGLTheWindowRunsOnTheSoftwareRenderer)
{
    ProgramCopy p;
    const psxtest::ProgramRun r = psxtest::run_program(
        p.program, {"--renderer", "opengl", "--hidden-window"},
        {{"PSX_FRAME_LIMIT", "60"}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, p.dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\nkelvanite: GL context creation failed ("), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "kelvanite: the OpenGL renderer is not available; using the software renderer"))
        << r.out;
    EXPECT_EQ(r.out.find("renderer = opengl"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(p.dir / "psx_cps_exit_trace.json"));
}

// An icon file that is not a PNG (one the image library overruns its buffer
// on) leaves the window with the default icon and one warning.
TEST(StartupWindow, AnIconThatIsNotAPngIsRefusedWithOneWarning)
{
    ProgramCopy p;
    fs::create_directories(p.dir / "assets");
    std::string pgm = "P5 1000 1000 65535\n";
    pgm.resize(pgm.size() + 2000000, '\0');
    p.write("assets/kelvanite.png", pgm);
    const psxtest::ProgramRun r = psxtest::run_program(
        p.program, {"--hidden-window"}, {{"PSX_FRAME_LIMIT", "5"}, {"SDL_AUDIODRIVER", "dummy"}}, p.dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string line = "kelvanite: window icon " + p.dir.str("assets/kelvanite.png") +
                             " not used: not a PNG file (no PNG signature); the window keeps the default icon\n";
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line), r.err.rfind(line)) << "one warning";
}

TEST(StartupFailures, ARequestedNetplaySessionEndsWithExitCodeOne)
{
    ProgramCopy p;
    const psxtest::ProgramRun r = p.run({}, {{"PSX_NETPLAY", "1"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("kelvanite: netplay start failed (-1) \xE2\x80\x94 This build has no netplay: it was built "
                         "without the netplay library. (slot="),
              std::string::npos)
        << r.err;
}

TEST(StartupFailures, TheSetUpHostHasNoBiosToBoot)
{
    ProgramCopy p(KELVANITE_SETUP_HOST);
    const psxtest::ProgramRun r = p.run({});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Setup host \xE2\x80\x94 finish Generate & rebuild: This executable is the first-run setup "
                         "host (no game/BIOS code linked)."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(has_line(r.err, "kelvanite: no BIOS selected; exiting.")) << r.err;
}

} // namespace
