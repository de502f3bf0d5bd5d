// The Win32 side of the platform layer: executable paths, the clock,
// atomic replacement under concurrent saves and readers, thread properties,
// watched children's job objects and priority, and read handles that hold
// their file in place.
#include "platform/psx_clock.h"
#include "platform/psx_dirs.h"
#include "platform/psx_files.h"
#include "platform/psx_paths.h"
#include "platform/psx_process.h"
#include "platform/psx_thread.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One read of the whole file, so a reader holds it open only briefly.
std::string slurp(const fs::path& p)
{
    // Opening at the end makes tellg give the size, so the buffer is allocated once before seeking
    // back.
    std::ifstream f(p, std::ios::binary | std::ios::ate);
    // A file that cannot be opened reads as empty, which the concurrent reader below takes as
    // "nothing seen" and not as a torn version.
    if (!f)
        return {};
    std::string s(size_t(f.tellg()), '\0');
    f.seekg(0);
    f.read(s.data(), std::streamsize(s.size()));
    // Keeps only the bytes really read, so a short read leaves no zero padding at the end.
    s.resize(size_t(f.gcount()));
    return s;
}

size_t entries(const fs::path& dir)
{
    // Counts direct entries only; what lies inside a subfolder is not included.
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

} // namespace

TEST(Paths, ExePathAndFolderUseWindowsSeparators)
{
    const std::string& path = psx_exe_path();
    const std::string& dir = psx_exe_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(fs::path(path).filename(), "test_platform.exe");
    EXPECT_EQ(path.substr(0, dir.size()), dir);
    EXPECT_TRUE(fs::exists(fs::path(dir) / "test_platform.exe"));
    // The folder carries no trailing separator, so exactly one backslash joins it to the name.
    EXPECT_EQ(psx_exe_relative("psx_crash.txt"), dir + "\\psx_crash.txt");
}

TEST(Clock, CounterIsMonotonicAndSleepsLastAtLeastTheirTime)
{
    const uint64_t f = psx_perf_frequency();
    ASSERT_GT(f, 0u);
    const uint64_t a = psx_perf_counter();
    const uint64_t ta = psx_host_time_ns();
    psx_host_sleep_ms(3);
    const uint64_t b = psx_perf_counter();
    const uint64_t tb = psx_host_time_ns();
    // The division truncates: at 10,000,000 ticks a second, 29,990 ticks give 2, so the bound is 2
    // and not 3.
    EXPECT_GE((b - a) * 1000ull / f, 2u) << "about 3 ms in counter ticks";
    // 2,500,000 ns is 2.5 ms, half a millisecond under the sleep asked for.
    EXPECT_GE(tb - ta, 2500000u);
    // Zero is a valid duration for both sleeps; the calls only have to return.
    psx_host_sleep_micros(0);
    psx_host_sleep_ms(0);
}

TEST(AtomicWrite, ReplacesWholeAndRefusesAFolderTarget)
{
    psxtest::TempDir t;
    const fs::path target = t / "card1.mcd";
    std::string err;
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("first version"), &err)) << err;
    // The second text is shorter on purpose: writing over the first in place would leave "2ndst
    // version".
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("2nd"), &err)) << err;
    EXPECT_EQ(slurp(target), "2nd");
    // The target is a folder with something in it, so the temporary can be written beside it and
    // only the final replace fails.
    fs::create_directories(t / "dir" / "inner");
    EXPECT_FALSE(psx::atomic_write_file(t / "dir", std::string("x"), &err));
    EXPECT_EQ(err.rfind("atomic replace failed: ", 0), 0u) << err; // and Windows' reason
    EXPECT_NE(err.find(" (code "), std::string::npos) << err;
    EXPECT_TRUE(fs::is_directory(t / "dir" / "inner"));
    // With the parent folder missing, the temporary itself cannot be created, so the message names
    // the earlier step.
    EXPECT_FALSE(psx::atomic_write_file(t / "no" / "card.mcd", std::string("x"), &err));
    EXPECT_EQ(err.rfind("temporary write failed: ", 0), 0u) << err;
    EXPECT_FALSE(psx::atomic_write_file(fs::path(), std::string("x"), &err));
    EXPECT_EQ(err, "destination has no filename");
    // The failed replace of dir must also have removed its temporary, or there would be a third
    // entry.
    EXPECT_EQ(entries(t.path()), 2u) << "card1.mcd and dir only";
}

