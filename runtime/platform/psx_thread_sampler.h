// Native stack samples of one chosen thread taken from another thread: the
// sampled thread is interrupted by a real-time signal, walks its own stack
// in the handler while the sampling thread waits, and carries on. For the
// freeze watchdog's pictures of a hung emulation thread.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Makes the calling thread the one that is sampled (once per process;
// later calls change nothing). 1 when it is the sampled thread.
int psx_thread_sampler_attach(void);
// 1 when the calling thread is the sampled thread.
int psx_thread_sampler_is_target(void);
// Interrupts the sampled thread and stores up to `max` return addresses of
// its stack, innermost (the interrupted instruction) first. The number
// stored, or -1 when no thread is attached, the caller is that thread, the
// signal cannot be sent or no answer came within timeout_ms.
int psx_thread_sampler_capture(uint64_t* frames, int max, int timeout_ms);

#ifdef __cplusplus
}
#endif
