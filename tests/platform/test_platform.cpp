/*
 * Checks the platform layer against the real system: where the program lives, whole-file
 * replacement, exclusive creation, the clock, and thread names and priorities. The file cases work
 * in a TempDir of their own, and several count its entries afterwards, because a leftover
 * temporary would show up as an extra one. Some expected messages end in the system's own error
 * text, so they depend on which step fails and with which error.
 */
#include "platform/psx_clock.h"
#include "platform/psx_files.h"
#include "platform/psx_paths.h"
#include "platform/psx_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so callers compare with text that is not
// empty.
std::string slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Owns a fresh folder for one case. The destructor also runs when an ASSERT leaves the test early,
// so nothing stays in /tmp.
struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/psx_platform_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

} // namespace

TEST(Paths, ExeDirIsTheFolderOfThisTestProgram)
{
    const std::string& dir = psx_exe_dir();
    ASSERT_FALSE(dir.empty());
    // Ties the case to the name of the built program: renaming the test binary breaks this check
    // and the one on psx_exe_path.
    EXPECT_TRUE(fs::exists(fs::path(dir) / "test_platform"));
    EXPECT_EQ(psx_exe_relative("psx_crash.txt"), dir + "/psx_crash.txt");
}

TEST(AtomicWrite, ReplacesWholeAndLeavesNoTemporary)
{
    TempDir t;
    fs::path target = t.path / "card1.mcd";
    std::string err;
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("first version"), &err)) << err;
    EXPECT_EQ(slurp(target), "first version");
    // The second text is shorter on purpose. Writing over the old bytes without truncating would
    // leave "2ndst version".
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("2nd"), &err)) << err;
    EXPECT_EQ(slurp(target), "2nd");
    // only the target remains in the folder
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(t.path)) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(AtomicWrite, MissingFolderIsAnError)
{
    TempDir t;
    std::string err;
    EXPECT_FALSE(psx::atomic_write_file(t.path / "no" / "such" / "file", std::string("x"), &err));
    EXPECT_FALSE(err.empty());
}

TEST(AtomicWrite, TargetThatIsAFolderIsRefusedAndTemporaryRemoved)
{
    TempDir t;
    fs::create_directory(t.path / "dir");
    // The inner folder makes the target non-empty, and its survival shows that the refused save
    // did not clear the target away.
    fs::create_directory(t.path / "dir" / "inner");
    std::string err;
    EXPECT_FALSE(psx::atomic_write_file(t.path / "dir", std::string("x"), &err));
    EXPECT_EQ(err, "atomic replace failed: Is a directory");
    EXPECT_TRUE(fs::is_directory(t.path / "dir" / "inner"));
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(t.path)) {
        (void)e;
        entries++;
    }
    // The one entry is the folder "dir" itself, so the temporary is gone.
    EXPECT_EQ(entries, 1u);
}

TEST(Paths, ExePathIsThisTestProgram)
{
    EXPECT_EQ(fs::path(psx_exe_path()).filename(), "test_platform");
    EXPECT_EQ(fs::path(psx_exe_path()).parent_path().string(), psx_exe_dir());
}

TEST(AtomicWrite, DestinationWithoutFileNameIsRefusedAndCreatesNothing)
{
    TempDir t;
    // Both paths have an empty filename(): the first is empty, the second ends in a slash.
    for (const fs::path& dest : {fs::path(), t.path / "sub/"}) {
        std::string err;
        EXPECT_FALSE(psx::atomic_write_file(dest, std::string("x"), &err)) << dest;
        EXPECT_EQ(err, "destination has no filename") << dest;
    }
    EXPECT_TRUE(fs::is_empty(t.path));
}

TEST(AtomicWrite, TemporaryFailureIsReportedAndCreatesNothing)
{
    TempDir t;
    std::string err;
    EXPECT_FALSE(psx::atomic_write_file(t.path / "no" / "card.mcd", std::string("x"), &err));
    // The parent folder is missing, so the save already fails at the temporary, before any replace
    // is tried. The message differs from the "atomic replace failed" one for that reason.
    EXPECT_EQ(err, "temporary write failed: No such file or directory");
    EXPECT_TRUE(fs::is_empty(t.path));
}

// Each save has a temporary of its own: something in the place of another
// one (here a folder where a single per-process name used to go) is
// neither in the way nor removed.
TEST(AtomicWrite, TemporariesAreCreatedFreshForEachSave)
{
    TempDir t;
    const fs::path target = t.path / "card.mcd";
    const fs::path squatter = t.path / ("card.mcd." + std::to_string(getpid()) + ".tmp");
    fs::create_directory(squatter);
    std::string err;
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("x"), &err)) << err;
    EXPECT_EQ(slurp(target), "x");
    EXPECT_TRUE(fs::is_directory(squatter));
}

// Threads saving one file each use their own temporary: every save
// succeeds and a reader only ever sees one whole version.
TEST(AtomicWrite, ConcurrentSavesOfOneFileNeverCollide)
{
    TempDir t;
    const fs::path target = t.path / "settings.toml";
    const int kWriters = 4, kSaves = 100;
    std::vector<std::string> versions;
    // Each version has its own letter and length, from 49152 bytes of 'a' to 49155 of 'd', so a
    // cut or mixed read equals none of them.
    for (int w = 0; w < kWriters; ++w)
        versions.push_back(std::string(48 * 1024 + w, char('a' + w)));
    // The file must exist before the reader starts, since a missing file reads as empty and would
    // count as torn.
    ASSERT_TRUE(psx::atomic_write_file(target, versions[0]));

    std::atomic<int> failed{0}, torn{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const std::string now = slurp(target);
            if (std::find(versions.begin(), versions.end(), now) == versions.end())
                torn++;
        }
    });
    std::vector<std::thread> writers;
    // w is captured by value because the loop changes it while the threads run; the rest is shared
    // by reference and outlives them, as they are joined below.
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kSaves; ++i) {
                std::string err;
                if (!psx::atomic_write_file(target, versions[w], &err))
                    failed++;
            }
        });
    for (auto& th : writers)
        th.join();
    // Set only after the writers are joined, so the reader keeps checking through every save.
    done = true;
    reader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(torn, 0);
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(t.path)) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 1u) << "temporaries left behind";
}

