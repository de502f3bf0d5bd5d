// Monotonic clock on POSIX; the counter ticks in nanoseconds.
#include "platform/psx_clock.h"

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