// Threads saving one file each use their own temporary while a reader keeps
// opening it: every save succeeds and the reader sees only whole versions.
// The reader rests a few milliseconds between reads, as a program watching
// the file does (a rest below a millisecond is no rest under wine): reading
// without pause it held the file nearly all the time, and on a loaded machine
// a save then waited out its whole retry time.
TEST(AtomicWrite, ConcurrentSavesAndAReaderNeverCollide)
{
    psxtest::TempDir t;
    const fs::path target = t / "settings.toml";
    const int kWriters = 4, kSaves = 40;
    std::vector<std::string> versions;
    // Each version has its own letter and its own length, 49152 to 49155 bytes, so a cut-off file
    // or a mix of two versions equals none of them.
    for (int w = 0; w < kWriters; ++w)
        versions.push_back(std::string(48 * 1024 + w, char('a' + w)));
    // Written before the threads start, so the reader has a whole version to find from its first
    // pass.
    ASSERT_TRUE(psx::atomic_write_file(target, versions[0]));
    std::atomic<int> failed{0}, torn{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const std::string now = slurp(target);
            // An empty result means the file could not be opened at that moment and is not counted
            // as torn.
            if (!now.empty() && std::find(versions.begin(), versions.end(), now) == versions.end())
                torn++;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kSaves; ++i)
                if (!psx::atomic_write_file(target, versions[w]))
                    failed++;
        });
    for (auto& th : writers)
        th.join();
    // Set only after the writers are joined, so the reader keeps running through all 160 saves.
    done = true;
    reader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(entries(t.path()), 1u) << "temporaries left behind";
}

// A save that was killed leaves its temporary; the next save removes it,
// but never one a running save still holds open.
TEST(AtomicWrite, NextSaveRemovesOnlyTemporariesNobodyHolds)
{
    psxtest::TempDir t;
    const fs::path target = t / "card1.mcd";
    // Both leftover forms, with one number and with two, must be recognised. Each stream closes at
    // once, so nobody holds these files.
    for (const char* name : {"card1.mcd.4242.tmp", "card1.mcd.4242.17.tmp"})
        std::ofstream(t / name) << "half";
    // Near misses that must survive: a word in place of the number, three numbers, another
    // target's name, text after .tmp, an empty number, and no .tmp at all.
    const char* kept[] = {"card1.mcd.notes.tmp", "card1.mcd.12.3.4.tmp", "card2.mcd.4242.1.tmp",
                          "card1.mcd.4242.tmp.old", "card1.mcd..tmp", "card1.mcd.4242"};
    for (const char* name : kept)
        std::ofstream(t / name) << "other";
    const fs::path held = t / "card1.mcd.7.8.tmp";
    // The handle shares deletion, so a plain delete of the name would be let through. The file
    // survives only if the cleanup notices that someone has it open for writing.
    HANDLE h = CreateFileW(held.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string err;
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("card"), &err)) << err;
    EXPECT_EQ(slurp(target), "card");
    EXPECT_FALSE(fs::exists(t / "card1.mcd.4242.tmp"));
    EXPECT_FALSE(fs::exists(t / "card1.mcd.4242.17.tmp"));
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(t / name)) << name;
    EXPECT_TRUE(fs::exists(held)) << "a save in progress keeps its temporary";
    // Closed before t is destroyed, since an open handle can keep the folder from being removed.
    CloseHandle(h);
}

TEST(AtomicWrite, NamedTemporaryAndExclusiveCreate)
{
    psxtest::TempDir t;
    fs::create_directories(t / "target" / "inner");
    const fs::path tmp = t / "sel-1.tmp";
    // Here the caller names the temporary. The target is a folder that is not empty, so the
    // failure comes after tmp is written, and tmp must still be gone afterwards.
    EXPECT_EQ(psx::replace_file_via(t / "target", tmp, "abc", 3), psx::ReplaceResult::replace_failed);
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_EQ(psx::replace_file_via(t / "no" / "target", t / "no" / "x.tmp", "abc", 3),
              psx::ReplaceResult::temporary_failed);
    EXPECT_EQ(psx::replace_file_via(t / "ok", tmp, "abc", 3), psx::ReplaceResult::done);
    EXPECT_EQ(slurp(t / "ok"), "abc");
    std::string err;
    // The existing file must keep its content, which the read below confirms; "already exists" is
    // a message of its own, apart from other failures to create.
    EXPECT_FALSE(psx::create_file_exclusive(t / "ok", "x", 1, &err));
    EXPECT_EQ(err, "already exists");
    EXPECT_EQ(slurp(t / "ok"), "abc");
    EXPECT_FALSE(psx::create_file_exclusive(t / "no" / "folder", "x", 1, &err));
    EXPECT_EQ(err.rfind("cannot create: ", 0), 0u) << err;
}

