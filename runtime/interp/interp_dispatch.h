// Fallback dispatcher: where a guest PC goes when the static dispatch tables
// cannot run it. Tries translated game text, overlay modules and the mod
// entry hook, else interprets guest RAM; keeps interrupts timely, guards
// against runaway recursion and endless loops, and records dispatched PCs
// for the overlay capture.
#pragma once
#include <stdint.h>

#include "core/dirty_ram.h"
#include "core/exec_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1: the target ran (cpu->pc = next PC, 0 = none); 0: nothing can run it.
// stop: a PC at which interpretation must end (0 = none).
int32_t interp_dispatch(CPUState* cpu, uint32_t target, uint32_t stop);

// After a state restore: entry-poll counter 0, pump position = now.
void interp_irq_ambient_resync_after_restore(void);

// Dispatch PC table: open addressing by physical PC.
#define INTERP_PC_TABLE_ROWS 0x40000u
typedef struct InterpPcRow {
    uint32_t pc;            // physical PC, 0 = empty
    uint32_t resident_crc;  // psx_overlay_resident_crc_at at the last fresh entry
    uint64_t hits;
    uint64_t insns;         // instructions interpreted from this entry
    uint64_t fresh;         // dispatches that were not a continuation
    uint32_t last_ra;       // caller's ra at the last fresh entry
    uint8_t resident_crc_valid;
    uint8_t pad[3];
} InterpPcRow;
extern InterpPcRow g_interp_pc_table[INTERP_PC_TABLE_ROWS];

extern uint32_t g_dirty_interp_chain_target;

extern uint64_t g_dirty_window_dispatches;
extern uint64_t g_interp_blocks_run;
extern uint64_t g_interp_native_handoffs;
// branches that went on interpreting where the dispatch loop would have
// handed the target straight back
extern uint64_t g_interp_chained;
extern uint64_t g_interp_guard_yields;
extern uint64_t g_interp_unsupported_midblock;
extern uint64_t g_dirty_pump_count;
extern uint64_t g_dirty_pump_max_gap_insns;
extern uint64_t g_sentinel_reach_dirty;

extern const char* g_interp_last_unsupported_reason;
extern uint32_t g_interp_last_unsupported_insn;
extern uint32_t g_interp_last_unsupported_pc;
extern uint64_t g_interp_last_unsupported_insns;
extern uint32_t g_interp_last_unsupported_entry_sp;
extern uint32_t g_interp_last_unsupported_entry_ra;
extern uint32_t g_interp_last_unsupported_entry;

extern uint64_t g_pczero_count;
extern uint32_t g_pczero_latched;
extern uint32_t g_pczero_addr;
extern uint32_t g_pczero_ra;
extern uint32_t g_pczero_in_exc;
extern uint32_t g_pczero_async_rfe;
extern uint32_t g_pczero_dirty_safe;

extern uint32_t g_insn_freeze_addr;
extern uint32_t g_insn_freeze_nth;
extern uint32_t g_insn_freeze_count;
// Set when a call targets the first 64 bytes of a segment; stops the
// function-entry trace and the interpreter's instruction logs.
extern int g_insn_log_frozen;

#ifdef __cplusplus
}
#endif
