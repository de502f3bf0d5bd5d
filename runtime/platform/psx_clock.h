// Host high-resolution counter (the performance counter of the Parts).
#pragma once
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// Monotonic counter value and its ticks per second.
uint64_t psx_perf_counter(void);
uint64_t psx_perf_frequency(void);

// Convenience: monotonic time in nanoseconds.
uint64_t psx_host_time_ns(void);

#ifdef __cplusplus
}
#endif