TEST(Thread, NameAndLowerPriorityApplyToTheCallingThreadOnly)
{
    const int main_priority = psx_thread_priority();
    // Results are carried out in these variables and checked after join, because the priority
    // calls act on whichever thread makes them.
    int before = 0, after = 0, lowered = 0, named = 0;
    std::thread t([&] {
        // 27 characters, well past the 15 that Linux allows a thread name; the call must still
        // report success.
        named = psx_thread_set_name("psx-fmv-hd-with-a-long-tail");
        before = psx_thread_priority();
        lowered = psx_thread_lower_priority();
        after = psx_thread_priority();
    });
    t.join();
    EXPECT_EQ(named, 1);
    EXPECT_EQ(lowered, 1);
    EXPECT_GT(after, before) << "a higher value is a lower priority";
    EXPECT_EQ(psx_thread_priority(), main_priority);
    EXPECT_EQ(psx_thread_set_name(nullptr), 0);
}

namespace {

// The child's output up to n lines (or its end).
std::vector<std::string> read_lines(PsxChild* child, size_t n)
{
    std::vector<std::string> lines;
    std::string pending;
    char buf[256];
    long got;
    // A read may stop inside a line or bring several, so the unfinished part waits in pending:
    // "32\n45" and then "6\n" give "32" and "456". The count is checked only between reads, so
    // more than n lines can come back, and a last line without a newline is dropped.
    while (lines.size() < n && (got = psx_child_read(child, buf, sizeof buf)) > 0) {
        pending.append(buf, size_t(got));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            pending.erase(0, nl + 1);
        }
    }
    return lines;
}

// Whether the process with this id ends within ms (gone already counts).
bool ends_within(unsigned long pid, DWORD ms)
{
    // Waiting needs no more than the SYNCHRONIZE right. With ms at 0 the wait below is a mere poll
    // of whether the process still runs.
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h)
        return true;
    const bool ended = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

} // namespace

TEST(ChildWin32, RunsBelowNormalAndItsWholeJobIsKilled)
{
    PsxChildSpec spec;
    // The child prints its priority class, starts a sleeper and prints that one's id, then sleeps
    // for 30 s itself.
    spec.argv = {ARGV_DUMP, "--child", "priority", "spawn-sleeper", "sleep", "30000"};
    // The child gets only the entries listed in env, so this process's own must be copied in.
    spec.env = psx_environment_copy();
    PsxChild child;
    std::string err;
    ASSERT_EQ(psx_child_start(spec, &child, &err), 1) << err;
    // Stops after two lines; reading to the end would block for as long as the sleepers live.
    const std::vector<std::string> lines = read_lines(&child, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::stoul(lines[0]), (unsigned long)BELOW_NORMAL_PRIORITY_CLASS);
    const unsigned long grandchild = std::stoul(lines[1]);
    EXPECT_FALSE(ends_within(grandchild, 0)) << "the child's own child runs";

    // Only the child's id is passed, so the grandchild can end early only through the job they
    // share.
    psx_child_kill(child.pid);
    // the grandchild shares the pipe: its end comes only when both are gone
    char buf[16];
    EXPECT_EQ(psx_child_read(&child, buf, sizeof buf), 0);
    int code = 0;
    ASSERT_EQ(psx_child_wait(&child, &code), 1);
    // 137, the number a POSIX shell reports for a process ended by signal 9, so callers see one
    // kill code on both systems.
    EXPECT_EQ(code, 128 + 9);
    // The 10 s limit is well below the sleeper's 30 s, so it cannot pass by the sleeper simply
    // finishing.
    EXPECT_TRUE(ends_within(grandchild, 10000));
    psx_child_close_output(&child);

    // asked for normal priority, it keeps ours
    spec.argv = {ARGV_DUMP, "--child", "priority"};
    // Lowering is the default: the first start left this field alone and ran below normal.
    spec.lower_priority = false;
    ASSERT_EQ(psx_child_start(spec, &child, &err), 1) << err;
    const std::vector<std::string> normal = read_lines(&child, 1);
    ASSERT_EQ(normal.size(), 1u);
    // Compared with this process's class and not with a constant, since the tests may themselves
    // run at another priority.
    EXPECT_EQ(std::stoul(normal[0]), (unsigned long)GetPriorityClass(GetCurrentProcess()));
    psx_child_close_output(&child);
    ASSERT_EQ(psx_child_wait(&child, &code), 1);
}

