/*
 * Starts real child processes and checks what reached them and how they ended. Plain spawns run
 * ARGV_DUMP, which leaves its arguments in a file for read_args, while watched children are read
 * through a pipe, mostly by run_child, which drains the output, closes it and then waits for the
 * exit code. Spawned programs inherit this process's environment, so tests that set a variable
 * there clear it or set it to zero again afterwards. Process groups, nice values and death with
 * the starting thread are checked only outside Windows.
 */
#include "platform/psx_process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <chrono>
#include <iterator>
#include <sstream>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Each argument ends with a zero byte, which no argument can contain, so spaces, newlines and
// empty words survive: "a\0\0b\0" gives "a", "" and "b". A missing file gives an empty list.
std::vector<std::string> read_args(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    const std::string all(std::istreambuf_iterator<char>(f), {});
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i] == '\0') {
            out.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

} // namespace

TEST(Process, ArgumentsArriveWordForWordWithoutAShell)
{
    psxtest::TempDir t;
    const std::string out = t.str("args");
    // Words that break when a command line is joined and split again: a trailing backslash can
    // swallow a closing quote, an empty word can vanish, and backslashes before a quote count
    // differently from others.
    const std::vector<std::string> tricky = {
        "two words", "quote\"inside", "trailing\\", "back\\\\slashes\\\"", "", "$(touch pwned)",
        "; rm -rf x", "*", "caf\xC3\xA9", "mid\\\"dle two", "\"", "tab\there",
    };
    // The helper takes the output file and its exit code first and records only what follows, so
    // the file must equal tricky alone.
    std::vector<std::string> args = {out, "7"};
    args.insert(args.end(), tricky.begin(), tricky.end());
    long pid = 0;
    std::string err;
    ASSERT_EQ(psx_process_spawn(ARGV_DUMP, args, &pid, &err), 1) << err;
    int code = -1;
    ASSERT_EQ(psx_process_wait(pid, &code), 1);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(read_args(out), tricky);
    // A relative path: had a shell run the touch, the file would appear in the working folder the
    // child inherited.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(Process, ChildInheritsEnvironmentSetHere)
{
    psxtest::TempDir t;
    ASSERT_EQ(psx_env_set("KELVANITE_TEST_VAR", "from parent"), 1);
    long pid = 0;
    ASSERT_EQ(psx_process_spawn(ARGV_DUMP, {t.str("args"), "0"}, &pid, nullptr), 1);
    int code = -1;
    ASSERT_EQ(psx_process_wait(pid, &code), 1);
#ifdef _WIN32
    // An empty value removes the variable on Windows. If it stayed set, the helper would add an
    // env= entry to the files later tests compare.
    _putenv_s("KELVANITE_TEST_VAR", "");
#else
    unsetenv("KELVANITE_TEST_VAR");
#endif
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_args(t.path() / "args"), std::vector<std::string>{"env=from parent"});
    // A variable without a name is refused.
    EXPECT_EQ(psx_env_set("", "x"), 0);
}

TEST(Process, ChildrenProcessorTimeCountsOnceWaitedFor)
{
    psxtest::TempDir t;
    ASSERT_EQ(psx_env_set("KELVANITE_TEST_SPIN_MS", "300"), 1);
    // The total covers every child waited for so far, earlier tests' included, so only the
    // difference belongs to this one.
    const unsigned long long before = psx_process_children_cpu_ms();
    long pid = 0;
    ASSERT_EQ(psx_process_spawn(ARGV_DUMP, {t.str("args"), "0"}, &pid, nullptr), 1);
    int code = -1;
    ASSERT_EQ(psx_process_wait(pid, &code), 1);
    // Back to zero, so helpers started by later tests do not spin.
    ASSERT_EQ(psx_env_set("KELVANITE_TEST_SPIN_MS", "0"), 1);
    EXPECT_EQ(code, 0);
    const unsigned long long used = psx_process_children_cpu_ms() - before;
#ifdef _WIN32
    // wine's times of another process lag behind what it used
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        EXPECT_GT(used, 0u);
    else
#endif
        EXPECT_GE(used, 250u) << "the child kept a processor busy for 300 ms";
    // Catches a wrong unit, as 300 ms in microseconds would read 300000, and also a total that
    // went down, since the unsigned difference would wrap to a huge number.
    EXPECT_LT(used, 30000u);
}

