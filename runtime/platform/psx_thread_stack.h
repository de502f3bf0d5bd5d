// Host stack of the calling thread: its base (highest address) and how much
// of it is in use, for guards against runaway host recursion.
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

#ifdef __cplusplus
}
#endif
