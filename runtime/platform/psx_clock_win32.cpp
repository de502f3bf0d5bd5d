// Monotonic clock on Win32: the performance counter, and sleeps on a
// high-resolution waitable timer where Windows has one (Sleep alone keeps
// to the scheduler's tick, often 15.6 ms).
#include "platform/psx_clock.h"

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

uint64_t frequency()
{
    static const uint64_t f = [] {
        LARGE_INTEGER v;
        return QueryPerformanceFrequency(&v) && v.QuadPart > 0 ? uint64_t(v.QuadPart) : 1ull;
    }();
    return f;
}

// Ticks to nanoseconds without overflowing for counters of any age.
uint64_t ticks_to_ns(uint64_t ticks)
{
    const uint64_t f = frequency();
    return ticks / f * 1000000000ull + ticks % f * 1000000000ull / f;
}

void sleep_ns(uint64_t ns)
{
    thread_local HANDLE timer = [] {
        HANDLE h = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
        return h ? h : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }();
    if (timer) {
        LARGE_INTEGER due;
        // relative, in 100 ns units; at least one unit
        due.QuadPart = -LONGLONG(ns / 100 ? ns / 100 : 1);
        if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
            WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0)
            return;
    }
    Sleep(DWORD((ns + 999999ull) / 1000000ull));
}

} // namespace

extern "C" uint64_t psx_perf_counter(void)
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return uint64_t(v.QuadPart);
}

extern "C" uint64_t psx_perf_frequency(void)
{
    return frequency();
}

extern "C" uint64_t psx_host_time_ns(void)
{
    return ticks_to_ns(psx_perf_counter());
}

extern "C" uint64_t psx_host_mono_ms(void)
{
    return psx_host_time_ns() / 1000000ull;
}

extern "C" void psx_host_sleep_ms(uint32_t ms)
{
    if (ms == 0) return;
    if (ms > 1000000u) ms = 1000000u;
    sleep_ns(uint64_t(ms) * 1000000ull);
}

extern "C" void psx_host_sleep_micros(uint64_t us)
{
    if (us == 0) return;
    sleep_ns(us * 1000ull);
}