// A save that was killed leaves its temporary; the next save of the same
// file removes it and leaves everything else alone.
TEST(AtomicWrite, NextSaveRemovesTemporariesOfKilledSaves)
{
    TempDir t;
    const fs::path target = t.path / "card1.mcd";
    // Names a killed save can leave: the target's name, one or two fields of digits, then ".tmp".
    const char* stale[] = {"card1.mcd.4242.tmp", "card1.mcd.4242.17.tmp"};
    // Each name misses that pattern in one way: a field that is not a number, three fields,
    // another target, text after ".tmp", an empty field, and no ".tmp" at all.
    const char* kept[] = {"card1.mcd.notes.tmp", "card1.mcd.12.3.4.tmp", "card2.mcd.4242.1.tmp",
                          "card1.mcd.4242.tmp.old", "card1.mcd..tmp", "card1.mcd.4242"};
    for (const char* name : stale)
        std::ofstream(t.path / name) << "half";
    for (const char* name : kept)
        std::ofstream(t.path / name) << "other";
    std::string err;
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("card"), &err)) << err;
    EXPECT_EQ(slurp(target), "card");
    for (const char* name : stale)
        EXPECT_FALSE(fs::exists(t.path / name)) << name;
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(t.path / name)) << name;
}

TEST(AtomicWrite, ReplaceThroughNamedTemporaryRemovesItOnFailure)
{
    TempDir t;
    fs::create_directories(t.path / "target" / "inner");
    const fs::path tmp = t.path / "sel-1.tmp";
    // The caller picks the temporary's name here. The target is a folder with content, so the
    // temporary gets written and the replace then fails.
    EXPECT_EQ(psx::replace_file_via(t.path / "target", tmp, "abc", 3), psx::ReplaceResult::replace_failed);
    EXPECT_FALSE(fs::exists(tmp));
    // Here the temporary's own folder is missing, so the failure comes one step earlier and has
    // its own result value.
    EXPECT_EQ(psx::replace_file_via(t.path / "no" / "target", t.path / "no" / "x.tmp", "abc", 3),
              psx::ReplaceResult::temporary_failed);
    EXPECT_EQ(psx::replace_file_via(t.path / "ok", tmp, "abc", 3), psx::ReplaceResult::done);
    EXPECT_EQ(slurp(t.path / "ok"), "abc");
    EXPECT_FALSE(fs::exists(tmp));
}

TEST(ExclusiveCreate, WritesOnlyWhereNothingExists)
{
    TempDir t;
    const fs::path target = t.path / "card1.mcd";
    std::string err;
    ASSERT_TRUE(psx::create_file_exclusive(target, "fresh", 5, &err)) << err;
    EXPECT_EQ(slurp(target), "fresh");
    EXPECT_FALSE(psx::create_file_exclusive(target, "other", 5, &err));
    EXPECT_EQ(err, "already exists");
    EXPECT_EQ(slurp(target), "fresh");

    const fs::path link = t.path / "card2.mcd";
    fs::create_symlink(t.path / "nowhere", link); // dangling: still something there
    EXPECT_FALSE(psx::create_file_exclusive(link, "x", 1, &err));
    // Creation must not follow the link, or the file would appear at the place the link points to.
    EXPECT_FALSE(fs::exists(t.path / "nowhere"));
    EXPECT_FALSE(psx::create_file_exclusive(t.path / "no" / "folder", "x", 1, &err));
    EXPECT_EQ(err, "cannot create: No such file or directory");
}

TEST(Clock, CounterIsMonotonicAndInNanoseconds)
{
    EXPECT_EQ(psx_perf_frequency(), 1000000000u);
    uint64_t a = psx_perf_counter();
    usleep(2000);
    uint64_t b = psx_perf_counter();
    // 2000 microseconds are 2000000 ns. There is no upper bound, because a sleep may last longer
    // than asked.
    EXPECT_GE(b - a, 2000000u);
}

TEST(Thread, NameAndLowerPriorityApplyToTheCallingThreadOnly)
{
    // Read before the worker starts, to compare with the value after it has lowered its own
    // priority.
    const int main_priority = psx_thread_priority();
    int worker_before = 0, worker_after = 0, lowered = 0, named = 0;
    char name[32] = {};
    std::thread t([&] {
        named = psx_thread_set_name("psx-fmv-hd-with-a-long-tail");
        pthread_getname_np(pthread_self(), name, sizeof name);
        worker_before = psx_thread_priority();
        lowered = psx_thread_lower_priority();
        worker_after = psx_thread_priority();
    });
    t.join();
    EXPECT_EQ(named, 1);
    // Linux keeps at most 15 characters of a thread name plus the NUL, so the 27-character name is
    // expected to be cut to its first 15.
    EXPECT_STREQ(name, "psx-fmv-hd-with");
    EXPECT_EQ(lowered, 1);
    // 19 is the highest nice value on Linux, so a worker already there has no room to go lower and
    // the comparison is skipped.
    if (worker_before < 19) EXPECT_GT(worker_after, worker_before) << "a higher nice value is a lower priority";
    EXPECT_EQ(psx_thread_priority(), main_priority) << "the calling thread keeps its priority";
    EXPECT_EQ(psx_thread_set_name(nullptr), 0);
}
