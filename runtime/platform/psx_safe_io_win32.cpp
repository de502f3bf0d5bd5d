// Win32 side of the crash-safe calls. The vectored exception handler runs on
// the faulting thread, which may hold the heap's or the C runtime's locks:
// nothing here allocates or goes through the C runtime. A "descriptor" is
// the file's handle, which Windows keeps within 32 bits.
#include "platform/psx_safe_io.h"

#include <windows.h>

namespace {

constexpr int kWideCap = 1024;

bool widen(const char* utf8, wchar_t (&out)[kWideCap])
{
    return utf8 && *utf8 && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out, kWideCap) > 0;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }

} // namespace

extern "C" {

int psx_safe_create(const char* name)
{
    wchar_t wide[kWideCap];
    if (!widen(name, wide))
        return -1;
    // no write sharing while it is ours: the stale-temporary cleaners open
    // with no sharing at all and so leave it alone; deleting is shared so
    // that it can be moved while still held
    HANDLE h = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    const intptr_t value = reinterpret_cast<intptr_t>(h);
    if (value != static_cast<int>(value)) { // never seen; kept from being mistaken for another
        CloseHandle(h);
        return -1;
    }
    return static_cast<int>(value);
}

int psx_safe_write(int fd, const void* data, size_t size)
{
    if (fd == -1)
        return 0;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : DWORD(size);
        DWORD n = 0;
        if (!WriteFile(handle_of(fd), p, chunk, &n, nullptr) || n == 0)
            return 0;
        p += n;
        size -= n;
    }
    return 1;
}

int psx_safe_commit(int fd, const char* temporary, const char* target, int durable)
{
    wchar_t from[kWideCap], to[kWideCap];
    int ok = fd != -1 && widen(temporary, from) && widen(target, to);
    if (ok && durable && !FlushFileBuffers(handle_of(fd)))
        ok = 0;
    // moved while still held, so no cleaner takes it first
    if (ok && !MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0)))
        ok = 0;
    if (fd != -1 && !CloseHandle(handle_of(fd)))
        ok = 0;
    if (!ok && widen(temporary, from))
        DeleteFileW(from);
    return ok;
}

void psx_safe_discard(int fd, const char* temporary)
{
    if (fd != -1)
        CloseHandle(handle_of(fd));
    wchar_t wide[kWideCap];
    if (widen(temporary, wide))
        DeleteFileW(wide);
}

size_t psx_safe_read_memory(uint64_t address, void* dst, size_t size)
{
    // page by page, so a copy that runs into an unreadable page keeps what
    // came before it; ReadProcessMemory on this process never faults
    size_t done = 0;
    while (done < size) {
        const uint64_t at = address + done;
        const size_t page_left = size_t(4096 - (at & 4095));
        const size_t want = size - done < page_left ? size - done : page_left;
        SIZE_T n = 0;
        if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(at), static_cast<char*>(dst) + done,
                               want, &n) ||
            n == 0)
            break;
        done += n;
        if (n < want)
            break;
    }
    return done;
}

long psx_safe_process_id(void) { return static_cast<long>(GetCurrentProcessId()); }

unsigned long psx_safe_thread_id(void) { return GetCurrentThreadId(); }

int64_t psx_safe_wall_seconds(void)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; // 100 ns since 1601
    return int64_t(ticks / 10000000ull) - 11644473600ll;
}

void psx_safe_sleep_ms(uint32_t ms) { Sleep(ms); }

} // extern "C"
