// Cooperative contexts on one thread (fibers): the calling thread becomes a
// fiber once, further fibers run on their own stacks and only run when
// switched to. On ucontext on POSIX, on ConvertThreadToFiber / CreateFiber /
// SwitchToFiber / DeleteFiber on Win32.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxPlatformFiber PsxPlatformFiber;
typedef void (*psx_platform_fiber_entry)(void* param);

// Makes the calling thread a fiber; returns the current fiber when it is
// one already. Null only when out of memory.
PsxPlatformFiber* psx_platform_fiber_convert_thread(void);
// The running fiber of the calling thread, null before it was converted.
PsxPlatformFiber* psx_platform_fiber_current(void);
// A new fiber with stack_bytes of stack that starts in entry(param) when
// first switched to. The entry must never return (switch away instead).
// Null on failure.
PsxPlatformFiber* psx_platform_fiber_create(size_t stack_bytes, psx_platform_fiber_entry entry, void* param);
// Suspends the running fiber and resumes (or starts) target.
void psx_platform_fiber_switch(PsxPlatformFiber* target);
// Frees a fiber that is not running; null is ignored.
void psx_platform_fiber_destroy(PsxPlatformFiber* fiber);

#ifdef __cplusplus
}
#endif
