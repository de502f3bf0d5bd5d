// The overlay set-up worker: settings-file lines, where the capture store
// lands (environment, settings files beside the project or the program,
// the default), the built compile command word for word, and what the
// environment's words do to the command, with the runner's configuration
// read back.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "config/psx_switches.h"
#include "host/startup/overlay_setup.h"
#include "overlay/autocompile.h"
#include "overlay/overlay_capture.h"
#include "overlay/overlay_capture_files.h"
#include "overlay/overlay_loader_internal.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The switches that reset() clears. A test that sets another one must add it here, or the value
// leaks into later tests of the same process.
const PsxSwitchId kSwitches[] = {PSX_SW_OVERLAY_CAPTURES, PSX_SW_OVERLAY_CAPTURE_ROOT,
                                 PSX_SW_OVERLAY_AUTOCOMPILE_CMD, PSX_SW_OVERLAY_AUTOCOMPILE_OFF,
                                 PSX_SW_OVERLAY_AUTOCOMPILE_CWD, PSX_SW_OVERLAY_ALLOW_STALE_TOOLCHAIN};

// The set-up acts on process-wide state: switches, capture store, autocompile configuration and
// overlay loader. The fixture therefore resets all four before and after each test, while `in` and
// the scratch folder are new for each test.
class OverlaySetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        // The program and the project get separate folders, so that a resulting path shows which
        // of the two it was resolved against.
        in.exe_dir = dir.path() / "bin";
        in.project_root = dir.path() / "project";
        fs::create_directories(in.exe_dir);
        fs::create_directories(in.project_root);
        in.game_id = "SLUS-00001";
    }
    void TearDown() override { reset(); }
    // Tests also call this between two runs. It leaves `in` and the files under `dir` as they are,
    // so later cases in a test build on what earlier ones set or wrote.
    static void reset()
    {
        for (PsxSwitchId id : kSwitches) psx_switch_set(id, nullptr);
        overlay_capture_test_reset();
        autocompile_test_reset();
        overlay_loader_test_reset();
    }
    // Returns standard output alone; a test that needs standard error has to capture it around
    // this call.
    std::string run()
    {
        testing::internal::CaptureStdout();
        overlay_setup_run(in);
        return testing::internal::GetCapturedStdout();
    }
    psxtest::TempDir dir{"ovlsetup"};
    OverlaySetupInputs in;
};

TEST(OverlaySetupEnvFile, LinesKeysAndQuotes)
{
    psxtest::TempDir dir;
    const fs::path f = dir.path() / ".kelvanite.env";
    // The blank line, the comment and the line without "=" are skipped, and keys must match in
    // case. A repeated key takes its last value, so "later.json" replaces 'first.json'.
    std::ofstream(f) << "# comment\n\n  PSX_OVERLAY_CAPTURES = 'first.json'  \nno equals sign\n"
                        "OTHER=ignored\npsx_overlay_captures=wrong case\n"
                        "PSX_OVERLAY_CAPTURE_ROOT=\"store dir\"\nPSX_OVERLAY_CAPTURES=\"later.json\"\n"
                        "PSX_OVERLAY_CAPTURE_ROOT=\"unbalanced'\n";
    std::string captures, root;
    ASSERT_TRUE(overlay_setup_read_env_file(f, captures, root));
    EXPECT_EQ(captures, "later.json");
    // Quotes come off only as a matching pair. This value opens with a double quote and closes
    // with a single one, so both stay, and it still replaces "store dir".
    EXPECT_EQ(root, "\"unbalanced'");
    EXPECT_FALSE(overlay_setup_read_env_file(dir.path() / "missing", captures, root));
}

