// A folder on a read-only or a full disk, for tests of what a save reports.
// Where this process may mount file systems (Linux, root with the
// capability, as a developer's machine often allows), each case runs in a
// forked child inside a private mount namespace on a real tmpfs: mounted
// read-only, or filled up to `room` free bytes. Elsewhere (CI containers
// without the capability, Windows) the platform layer's fault injection
// stands in with the same OS error at the same step. Either way nothing is
// left mounted or written outside the folder.
#pragma once
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/psx_files.h"

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace psxtest {

enum class DiskFault { read_only, full };

// The operating system's error for the fault, and its text as the
// platform layer reports it.
inline int disk_fault_error(DiskFault f)
{
#ifdef _WIN32
    return f == DiskFault::read_only ? ERROR_WRITE_PROTECT : ERROR_DISK_FULL;
#else
    return f == DiskFault::read_only ? EROFS : ENOSPC;
#endif
}
inline std::string disk_fault_text(DiskFault f) { return psx::os_error_text(disk_fault_error(f)); }

#ifdef __linux__
namespace detail {

inline bool private_tmpfs(const std::filesystem::path& dir)
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") == 0;
}

// Whether a forked child can mount a private tmpfs here (asked once).
inline bool can_mount(const std::filesystem::path& scratch)
{
    static int answer = -1;
    if (answer < 0) {
        const pid_t pid = fork();
        if (pid == 0) _exit(private_tmpfs(scratch) ? 0 : 1);
        int status = 0;
        answer = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return answer == 1;
}

// Fills the tmpfs at dir until `room` bytes (rounded down to pages) are free.
inline void fill(const std::filesystem::path& dir, uint64_t room)
{
    struct statvfs st{};
    if (statvfs(dir.c_str(), &st) != 0) return;
    const uint64_t free_bytes = uint64_t(st.f_bavail) * st.f_frsize;
    if (free_bytes <= room) return;
    std::ofstream f(dir / ".filler", std::ios::binary);
    const std::vector<char> block(4096, 0);
    for (uint64_t left = (free_bytes - room) / 4096; left > 0 && f; left--) f.write(block.data(), 4096);
}

} // namespace detail
#endif

// Runs prepare() on a healthy disk in `dir` (an existing, empty folder),
// then body() with the disk read-only or full. A full disk keeps `room`
// bytes free; where the fault is injected, `files_that_fit` files are
// written whole before the disk is full. `real` (may be null) learns
// whether a real tmpfs was used.
inline void on_faulty_disk(DiskFault fault, const std::filesystem::path& dir, const std::function<void()>& prepare,
                           const std::function<void()>& body, uint64_t room = 0, int files_that_fit = 0,
                           bool* real = nullptr)
{
#ifdef __linux__
    const bool mounted = detail::can_mount(dir);
    if (real) *real = mounted;
    if (mounted) {
        // a plain fork, not a death test: the body may capture stderr itself
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (!detail::private_tmpfs(dir)) _exit(3);
            prepare();
            if (fault == DiskFault::read_only)
                mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr);
            else
                detail::fill(dir, room);
            body();
            fflush(nullptr);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the case on a " << (fault == DiskFault::read_only ? "read-only" : "full")
            << " tmpfs failed (its failures are printed above)";
        return;
    }
#else
    if (real) *real = false;
#endif
    (void)room;
    prepare();
    // read-only: nothing can be created; full: files are created, their data does not fit
    psx::set_file_fault(fault == DiskFault::read_only ? psx::FileFaultStep::create : psx::FileFaultStep::write,
                        disk_fault_error(fault), fault == DiskFault::full ? files_that_fit : 0);
    body();
    psx::set_file_fault(psx::FileFaultStep::none, 0);
}

} // namespace psxtest
