// The autocompile runner and publication: the result-line grammar, the
// command as an argument vector (a path with spaces and shell characters
// reaches the child whole and runs nothing), the child's environment and
// folder, run outcomes, exponential back-off with the broken report,
// shut-down of a running child, the configuration checks, and announced
// modules prepared and registered (paths through "..", missing files, the
// same module twice, the load freeze).

#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "overlay/autocompile.h"
#include "overlay/autocompile_protocol.h"
#include "overlay/code_provider.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_publish.h"
#include "overlay_support.h"

namespace fs = std::filesystem;

namespace {

// Reads a file of words that each end in a zero byte, so that words with spaces or line feeds come
// back unchanged. Two zero bytes in a row give an empty word; bytes after the last zero byte are
// dropped.
std::vector<std::string> read_record(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    const std::string all(std::istreambuf_iterator<char>(f), {});
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); i++)
        if (all[i] == '\0') {
            out.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// The runner's clock under the tests' control: back-off delays pass by adding to it, without
// waiting.
uint64_t s_now = 1000;
uint64_t clock_ms() { return s_now; }

// Polls as the frame loop does until the run is closed.
bool finish_run()
{
    // Sleeps in real time whatever s_now says; 20000 turns of at least 1 ms allow a run 20 seconds
    // or more before the test gives up.
    for (int i = 0; i < 20000; ++i) {
        autocompile_poll_main();
        if (!autocompile_busy()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

autocompile_stats stats()
{
    autocompile_stats s{};
    autocompile_get_stats(&s);
    return s;
}

// Runs the helper program AC_CHILD through the real runner. The runner's state is process-wide, so
// it is reset on both sides of each test, and the controlled clock is set after the reset.
class Autocompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        autocompile_test_reset();
        s_now = 1000;
        autocompile_set_clock(clock_ms);
    }
    void TearDown() override
    {
        autocompile_test_reset();
        // Configuring can make the runner the active code provider, so that choice is undone too.
        code_provider_reset_runner();
    }
    // Configures the helper in mode with the record file first.
    void configure(const std::string& mode, std::vector<std::string> extra = {})
    {
        // The helper takes its mode first and the record path second; extra words follow them.
        // Passing a vector avoids command splitting, which has its own tests.
        std::vector<std::string> argv = {AC_CHILD, mode, record().string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        autocompile_configure_argv(argv, nullptr);
    }
    fs::path record() const { return dir_.path() / "record"; }
    psxtest::TempDir dir_{"autocompile"};
};

TEST(AutocompileProtocol, ResultLineGrammar)
{
    // For a refused line, with ok 0, the counts in r are not compared.
    struct Case {
        const char* line;
        int ok;
        AutocompileResult r;
    };
    // Blanks between the three counts may be missing or repeated, and a final carriage return is
    // accepted. Anything after the counts must be a name, "=" and digits: elapsed_ms=950 passes,
    // while note=x spoils the whole line. The prefix must start the line in capitals.
    const Case cases[] = {
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1", 1, {3, 0, 1}},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1 elapsed_ms=950", 1, {3, 0, 1}},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1 note=x", 0, {}},
        {"PSX_SHARD_RESULTok=1failed=2skipped=3", 1, {1, 2, 3}},
        {"PSX_SHARD_RESULT  ok= 4\tfailed= 5  skipped=6\r", 1, {4, 5, 6}},
        {"PSX_SHARD_RESULT ok=1 failed=0 skipped=0 a=1\tb_2=33 \r", 1, {1, 0, 0}},
        {"PSX_SHARD_RESULT ok=1 failed=0 skipped=0 a=", 0, {}},
        {"PSX_SHARD_RESULT ok=1 failed=0 skipped=0 =5", 0, {}},
        {"PSX_SHARD_RESULT ok=1 failed=0", 0, {}},
        {"PSX_SHARD_RESULT ok=x failed=0 skipped=0", 0, {}},
        {" PSX_SHARD_RESULT ok=1 failed=0 skipped=0", 0, {}},
        {"psx_shard_result ok=1 failed=0 skipped=0", 0, {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        // Starts at 9, a value no case expects, so a count the parser failed to write would show.
        AutocompileResult r{9, 9, 9};
        EXPECT_EQ(autocompile_parse_result_line(c.line, strlen(c.line), &r), c.ok) << c.line;
        if (c.ok) EXPECT_TRUE(r.ok == c.r.ok && r.failed == c.r.failed && r.skipped == c.r.skipped) << c.line;
    }
    const std::string tail = "x\nPSX_SHARD_RESULT ok=1 failed=1 skipped=0\nlog\nPSX_SHARD_RESULT ok=2 failed=0 skipped=0";
    AutocompileResult r{};
    ASSERT_EQ(autocompile_find_result_in_tail(tail.data(), tail.size(), &r), 1);
    EXPECT_EQ(r.ok, 2u); // the last one counts
    // The last result line is cut off, and the complete one before it must not be used in its
    // place, or an unfinished report would pass for a good one.
    const std::string broken = "PSX_SHARD_RESULT ok=2 failed=0 skipped=0\nPSX_SHARD_RESULT ok=";
    EXPECT_EQ(autocompile_find_result_in_tail(broken.data(), broken.size(), &r), 0);
}

TEST(AutocompileCommand, SplittingKeepsQuotedWordsWhole)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Quotes join with the text they touch, so a"b c"d is the one word "ab cd", and '' is an empty
    // word that still counts. Backslashes stay as they are, which keeps Windows paths whole. Shell
    // operators are ordinary words.
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"/opt/my tools/cc\" --out \"x y\"", {"/opt/my tools/cc", "--out", "x y"}},
        {"'$(rm -rf /)' ; `id` | x", {"$(rm -rf /)", ";", "`id`", "|", "x"}},
        {"a\"b c\"d ''", {"ab cd", ""}},
        {"C:\\tools\\py.exe -3", {"C:\\tools\\py.exe", "-3"}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(autocompile_split_command(c.text), c.words) << c.text;
}

TEST_F(Autocompile, CommandLengthLimit)
{
    // The blank adds one character, so the total is 8191 whatever the length of the helper's path.
    const std::string at_limit = std::string(AC_CHILD) + " " + std::string(8190 - strlen(AC_CHILD), 'x');
    ASSERT_EQ(at_limit.size(), 8191u);
    autocompile_configure(at_limit.c_str(), nullptr);
    EXPECT_EQ(autocompile_configured(), 1);
    // Without this reset the first command could still be configured, and the check after the
    // overlong one would prove nothing.
    autocompile_test_reset();
    testing::internal::CaptureStderr();
    autocompile_configure((at_limit + "x").c_str(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is 8192 chars, over the 8191-char limit; autocompile "
                                                          "DISABLED"),
              std::string::npos);
    EXPECT_EQ(autocompile_configured(), 0);
    EXPECT_EQ(autocompile_request(), 0);
}

TEST_F(Autocompile, ConfiguredTextRunsAsWordsWithItsEnvironmentAndFolder)
{
    // the helper under a path with spaces and shell characters
    const fs::path odd = dir_.path() / "my tools; $(touch pwned) `x`";
    fs::create_directories(odd);
    const fs::path child = odd / "compile it";
    // The copy keeps the permissions, so the helper can still be executed under its odd name.
    fs::copy_file(AC_CHILD, child);
    const fs::path cache = dir_.path() / "cache";
    const fs::path work = dir_.path() / "work dir";
    fs::create_directories(work);
    // Double quotes hold the path and the words with blanks together, single quotes the
    // substitution and the operators. The helper must receive all of them literally.
    const std::string text = "\"" + child.string() + "\" ok \"" + record().string() +
                             "\" \"two words\" '$(touch " + (dir_.path() / "pwned2").string() + ")' ';' '&&' ls";
    // Set before the run because the child receives both paths, and its temporary folder, in its
    // environment.
    autocompile_set_cache_paths(cache.c_str(), "/captures/overlay_captures.json");
    testing::internal::CaptureStdout();
    autocompile_configure(text.c_str(), work.c_str());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("kelvanite: overlay autocompile interpreter: " +
                                                          child.string()),
              std::string::npos);
    EXPECT_EQ(autocompile_degraded_reason(), nullptr);
    // Goes through the active provider and not the runner directly, which shows that configuring
    // has put the runner in that place.
    ASSERT_EQ(code_provider_active()->request(), 1);
    EXPECT_EQ(autocompile_busy(), 1);
    EXPECT_EQ(autocompile_request(), 0); // one run at a time
    ASSERT_TRUE(finish_run());
    const std::vector<std::string> rec = read_record(record());
    // The record holds the words after the record path, then the overlay and temporary-folder
    // variables, then the working folder. The operators appear as plain arguments, so no shell has
    // read the command.
    const std::vector<std::string> expected = {
        "two words",
        "$(touch " + (dir_.path() / "pwned2").string() + ")",
        ";",
        "&&",
        "ls",
        "PSX_OVERLAY_CACHE_DIR=" + cache.string(),
        "PSX_OVERLAY_CAPTURES=/captures/overlay_captures.json",
        "PSX_OVERLAY_LIVE_AUTOCOMPILE=1",
        "PSX_OVERLAY_FLAVOR=0",
        "PSX_OVERLAY_ARCH_ABI=linux-x64",
        "TMPDIR=" + (cache / "tmp").string(),
        "TEMP=" + (cache / "tmp").string(),
        "TMP=" + (cache / "tmp").string(),
        "cwd=" + fs::canonical(work).string(),
    };
    EXPECT_EQ(rec, expected);
    // The test itself does not create this folder, so preparing or running the child has to.
    EXPECT_TRUE(fs::is_directory(cache / "tmp"));
    EXPECT_FALSE(fs::exists(dir_.path() / "pwned"));
    // Expanding the quoted substitution would have created this file.
    EXPECT_FALSE(fs::exists(dir_.path() / "pwned2"));
    EXPECT_FALSE(fs::exists(odd / "pwned"));
    const autocompile_stats s = stats();
    EXPECT_EQ(s.runs, 1u);
    EXPECT_EQ(s.result_seen, 1);
    EXPECT_EQ(s.shard_ok, 1u);
    EXPECT_EQ(s.last_exit, 0);
    EXPECT_EQ(s.consecutive_fails, 0u);
    // The end of the run alone causes one rescan, even though the child announced no module.
    EXPECT_EQ(s.rescans, 1u);
    // this process's environment was left as it was
    EXPECT_EQ(getenv("PSX_OVERLAY_LIVE_AUTOCOMPILE"), nullptr);
}

TEST_F(Autocompile, LastResultLineWithoutLineFeedCounts)
{
    configure("nonl");
    ASSERT_EQ(autocompile_request(), 1);
    ASSERT_TRUE(finish_run());
    const autocompile_stats s = stats();
    EXPECT_EQ(s.result_seen, 1);
    // The end of the output closes an unfinished line, so the final result is parsed and the run
    // counts as good.
    EXPECT_EQ(s.shard_ok, 1u);
    EXPECT_EQ(s.parse_failures, 0u);
    EXPECT_EQ(s.consecutive_fails, 0u);
    EXPECT_EQ(s.fails, 0u);
    char json[4096];
    autocompile_status_json(json, sizeof json);
    // The line feed in the output appears escaped as \n, as a JSON string requires.
    EXPECT_NE(std::string(json).find("\"output_tail\":\"compiling\\nPSX_SHARD_RESULT ok=1 failed=0 skipped=0"),
              std::string::npos)
        << json;
}

TEST_F(Autocompile, FailedRunsBackOffExponentiallyAndReportOnce)
{
    // The exit code alone does not decide: "shardfail" and "long" exit with 0 and still count as
    // failed runs.
    struct Mode {
        const char* mode;
        int32_t exit_code;
    };
    // every way a run fails: exit code, failed shards, an overlong line
    const Mode failing[] = {{"fail", 3}, {"shardfail", 0}, {"long", 0}, {"fail", 3}};
    // The delay doubles with every failure in a row, starting from one second.
    const uint64_t delays[] = {1000, 2000, 4000, 8000};
    std::string reports;
    for (int i = 0; i < 4; ++i) {
        // Configuring another mode keeps the failure count, which the steps of the back-off depend
        // on.
        configure(failing[i].mode);
        ASSERT_EQ(autocompile_request(), 1) << i;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(finish_run());
        reports += testing::internal::GetCapturedStdout();
        const autocompile_stats s = stats();
        EXPECT_EQ(s.consecutive_fails, (uint32_t)i + 1);
        EXPECT_EQ(s.fails, (uint32_t)i + 1);
        EXPECT_EQ(s.last_exit, failing[i].exit_code);
        EXPECT_EQ(s.retry_not_before_ms, s_now + delays[i]) << failing[i].mode;
        // Stops 1 ms short of the limit: after the first failure at 1000 a retry is due at 2000,
        // so 1999 is refused and the next turn's request at 2000 is accepted.
        s_now += delays[i] - 1;
        EXPECT_EQ(autocompile_request(), 0) << "refused until its delay passed";
        s_now += 1;
    }
    // the third failure in a row reports once; its tail names the output
    EXPECT_EQ(reports.find("kelvanite: WARNING: overlay autocompile has failed 3 consecutive runs (last exit 0)."),
              reports.rfind("kelvanite: WARNING: overlay autocompile has failed"));
    EXPECT_NE(reports.find("PSX_SHARD_RESULT ok=1"), std::string::npos);
    ASSERT_NE(autocompile_degraded_reason(), nullptr);
    // rfind from position 0 tests whether the text starts with these words.
    EXPECT_EQ(std::string(autocompile_degraded_reason()).rfind("overlay autocompile failed 3 consecutive runs", 0), 0u);
    // a clean run ends the back-off
    configure("ok");
    // Accepted because the loop has already moved the clock past the last delay of 8000 ms.
    ASSERT_EQ(autocompile_request(), 1);
    ASSERT_TRUE(finish_run());
    EXPECT_EQ(stats().consecutive_fails, 0u);
    EXPECT_EQ(stats().retry_not_before_ms, 0u);
    // Unlike the count of failures in a row, this total survives a clean run.
    EXPECT_EQ(stats().shard_fail_total, 2u);
}

TEST_F(Autocompile, AStartFailureCountsAsAFailedRun)
{
    // The missing program is noticed while configuring and gives a reason, but it does not stop
    // the request from trying to start it.
    autocompile_configure_argv({(dir_.path() / "missing").string()}, nullptr);
    EXPECT_NE(autocompile_degraded_reason(), nullptr);
    EXPECT_EQ(autocompile_request(), 0);
    EXPECT_EQ(stats().consecutive_fails, 1u);
    // Just children that were started count as runs, so a failure can be recorded without one.
    EXPECT_EQ(stats().runs, 0u);
    EXPECT_EQ(autocompile_busy(), 0);
}

TEST_F(Autocompile, ShutdownKillsARunningChild)
{
    configure("sleep");
    ASSERT_EQ(autocompile_request(), 1);
    // Gives the child real time to get going, so the shut-down meets a live process.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    autocompile_shutdown();
    // A generous bound that still tells killing the child from waiting for its sleep to end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(autocompile_busy(), 0);
    // A child ended by a signal is reported as 128 plus the signal number, here 137 for SIGKILL.
    EXPECT_EQ(stats().last_exit, 128 + 9);
}

TEST_F(Autocompile, ConfigurationChecksKeepTheFirstReason)
{
    testing::internal::CaptureStdout();
    autocompile_configure("no-such-interpreter-anywhere --x", nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("kelvanite: overlay autocompile interpreter 'no-such-interpreter-anywhere' does not resolve "
                       "on PATH"),
              std::string::npos);
    ASSERT_NE(autocompile_degraded_reason(), nullptr);
    EXPECT_EQ(std::string(autocompile_degraded_reason()).rfind("overlay autocompile interpreter \"no-such", 0), 0u);
    // The first reason sticks, so it must be cleared before the second half can see its own.
    autocompile_test_reset();

    // option values are judged from the working folder
    const fs::path work = dir_.path() / "game";
    fs::create_directories(work / "tools");
    // An empty file will do, as the check asks whether the path exists.
    std::ofstream(work / "tools" / "rc.py") << "";
    testing::internal::CaptureStdout();
    // Covers both ways to give a value, as the next word and after "=". Both are relative:
    // tools/rc.py exists under the working folder and stays unmentioned, while inc does not and is
    // reported with its resolved path.
    autocompile_configure_argv({AC_CHILD, "--deduzoiler", "tools/rc.py", "--runtime-include=inc"}, work.c_str());
    const std::string warn = testing::internal::GetCapturedStdout();
    EXPECT_EQ(warn.find("--deduzoiler"), std::string::npos);
    EXPECT_NE(warn.find("kelvanite: WARNING: overlay autocompile --runtime-include \"inc\" does not exist (resolved "
                        "to \"" + (work / "inc").string() + "\")."),
              std::string::npos);
    ASSERT_NE(autocompile_degraded_reason(), nullptr);
    // A copy of the text, so that the final comparison is with the words as they were now.
    const std::string first = autocompile_degraded_reason();
    // a later reason is not kept
    fs::create_directories(dir_.path() / "inc");
    std::ofstream(dir_.path() / "inc" / "overlay_codegen_hash.h") << "#define PSX_OVERLAY_CODEGEN_HASH 0x12345678u\n";
    // The mismatch is still answered with 0; it is just the stored reason that stays the first
    // one.
    EXPECT_EQ(autocompile_check_toolchain_hash((dir_.path() / "inc").c_str(), 0x1BF58ED4u), 0);
    EXPECT_EQ(autocompile_degraded_reason(), first);
}

TEST_F(Autocompile, ToolchainHashCheck)
{
    const fs::path inc = dir_.path() / "include";
    fs::create_directories(inc);
    const fs::path header = inc / "overlay_codegen_hash.h";
    // Returns 1 as long as no different hash is known: a missing file, a header without the define
    // and a value of 0 all pass and leave no reason behind.
    EXPECT_EQ(autocompile_check_toolchain_hash(inc.c_str(), 0x1BF58ED4u), 1); // no file
    // Each unnamed stream truncates the header and closes at the end of its statement, so every
    // check reads exactly one version.
    std::ofstream(header) << "#define PSX_OVERLAY_CODEGEN_HASH 0x1BF58ED4\n";
    EXPECT_EQ(autocompile_check_toolchain_hash(inc.c_str(), 0x1BF58ED4u), 1);
    std::ofstream(header) << "/* nothing here */\n";
    EXPECT_EQ(autocompile_check_toolchain_hash(inc.c_str(), 0x1BF58ED4u), 1);
    std::ofstream(header) << "#define PSX_OVERLAY_CODEGEN_HASH 0\n";
    EXPECT_EQ(autocompile_check_toolchain_hash(inc.c_str(), 0x1BF58ED4u), 1);
    EXPECT_EQ(autocompile_degraded_reason(), nullptr);
    // Decimal is understood as well: 470175444 is 0x1C064ED4, and the message prints both hashes
    // in hex.
    std::ofstream(header) << "#define PSX_OVERLAY_CODEGEN_HASH 470175444\n"; // 0x1C064ED4
    EXPECT_EQ(autocompile_check_toolchain_hash(inc.c_str(), 0x1BF58ED4u), 0);
    ASSERT_NE(autocompile_degraded_reason(), nullptr);
    EXPECT_NE(std::string(autocompile_degraded_reason()).find("names codegen hash 0x1c064ed4 but this runtime was "
                                                              "built with 0x1bf58ed4"),
              std::string::npos);
}

// ---- publication ----

class Publication : public Autocompile {
protected:
    void SetUp() override
    {
        Autocompile::SetUp();
        overlay_test_switch("PSX_OVERLAY_IMAGE_WARM", "0");
        overlay_test_reset();
        gcc_ = cache_.build_dir("gcc");
        cache_.init();
    }
    void TearDown() override
    {
        // The freeze test leaves the freeze on, and with it later tests could not register a
        // module.
        overlay_loader_set_load_freeze(0);
        overlay_test_switch("PSX_OVERLAY_IMAGE_WARM", nullptr);
        overlay_test_reset();
        // Comes last, so the runner is reset after the loader, the reverse of SetUp.
        Autocompile::TearDown();
    }
    OverlayCache cache_;
    // The build folder inside the cache where the tests place their modules.
    std::string gcc_;
};

TEST_F(Publication, PathsAreJudgedByTheirResolvedForm)
{
    const std::string module = cache_.put("good", "good", gcc_, "00100000_11111111.so");
    // through ".." but inside the cache
    const std::string inside = gcc_ + "/../" + fs::path(gcc_).filename().string() + "/00100000_11111111.so";
    overlay_prepared_dll* p = overlay_loader_prepare_published(inside.c_str());
    ASSERT_NE(p, nullptr);
    // The prepared module carries the resolved path, which lets a later announcement under another
    // spelling be recognised as the same file.
    EXPECT_EQ(std::string(p->path), fs::canonical(module).string());
    // Committing takes over the prepared module, so p must not be used or released afterwards.
    EXPECT_GT(overlay_loader_commit_published(p), 0);
    // This one module brings two candidates, the number to expect wherever it is registered once.
    EXPECT_EQ(overlay_candidate_count(), 2);
    // the same module again: already loaded
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(module.c_str())), 0);
    EXPECT_EQ(overlay_candidate_count(), 2);

    // outside the cache, through ".." or a link: refused before mapping
    const fs::path outside = dir_.path() / "00100000_22222222.so";
    fs::copy_file(module, outside);
    // This path begins with the cache's root as text and then climbs out of it, so comparing
    // prefixes before resolving would accept it.
    const std::string dotted = cache_.root() + "/../" + fs::relative(outside, fs::path(cache_.root()).parent_path()).string();
    EXPECT_EQ(overlay_loader_prepare_published(dotted.c_str()), nullptr);
    // The link has a valid module name and lies inside the cache, so its target is what rules it
    // out.
    fs::create_symlink(outside, gcc_ + "/00100000_33333333.so");
    EXPECT_EQ(overlay_loader_prepare_published((gcc_ + "/00100000_33333333.so").c_str()), nullptr);
    // not a module name
    fs::copy_file(module, gcc_ + "/module.so");
    // The file lies in the right folder and is a real module, so its name alone is the ground for
    // refusal.
    EXPECT_EQ(overlay_loader_prepare_published((gcc_ + "/module.so").c_str()), nullptr);
    EXPECT_EQ(overlay_loader_prepare_published(""), nullptr);

    struct Case {
        const char* root;
        const char* path;
        int under;
    };
    // A closing slash on the root makes no difference, nor do letter case or a backslash as
    // separator. The match must end at a separator, so /a/cachex is not under /a/cache, and
    // neither is the root itself. An empty root covers /x.so but not the relative x.so.
    const Case cases[] = {
        {"/a/cache", "/a/cache/x.so", 1},   {"/a/cache/", "/a/cache/x.so", 1}, {"/a/CACHE", "/a/cache\\x.so", 1},
        {"/a/cache", "/a/cachex/x.so", 0},  {"/a/cache", "/a/cache", 0},       {"", "/x.so", 1},
        {"", "x.so", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(overlay_path_under_root(c.root, c.path), c.under) << c.root << " " << c.path;
}

TEST_F(Publication, LoadFreezeReleasesThePreparedModule)
{
    const std::string module = cache_.put("good", "good", gcc_, "00100000_11111111.so");
    overlay_prepared_dll* p = overlay_loader_prepare_published(module.c_str());
    ASSERT_NE(p, nullptr);
    // Set between the two steps, so the module is already prepared when the commit finds loading
    // frozen.
    overlay_loader_set_load_freeze(1);
    // The commit still takes p over when it refuses it, so the caller has nothing to release.
    EXPECT_EQ(overlay_loader_commit_published(p), 0);
    EXPECT_EQ(overlay_candidate_count(), 0);
}

TEST_F(Publication, AnnouncedModulesAreRegisteredDuringTheRun)
{
    const std::string module = cache_.put("good", "good", gcc_, "00100000_11111111.so");
    const std::string missing = gcc_ + "/00100000_44444444.so";
    // Three announcements: a good module, the same one again and a file that does not exist.
    configure("publish", {module, module, missing});
    ASSERT_EQ(autocompile_request(), 1);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(finish_run());
    const autocompile_stats s = stats();
    EXPECT_EQ(overlay_candidate_count(), 2); // registered once
    // Counts announcements and not successes: both of the module's and the missing file's are
    // included, and the retries do not add to it.
    EXPECT_EQ(s.prepared, 3u);
    // the missing file: three attempts 100 ms apart, two retries, one give-up
    EXPECT_EQ(s.prepare_failed, 1u);
    EXPECT_EQ(s.prepare_retried, 2u);
    EXPECT_EQ(s.prepare_given_up, 1u);
    // Three attempts have two pauses of 100 ms between them, measured in real time and not by
    // s_now.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // the second commit of the module and the missing one count as failed
    // loads, so the run failed and backs off
    EXPECT_EQ(s.failed_loads, 2u);
    // The run has failed although its first module stays registered; failing does not take back
    // what was committed.
    EXPECT_EQ(s.consecutive_fails, 1u);
    EXPECT_GE(s.rescans, 3u); // two commits and the end of the run
}

} // namespace
