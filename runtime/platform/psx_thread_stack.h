// Host stack of the calling thread: its base (highest address) and how much
// of it is in use, for guards against runaway host recursion, and its
// bounds for crash reports.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Base (one past the highest usable address) of the calling thread's stack;
// 0 when it cannot be determined.
uintptr_t psx_thread_stack_base(void);
// Bytes between the stack base and the caller's frame; 0 when unknown.
uintptr_t psx_thread_stack_in_use(void);
// Lowest usable address and base of the calling thread's stack, asked of
// the OS once per thread and kept; 1 when known.
int psx_thread_stack_bounds(uintptr_t* low, uintptr_t* high);
// The bounds kept by an earlier psx_thread_stack_bounds on this thread,
// without asking the OS (usable in a signal handler); 1 when known.
int psx_thread_stack_cached(uintptr_t* low, uintptr_t* high);

#ifdef __cplusplus
}
#endif
