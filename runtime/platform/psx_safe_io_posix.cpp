// POSIX side of the signal-safe calls: every call used here is on the
// async-signal-safe list (process_vm_readv, flock and gettid are plain
// system calls).
#include "platform/psx_safe_io.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

extern "C" {

int psx_safe_create(const char* name)
{
    if (!name || !*name)
        return -1;
    for (int attempt = 0; attempt < 4; attempt++) {
        int fd;
        do {
            fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return -1;
        // Held locked until the rename, as the atomic file writer does: an
        // unlocked temporary is one a killed writer left, and cleaners
        // remove it. One may have taken ours before the lock; then again.
        struct stat st;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

int psx_safe_write(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (n == 0)
            return 0;
        p += n;
        size -= size_t(n);
    }
    return 1;
}

int psx_safe_commit(int fd, const char* temporary, const char* target, int durable)
{
    int ok = fd >= 0;
    if (ok && durable && ::fsync(fd) != 0)
        ok = 0;
    if (fd >= 0 && ::close(fd) != 0)
        ok = 0;
    if (ok && ::rename(temporary, target) != 0)
        ok = 0;
    if (!ok)
        ::unlink(temporary);
    return ok;
}

void psx_safe_discard(int fd, const char* temporary)
{
    if (fd >= 0)
        ::close(fd);
    ::unlink(temporary);
}

size_t psx_safe_read_memory(uint64_t address, void* dst, size_t size)
{
    // page by page, so a copy that runs into an unmapped page keeps what
    // came before it
    size_t done = 0;
    while (done < size) {
        const uint64_t at = address + done;
        const size_t page_left = size_t(4096 - (at & 4095));
        const size_t want = size - done < page_left ? size - done : page_left;
        iovec local{static_cast<char*>(dst) + done, want};
        iovec remote{reinterpret_cast<void*>(at), want};
        const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
        if (n <= 0)
            break;
        done += size_t(n);
        if (size_t(n) < want)
            break;
    }
    return done;
}

long psx_safe_process_id(void) { return static_cast<long>(::getpid()); }

unsigned long psx_safe_thread_id(void) { return static_cast<unsigned long>(::syscall(SYS_gettid)); }

int64_t psx_safe_wall_seconds(void)
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

void psx_safe_sleep_ms(uint32_t ms)
{
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // extern "C"
