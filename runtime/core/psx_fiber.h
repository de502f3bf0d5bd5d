/* Host fibers for guest threads: thin wrappers over the platform's fiber
   layer (the emulation thread converted once, one fiber per guest thread).
   Plain C. */
#ifndef PSX_CORE_FIBER_H
#define PSX_CORE_FIBER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*psx_fiber_entry_fn)(void* param);

/* Converts the calling thread; returns the current fiber if it is one. */
void* psx_fiber_convert_thread(void);
/* Null while the thread has not been converted. */
void* psx_fiber_current(void);
void* psx_fiber_create(size_t stack_bytes, psx_fiber_entry_fn entry, void* param);
void psx_fiber_switch(void* fiber);
/* Ignores null. */
void psx_fiber_destroy(void* fiber);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_FIBER_H */
