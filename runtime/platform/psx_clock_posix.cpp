// Monotonic clock on POSIX; the counter ticks in nanoseconds.
#include "platform/psx_clock.h"

#include <errno.h>
#include <time.h>

extern "C" uint64_t psx_perf_counter(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

extern "C" uint64_t psx_perf_frequency(void)
{
    return 1000000000ull;
}

extern "C" uint64_t psx_host_time_ns(void)
{
    return psx_perf_counter();
}

extern "C" uint64_t psx_host_mono_ms(void)
{
    return psx_perf_counter() / 1000000ull;
}

namespace {

// Relative sleep that resumes after signals until the time is spent.
void sleep_ns(uint64_t ns)
{
    struct timespec ts;
    ts.tv_sec = (time_t)(ns / 1000000000ull);
    ts.tv_nsec = (long)(ns % 1000000000ull);
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

} // namespace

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
