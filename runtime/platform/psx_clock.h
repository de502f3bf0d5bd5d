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

// Monotonic milliseconds from the counter.
uint64_t psx_host_mono_ms(void);
// High-resolution sleeps from any thread or fiber; 0 returns at once.
// Milliseconds are capped at 1,000,000.
void psx_host_sleep_ms(uint32_t ms);
void psx_host_sleep_micros(uint64_t us);

#ifdef __cplusplus
}
#endif
