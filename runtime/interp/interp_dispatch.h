// Fallback dispatcher: where a guest PC goes when the static dispatch tables
// cannot run it. Tries translated game text, overlay modules and the mod
// entry hook, else interprets guest RAM; keeps interrupts timely, guards
// against runaway recursion and endless loops, and records dispatched PCs
// for the overlay capture.
#pragma once
#include <stdint.h>

#include "core/dirty_ram.h"
#include "core/exec_state.h"
#include "interp/interp_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1: the target ran (cpu->pc = next PC, 0 = none); 0: nothing can run it.
// stop: a PC at which interpretation must end (0 = none).
int32_t interp_dispatch(CPUState* cpu, uint32_t target, uint32_t stop);

// After a state restore: entry-poll counter 0, pump position = now.
void interp_irq_ambient_resync_after_restore(void);

// Set when a call targets the first 64 bytes of a segment; stops the
// function-entry trace and the interpreter's instruction logs.
extern int g_insn_log_frozen;

#ifdef __cplusplus
}
#endif