TEST(Process, MissingProgramIsAnErrorNotAChild)
{
    psxtest::TempDir t;
    // A marker that no successful spawn would store; finding it unchanged shows that a failed one
    // leaves the id alone.
    long pid = -5;
    std::string err;
    EXPECT_EQ(psx_process_spawn(t.str("no-such-program"), {}, &pid, &err), 0);
    EXPECT_EQ(pid, -5);
    EXPECT_NE(err.find("no-such-program"), std::string::npos) << err;
    EXPECT_EQ(psx_process_spawn("", {}, &pid, &err), 0);
}

TEST(Process, RelaunchStartsThisProgramAgain)
{
    // this test program, listing its tests into a file, is proof enough
    psxtest::TempDir t;
    std::string err;
    const std::string out = "--gtest_output=json:" + t.str("list.json");
    // The relaunched copy only lists tests, and the filter matches none, so it runs nothing and
    // cannot relaunch itself in turn.
    ASSERT_EQ(psx_process_relaunch({"--gtest_list_tests", "--gtest_filter=None.None", out}, &err), 1) << err;
    // Relaunch hands back no id to wait on, so the file is polled for up to 5 s.
    for (int i = 0; i < 500 && !std::filesystem::exists(t.path() / "list.json"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(t.path() / "list.json"));
}

namespace {

// Everything a watched child prints, then its exit code.
std::string run_child(const PsxChildSpec& spec, int* code)
{
    PsxChild child;
    std::string err, out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // string.
    EXPECT_EQ(psx_child_start(spec, &child, &err), 1) << err;
    char buf[256];
    long n;
    // Reads to the end before waiting: a child blocked on a full pipe would never exit. Both the
    // end (0) and an error (-1) stop the loop.
    while ((n = psx_child_read(&child, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    psx_child_close_output(&child);
    EXPECT_EQ(psx_child_wait(&child, code), 1);
    return out;
}

#ifndef _WIN32
// Field n (1-based) of /proc/<pid>/stat, after the command name.
long proc_stat_field(long pid, int n)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    const std::string all(std::istreambuf_iterator<char>(f), {});
    // The command name sits in parentheses and may itself hold spaces or a ')', so the last one
    // marks its end. A process that is gone has no file and gives -1.
    const size_t close = all.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips ") " to land on field 3, which is why the count below starts at 3; asking for field 5
    // reads three words.
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    for (int i = 3; i <= n && rest >> field; i++) {
    }
    return std::atol(field.c_str());
}
#endif

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // Unlike a count of newlines, this also returns a last line that has none; a '\r' before the
    // newline is dropped.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

} // namespace

TEST(Child, GetsExactlyTheGivenEnvironmentAndFolderAndOutputOnOnePipe)
{
    psxtest::TempDir t;
    // Set only in this process, so it would show up in the child's list if anything were passed
    // on.
    ASSERT_EQ(psx_env_set("KELVANITE_PARENT_ONLY", "x"), 1);
    PsxChildSpec spec;
    spec.argv = {ARGV_DUMP, "--child", "env"};
    spec.env = {"ONLY=this", "SECOND=two words"};
    int code = -1;
    const std::vector<std::string> env = lines_of(run_child(spec, &code));
    EXPECT_EQ(code, 0);
    // nothing of the test's own environment (PATH, HOME...) is passed on
#ifdef _WIN32
    // wine adds its own entries to every process it starts
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    std::vector<std::string> ours;
    for (const std::string& e : env)
        if (!wine || (e.rfind("WINE", 0) != 0 && e.rfind("SystemDrive=", 0) != 0 && e.rfind("SystemRoot=", 0) != 0))
            ours.push_back(e);
    EXPECT_EQ(ours, (std::vector<std::string>{"ONLY=this", "SECOND=two words"}));
#else
    EXPECT_EQ(env, (std::vector<std::string>{"ONLY=this", "SECOND=two words"}));
#endif

    spec.argv = {ARGV_DUMP, "--child", "cwd"};
    spec.env = {};
    spec.cwd = t.str();
    const std::vector<std::string> cwd = lines_of(run_child(spec, &code));
    ASSERT_EQ(cwd.size(), 1u);
    // The child may print the folder with links resolved or spelled otherwise, so the files are
    // compared and not the text.
    EXPECT_TRUE(std::filesystem::equivalent(cwd[0], t.path())) << cwd[0];

    // standard error arrives on the same pipe, in the order written
    spec.argv = {ARGV_DUMP, "--child", "cwd", "err", "to stderr", "exit", "4"};
    const std::vector<std::string> both = lines_of(run_child(spec, &code));
    // The working folder is still set from above, so the first line is the folder and the second
    // the error text.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1], "to stderr");
    EXPECT_EQ(code, 4);
    ASSERT_EQ(psx_env_set("KELVANITE_PARENT_ONLY", ""), 1);

#ifndef _WIN32
    // The child's environment is still empty here, so the lookup cannot depend on a PATH entry
    // given to the child.
    spec.argv = {"pwd"}; // a bare name is looked up on PATH
    EXPECT_EQ(run_child(spec, &code), std::filesystem::canonical(t.path()).string() + "\n");
#endif
}

TEST(Child, ArgumentsWithShellCharactersRunNothing)
{
    psxtest::TempDir t;
    PsxChildSpec spec;
    const std::string evil = "$(touch " + t.str("pwned") + "); touch " + t.str("pwned2");
    // and what cmd.exe would act on
    const std::string cmd_evil = "x & type nul > " + t.str("pwned3") + " | %PATH% ^";
    // Without --child the helper goes back to recording its arguments, with 3 as its exit code.
    spec.argv = {ARGV_DUMP, t.str("args"), "3", evil, "a b", "`id`", cmd_evil, "end\\\" \"quoted"};
    int code = -1;
    run_child(spec, &code);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(read_args(t.path() / "args"),
              (std::vector<std::string>{evil, "a b", "`id`", cmd_evil, "end\\\" \"quoted"}));
    EXPECT_FALSE(std::filesystem::exists(t.path() / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(t.path() / "pwned2"));
    EXPECT_FALSE(std::filesystem::exists(t.path() / "pwned3"));
}

TEST(Child, KillEndsItWithTheKillCodeAndItsOutput)
{
    PsxChildSpec spec;
    spec.argv = {ARGV_DUMP, "--child", "sleep", "30000"};
    spec.env = psx_environment_copy();
    PsxChild child;
    std::string err;
    ASSERT_EQ(psx_child_start(spec, &child, &err), 1) << err;
    psx_child_kill(child.pid);
    char buf[16];
    // The pipe's end arrives with nothing read, because the sleeper prints nothing and its death
    // closes the writing side.
    EXPECT_EQ(psx_child_read(&child, buf, sizeof buf), 0);
    int code = 0;
    ASSERT_EQ(psx_child_wait(&child, &code), 1);
    EXPECT_EQ(code, 128 + 9);
    // Waiting resets the id to -1, which is why the second wait returns 0 and leaves nothing to
    // wait for.
    EXPECT_EQ(child.pid, -1);
    EXPECT_EQ(psx_child_wait(&child, &code), 0) << "an id is waited for once";
    psx_child_close_output(&child);
    EXPECT_EQ(child.out, -1);
    // After closing, a read is an error (-1), distinct from the end of output (0).
    EXPECT_EQ(psx_child_read(&child, buf, sizeof buf), -1);
}

#ifndef _WIN32
TEST(Child, RunsInItsOwnGroupAtLowerPriorityAndTheGroupCanBeKilled)
{
    PsxChildSpec spec;
    spec.argv = {"sleep", "30"};
    spec.env = psx_environment_copy();
    PsxChild child;
    std::string err;
    ASSERT_EQ(psx_child_start(spec, &child, &err), 1) << err;
    // A group id equal to its own process id means the child leads a new group, apart from the
    // tests' group.
    EXPECT_EQ(proc_stat_field(child.pid, 5), child.pid); // process group
    EXPECT_GE(proc_stat_field(child.pid, 19), proc_stat_field(psx_process_id(), 19) + 1); // nice
    psx_child_kill(child.pid);
    char buf[16];
    EXPECT_EQ(psx_child_read(&child, buf, sizeof buf), 0);
    int code = 0;
    ASSERT_EQ(psx_child_wait(&child, &code), 1);
    EXPECT_EQ(code, 128 + 9);
}

TEST(Child, DiesWithTheThreadThatStartedIt)
{
    // Declared outside the thread, so the id and the pipe outlive the thread that started the
    // child.
    PsxChild child;
    std::thread([&] {
        PsxChildSpec spec;
        spec.argv = {"sleep", "30"};
        spec.env = psx_environment_copy();
        std::string err;
        EXPECT_EQ(psx_child_start(spec, &child, &err), 1) << err;
    }).join();
    int code = 0;
    // Nothing here kills the child: sleep left alone would end with 0 after 30 s, so 137 shows
    // that the thread's end did it.
    ASSERT_EQ(psx_child_wait(&child, &code), 1);
    EXPECT_EQ(code, 128 + 9);
    psx_child_close_output(&child);
}
#endif

TEST(Child, StartFailuresAreReported)
{
    psxtest::TempDir t;
    PsxChild child;
    std::string err;
    PsxChildSpec spec;
    spec.argv = {t.str("no-such-program")};
    EXPECT_EQ(psx_child_start(spec, &child, &err), 0);
#ifdef _WIN32
    EXPECT_NE(err.find("no-such-program"), std::string::npos) << err;
#else
    EXPECT_NE(err.find("No such file"), std::string::npos) << err;
#endif
    // A name without a separator takes the PATH search, which has its own message.
    spec.argv = {"no-such-program-on-path-either"};
    // Emptied before the next attempt, so text left from the previous failure cannot satisfy the
    // check.
    err.clear();
    EXPECT_EQ(psx_child_start(spec, &child, &err), 0);
    EXPECT_NE(err.find("not found on PATH"), std::string::npos) << err;
    spec.argv = {ARGV_DUMP, "--child"};
    // The program exists this time; only the folder is missing, and that alone must make the start
    // fail.
    spec.cwd = t.str("missing-folder");
    err.clear();
    EXPECT_EQ(psx_child_start(spec, &child, &err), 0);
    EXPECT_FALSE(err.empty());
    spec.argv = {};
    EXPECT_EQ(psx_child_start(spec, &child, &err), 0);
    // After all four failed starts the child still has no id and no pipe, so there is nothing to
    // wait for or close.
    EXPECT_EQ(child.pid, -1);
    EXPECT_EQ(child.out, -1);
}

TEST(Child, EnvironmentListSetReplacesEveryEntryOfTheName)
{
    // Both A entries go and one new entry is added at the end; AB stays, since the whole name up
    // to '=' has to match and not just its start.
    std::vector<std::string> env = {"A=1", "AB=2", "A=3"};
    psx_env_list_set(env, "A", "x");
    EXPECT_EQ(env, (std::vector<std::string>{"AB=2", "A=x"}));
    env = {"Temp=old", "PATH=p"};
    psx_env_list_set(env, "TEMP", "new");
#ifdef _WIN32
    // one name whatever its case: a second entry would be ignored by the child
    EXPECT_EQ(env, (std::vector<std::string>{"PATH=p", "TEMP=new"}));
#else
    // Names differ by case here, so Temp and TEMP are two variables and the old one stays.
    EXPECT_EQ(env, (std::vector<std::string>{"Temp=old", "PATH=p", "TEMP=new"}));
#endif
}
