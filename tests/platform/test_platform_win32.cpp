// The Win32 side of the platform layer: executable paths, the clock,
// atomic replacement under concurrent saves and readers, and thread
// properties.
#include "platform/psx_clock.h"
#include "platform/psx_files.h"
#include "platform/psx_paths.h"
#include "platform/psx_thread.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

size_t entries(const fs::path& dir)
{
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
    EXPECT_GE((b - a) * 1000ull / f, 2u) << "about 3 ms in counter ticks";
    EXPECT_GE(tb - ta, 2500000u);
    psx_host_sleep_micros(0);
    psx_host_sleep_ms(0);
}

TEST(AtomicWrite, ReplacesWholeAndRefusesAFolderTarget)
{
    psxtest::TempDir t;
    const fs::path target = t / "card1.mcd";
    std::string err;
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("first version"), &err)) << err;
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("2nd"), &err)) << err;
    EXPECT_EQ(slurp(target), "2nd");
    fs::create_directories(t / "dir" / "inner");
    EXPECT_FALSE(psx::atomic_write_file(t / "dir", std::string("x"), &err));
    EXPECT_EQ(err, "atomic replace failed");
    EXPECT_TRUE(fs::is_directory(t / "dir" / "inner"));
    EXPECT_FALSE(psx::atomic_write_file(t / "no" / "card.mcd", std::string("x"), &err));
    EXPECT_EQ(err, "temporary write failed");
    EXPECT_FALSE(psx::atomic_write_file(fs::path(), std::string("x"), &err));
    EXPECT_EQ(err, "destination has no filename");
    EXPECT_EQ(entries(t.path()), 2u) << "card1.mcd and dir only";
}

// Threads saving one file each use their own temporary while a reader keeps
// opening it: every save succeeds and the reader sees only whole versions.
TEST(AtomicWrite, ConcurrentSavesAndAReaderNeverCollide)
{
    psxtest::TempDir t;
    const fs::path target = t / "settings.toml";
    const int kWriters = 4, kSaves = 40;
    std::vector<std::string> versions;
    for (int w = 0; w < kWriters; ++w)
        versions.push_back(std::string(48 * 1024 + w, char('a' + w)));
    ASSERT_TRUE(psx::atomic_write_file(target, versions[0]));
    std::atomic<int> failed{0}, torn{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const std::string now = slurp(target);
            if (!now.empty() && std::find(versions.begin(), versions.end(), now) == versions.end())
                torn++;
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
    for (const char* name : {"card1.mcd.4242.tmp", "card1.mcd.4242.17.tmp"})
        std::ofstream(t / name) << "half";
    const char* kept[] = {"card1.mcd.notes.tmp", "card1.mcd.12.3.4.tmp", "card2.mcd.4242.1.tmp",
                          "card1.mcd.4242.tmp.old", "card1.mcd..tmp", "card1.mcd.4242"};
    for (const char* name : kept)
        std::ofstream(t / name) << "other";
    const fs::path held = t / "card1.mcd.7.8.tmp";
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
    CloseHandle(h);
}

TEST(AtomicWrite, NamedTemporaryAndExclusiveCreate)
{
    psxtest::TempDir t;
    fs::create_directories(t / "target" / "inner");
    const fs::path tmp = t / "sel-1.tmp";
    EXPECT_EQ(psx::replace_file_via(t / "target", tmp, "abc", 3), psx::ReplaceResult::replace_failed);
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_EQ(psx::replace_file_via(t / "no" / "target", t / "no" / "x.tmp", "abc", 3),
              psx::ReplaceResult::temporary_failed);
    EXPECT_EQ(psx::replace_file_via(t / "ok", tmp, "abc", 3), psx::ReplaceResult::done);
    EXPECT_EQ(slurp(t / "ok"), "abc");
    std::string err;
    EXPECT_FALSE(psx::create_file_exclusive(t / "ok", "x", 1, &err));
    EXPECT_EQ(err, "already exists");
    EXPECT_EQ(slurp(t / "ok"), "abc");
    EXPECT_FALSE(psx::create_file_exclusive(t / "no" / "folder", "x", 1, &err));
    EXPECT_EQ(err, "cannot create");
}

TEST(Thread, NameAndLowerPriorityApplyToTheCallingThreadOnly)
{
    const int main_priority = psx_thread_priority();
    int before = 0, after = 0, lowered = 0, named = 0;
    std::thread t([&] {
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