// Each word is one argument of its own, so the space in "/opt/k v" needs no quoting.
TEST(OverlaySetupCommand, BuiltWordForWord)
{
    const fs::path t = "/opt/k v/overlay_toolchain";
    // The empty fourth argument is the game file, for which the command falls back to "game.toml".
    const std::vector<std::string> gcc =
        overlay_setup_built_command("gcc", t, "/s/c.json", "", "/opt/k v/cache", "/usr/bin/g++", true);
    const std::vector<std::string> expected = {
        "/opt/k v/overlay_toolchain/psx_codegen", "--overlay", "--captures", "/s/c.json", "--game-toml",
        "game.toml", "--deduzoiler", "/opt/k v/overlay_toolchain/psx_codegen", "--runtime-include",
        "/opt/k v/overlay_toolchain/include", "--project-root", "/opt/k v/overlay_toolchain", "--out-dir",
        "/opt/k v/cache", "--cps", "--compiler", "gcc", "--gcc", "/usr/bin/g++"};
    EXPECT_EQ(gcc, expected);
    // The tcc command takes its compiler from inside the toolchain folder, so the compiler path
    // may be empty.
    const std::vector<std::string> tcc = overlay_setup_built_command("tcc", t, "c.json", "g.toml", "cache", "", false);
    EXPECT_EQ(std::vector<std::string>(tcc.end() - 4, tcc.end()),
              (std::vector<std::string>{"--compiler", "tcc", "--tcc", "/opt/k v/overlay_toolchain/tcc/tcc"}));
    // Word 5 is the value after "--game-toml": the program, "--overlay", "--captures" and its
    // value, and the key itself are words 0 to 4.
    EXPECT_EQ(tcc[5], "g.toml");
}

TEST_F(OverlaySetup, DefaultStoreWithoutToolchainOrCommand)
{
    const std::string out = run();
    const fs::path store = in.exe_dir / "overlay_captures.json";
    EXPECT_EQ(capture_files_path(), store.string());
    EXPECT_NE(out.find("kelvanite: additive overlay capture store = " + store.string() + " (+ .d history)"),
              std::string::npos);
    EXPECT_EQ(autocompile_configured(), 0);
    // The cache folder is made even though no compile command is configured.
    EXPECT_TRUE(fs::is_directory(in.exe_dir / "cache"));
    EXPECT_EQ(std::string(g_overlay_id.cache_dir), (in.exe_dir / "cache").string());
}

TEST_F(OverlaySetup, StoreFromEnvironmentOrSettingsFiles)
{
    // A relative path from the environment is resolved against the project, not the program, and
    // its missing folder is created.
    psx_switch_set(PSX_SW_OVERLAY_CAPTURES, "rel/caps.json");
    run();
    EXPECT_EQ(capture_files_path(), (in.project_root / "rel/caps.json").string());
    EXPECT_TRUE(fs::is_directory(in.project_root / "rel"));

    reset();
    // only beside the program: relative to that file's folder
    std::ofstream(in.exe_dir / ".kelvanite.env") << "PSX_OVERLAY_CAPTURE_ROOT='store'\n";
    run();
    // A capture root is a folder for several games: the game id and a fixed file name are added
    // below it.
    EXPECT_EQ(capture_files_path(), (in.exe_dir / "store" / "SLUS-00001" / "overlay_captures.json").string());

    reset();
    // the project's own file comes first
    std::ofstream(in.project_root / ".env") << "PSX_OVERLAY_CAPTURES=p.json\n";
    // The program's settings file from the case above is still on disk and names another store,
    // which is what makes this a test of precedence.
    run();
    EXPECT_EQ(capture_files_path(), (in.project_root / "p.json").string());

    reset();
    // a store whose folder cannot be made falls back to the default
    std::ofstream(dir.path() / "blocker") << "x";
    // "blocker" is a regular file, so no folder of that name can be made. Both settings files are
    // still there, so the case also shows that the environment outranks them and that the fallback
    // goes straight to the default store.
    psx_switch_set(PSX_SW_OVERLAY_CAPTURES, (dir.path() / "blocker" / "c.json").c_str());
    testing::internal::CaptureStderr();
    run();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kelvanite: cannot create overlay capture store"),
              std::string::npos);
    EXPECT_EQ(capture_files_path(), (in.exe_dir / "overlay_captures.json").string());
}

