// Precise interrupt slicing: translated blocks that an interrupt or device
// event could hit are run instruction by instruction by the interpreter,
// with an interrupt check after each instruction.
#pragma once
#include <stdint.h>

#include "core/exec_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// The pair below is declared again for translated code in psx_translated.h.
extern int32_t g_psx_precise_slice; // mode switch, from PSX_PRECISE_SLICE
// g_precise_mode (set while a slice runs): core/exec_state.h

// 0: run the block natively; 1: the interpreter ran it, cpu->pc = next PC.
int32_t psx_slice_block_impl(CPUState* cpu, uint32_t block_pc, uint32_t block_cycles, int32_t force);
int32_t psx_precise_slice_init_from_env(void);

// Slice record (diagnostics). Exit reasons: 1 dispatchable PC reached,
// 2 unsupported instruction, 3 call bail, 4 instruction cap.
extern uint64_t g_slice_fired;
extern uint64_t g_slice_irq_taken;
extern uint32_t g_slice_entry_deliverable;
extern uint32_t g_slice_last_block;
extern uint32_t g_slice_last_first_pc;
extern uint32_t g_slice_last_first_insn;
extern uint32_t g_slice_last_committed;
extern uint32_t g_slice_last_sr;
extern uint32_t g_slice_last_istat;
extern uint32_t g_slice_last_imask;
extern uint32_t g_slice_exit_pc;
extern uint32_t g_slice_exit_reason;
extern uint32_t g_slice_exit_iter;
extern uint32_t g_slice_exit_want;
extern uint32_t g_slice_exit_dispatchable;
extern uint32_t g_slice_exit_dirty;
extern uint32_t g_slice_exit_in_text;

#ifdef __cplusplus
}
#endif