TEST(ChildWin32, EnvironmentBlockIsSortedByNameIgnoringCase)
{
    PsxChildSpec spec;
    spec.argv = {ARGV_DUMP, "--child", "env"};
    // Given out of order. A plain byte sort would put ALPHA_2 before Alpha, because a capital L
    // sorts before a small one.
    spec.env = {"beta=2", "Alpha=1", "gamma=3", "ALPHA_2=x"};
    PsxChild child;
    std::string err;
    ASSERT_EQ(psx_child_start(spec, &child, &err), 1) << err;
    std::vector<std::string> ours;
    // 100 is more than the child prints, so this reads to the end of its output; entries the
    // system adds by itself are left out of the comparison.
    for (const std::string& e : read_lines(&child, 100))
        if (e.rfind("WINE", 0) != 0 && e.rfind("System", 0) != 0)
            ours.push_back(e);
    EXPECT_EQ(ours, (std::vector<std::string>{"Alpha=1", "ALPHA_2=x", "beta=2", "gamma=3"}));
    psx_child_close_output(&child);
    int code = -1;
    ASSERT_EQ(psx_child_wait(&child, &code), 1);
    EXPECT_EQ(code, 0);
}

// Run by the next test in a process of its own: starts a sleeping child,
// writes its id to the file KELVANITE_TEST_PID_FILE names and ends without
// waiting for it.
TEST(ChildWin32Helper, DISABLED_StartsASleeperAndEnds)
{
    // The variable is set only by the test below; the DISABLED_ prefix keeps this case out of
    // ordinary runs.
    const char* file = std::getenv("KELVANITE_TEST_PID_FILE");
    ASSERT_NE(file, nullptr);
    PsxChildSpec spec;
    spec.argv = {ARGV_DUMP, "--child", "sleep", "30000"};
    spec.env = psx_environment_copy();
    PsxChild child;
    std::string err;
    ASSERT_EQ(psx_child_start(spec, &child, &err), 1) << err;
    const std::string id = std::to_string(child.pid);
    ASSERT_TRUE(psx::atomic_write_file(file, id.data(), id.size()));
}

TEST(ChildWin32, DiesWhenTheProgramThatStartedItEnds)
{
    psxtest::TempDir t;
    const std::string pid_file = t.str("pid");
    // Must be set before the spawn, as the helper inherits the environment at its start.
    ASSERT_EQ(psx_env_set("KELVANITE_TEST_PID_FILE", pid_file.c_str()), 1);
    long helper = 0;
    std::string err;
    // Runs this same executable with only the helper case selected; without the first flag the
    // disabled case would be skipped and no id written.
    ASSERT_EQ(psx_process_spawn(psx_exe_path(),
                                {"--gtest_also_run_disabled_tests",
                                 "--gtest_filter=ChildWin32Helper.DISABLED_StartsASleeperAndEnds"},
                                &helper, &err),
              1)
        << err;
    int code = -1;
    // Once the helper has ended, the id file is complete and the system has closed every handle it
    // held, the job's included.
    ASSERT_EQ(psx_process_wait(helper, &code), 1);
    // Cleared before the exit code is asserted, so a failed helper does not leave the variable
    // behind for later tests.
    psx_env_set("KELVANITE_TEST_PID_FILE", "");
    ASSERT_EQ(code, 0);
    const std::string id = slurp(pid_file);
    // std::stoul throws on an empty string, so a missing id has to stop the test here.
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(ends_within(std::stoul(id), 10000)) << "the job closed with its owner";
}

TEST(FileHandleWin32, HeldOpenTheFileCannotBeReplacedOrRenamed)
{
    psxtest::TempDir t;
    const fs::path file = t / "module.dll";
    ASSERT_TRUE(psx::atomic_write_file(file, "MZ", 2));
    ASSERT_TRUE(psx::atomic_write_file(t / "other.dll", "XX", 2));
    const int fd = psx_file_open_read(file.string().c_str());
    ASSERT_GE(fd, 0);
    // Tries both ways of changing what the name refers to: moving another file over it, and moving
    // it away.
    EXPECT_FALSE(MoveFileExW((t / "other.dll").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExW(file.c_str(), (t / "renamed.dll").c_str(), 0));
    char resolved[1024];
    ASSERT_EQ(psx_file_handle_resolve(fd, resolved, sizeof resolved), 1);
    // Compares file identity and not spelling, so a short name or different letter case still
    // counts as equal.
    EXPECT_TRUE(fs::equivalent(resolved, file)) << resolved;
    EXPECT_EQ(std::string(resolved).rfind("\\\\?\\", 0), std::string::npos) << "no \\\\?\\ prefix";
    psx_file_handle_close(fd);
    // The same move that failed above now succeeds, which shows that the open handle was what
    // blocked it.
    EXPECT_TRUE(MoveFileExW((t / "other.dll").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(slurp(file), "XX");
}