TEST_F(OverlaySetup, CommandFromTitleAndEnvironment)
{
    in.has_command = true;
    // Either kind of quote keeps a spaced word together and is removed from the result.
    in.command = "\"/opt/my tools/compile\" --captures 'a b.json'";
    const std::string out = run();
    EXPECT_EQ(autocompile_command_words(), (std::vector<std::string>{"/opt/my tools/compile", "--captures", "a b.json"}));
    EXPECT_NE(out.find("kelvanite: overlay autocompile enabled ("), std::string::npos);

    reset();
    // `in` still holds the title's command, so this shows the environment's command replacing it.
    psx_switch_set(PSX_SW_OVERLAY_AUTOCOMPILE_CMD, "env-compiler --x");
    run();
    EXPECT_EQ(autocompile_command_words(), (std::vector<std::string>{"env-compiler", "--x"}));

    reset();
    psx_switch_set(PSX_SW_OVERLAY_AUTOCOMPILE_CMD, "env-compiler --x");
    psx_switch_set(PSX_SW_OVERLAY_AUTOCOMPILE_OFF, "0");
    run();
    EXPECT_EQ(autocompile_configured(), 1); // "0" does not switch it off

    reset();
    psx_switch_set(PSX_SW_OVERLAY_AUTOCOMPILE_CMD, "env-compiler --x");
    psx_switch_set(PSX_SW_OVERLAY_AUTOCOMPILE_OFF, "1");
    EXPECT_NE(run().find("kelvanite: overlay autocompile disabled by environment"), std::string::npos);
    EXPECT_EQ(autocompile_configured(), 0);
}

TEST_F(OverlaySetup, BundledToolchainGivesTheBuiltCommand)
{
    const fs::path t = in.exe_dir / "overlay_toolchain";
    fs::create_directories(t / "include");
    // Set-up builds the command from the files it finds, so empty ones are enough here.
    std::ofstream(t / "psx_codegen") << "";
    // The expected compiler path below has no line ending, so the carriage return must be stripped
    // along with the line feed.
    std::ofstream(t / "compiler.txt") << (dir.path() / "g++").string() << "\r\n";
    std::ofstream(dir.path() / "g++") << "";
    in.game_toml = in.project_root / "game.toml";
    in.backend = "gcc";
    const std::string out = run();
    const std::vector<std::string> words = autocompile_command_words();
    // The checks below index the first word and step back from the end, which is undefined on an
    // empty list.
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], (t / "psx_codegen").string());
    EXPECT_EQ(std::vector<std::string>(words.end() - 2, words.end()),
              (std::vector<std::string>{"--gcc", (dir.path() / "g++").string()}));
    EXPECT_NE(out.find("kelvanite: gcc tier using bundled toolchain (" + t.string() + ") with " +
                       (dir.path() / "g++").string()),
              std::string::npos);

    reset();
    // a stale header hash leaves the toolchain unusable
    std::ofstream(t / "include" / "overlay_codegen_hash.h") << "#define PSX_OVERLAY_CODEGEN_HASH 0x1\n";
    run();
    EXPECT_EQ(autocompile_configured(), 0);
    reset();
    // The stale header is still in place; the switch alone makes the toolchain usable again.
    psx_switch_set(PSX_SW_OVERLAY_ALLOW_STALE_TOOLCHAIN, "1");
    run();
    EXPECT_EQ(autocompile_configured(), 1);
}

TEST_F(OverlaySetup, BlocklistCountIsWordedForOneOrMany)
{
    in.native_block = {0x80100000u};
    EXPECT_NE(run().find("kelvanite: overlay native blocklist seeded with 1 entry\n"), std::string::npos);
    reset();
    in.native_block = {0x80100000u, 0x80100040u};
    EXPECT_NE(run().find("kelvanite: overlay native blocklist seeded with 2 entries\n"), std::string::npos);
}

} // namespace
