// Fallback dispatcher: where a guest PC goes when the static dispatch tables
// cannot run it. Tries translated game text, overlay modules and the mod
// entry hook, else interprets guest RAM; keeps interrupts timely, guards
// against runaway recursion and endless loops, and records dispatched PCs
// for the overlay capture.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1: the target ran (cpu->pc = next PC, 0 = none); 0: nothing can run it.
// stop: a PC at which interpretation must end (0 = none).
int32_t dirty_ram_dispatch(CPUState* cpu, uint32_t target, uint32_t stop);

// Execution phase: 0 none, 1 interpreter, 2 native overlay code,
// 3 compiled game code, 4 GPU command processing.
enum {
    PSX_EXEC_PHASE_NONE = 0,
    PSX_EXEC_PHASE_INTERP = 1,
    PSX_EXEC_PHASE_OVERLAY = 2,
    PSX_EXEC_PHASE_COMPILED = 3,
    PSX_EXEC_PHASE_GPU = 4,
};
extern int32_t g_exec_phase;
extern int32_t g_dirty_interp_active;
int32_t psx_exec_phase(void);
int32_t dirty_ram_interp_is_active(void);

// After a state restore: entry-poll counter 0, pump position = now.
void dirty_ram_irq_ambient_resync_after_restore(void);

// RAM bounds of the executable text image and of the overlay region.
extern uint32_t g_text_image_lo;        // default 0x10000
extern uint32_t g_overlay_region_floor; // default 0x98000

// Dispatch bitmaps (one bit per RAM word); the segment bitmap is three
// planes: KUSEG, KSEG0, KSEG1.
#define DIRTY_RAM_DISPATCH_WORDS 65536u
extern uint32_t g_dirty_ram_dispatch_pc_bitmap[DIRTY_RAM_DISPATCH_WORDS];
extern uint32_t g_dirty_ram_dispatch_seg_bitmap[3 * DIRTY_RAM_DISPATCH_WORDS];

// Dispatch PC table: open addressing by physical PC.
#define DIRTY_RAM_PC_TABLE_ROWS 0x40000u
typedef struct DirtyRamPcRow {
    uint32_t pc;            // physical PC, 0 = empty
    uint32_t resident_crc;  // psx_overlay_resident_crc_at at the last fresh entry
    uint64_t hits;
    uint64_t insns;         // instructions interpreted from this entry
    uint64_t fresh;         // dispatches that were not a continuation
    uint32_t last_ra;       // caller's ra at the last fresh entry
    uint8_t resident_crc_valid;
    uint8_t pad[3];
} DirtyRamPcRow;
extern DirtyRamPcRow g_dirty_ram_pc_table[DIRTY_RAM_PC_TABLE_ROWS];

extern uint32_t g_dirty_interp_chain_target;

extern uint64_t g_dirty_window_dispatches;
extern uint64_t g_dirty_ram_blocks_run;
extern uint64_t g_dirty_ram_native_handoffs;
extern uint64_t g_dirty_ram_guard_yields;
extern uint64_t g_dirty_ram_unsupported_midblock;
extern uint64_t g_dirty_pump_count;
extern uint64_t g_dirty_pump_max_gap_insns;
extern uint64_t g_sentinel_reach_dirty;
extern uint64_t g_sentinel_reach_traps;
extern uint64_t g_sentinel_reach_async;

extern const char* g_dirty_ram_last_unsupported_reason;
extern uint32_t g_dirty_ram_last_unsupported_insn;
extern uint32_t g_dirty_ram_last_unsupported_pc;
extern uint64_t g_dirty_ram_last_unsupported_insns;
extern uint32_t g_dirty_ram_last_unsupported_entry_sp;
extern uint32_t g_dirty_ram_last_unsupported_entry_ra;
extern uint32_t g_dirty_ram_last_unsupported_entry;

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
// g_insn_log_frozen: diagnostics/diag_hooks.h

#ifdef __cplusplus
}
#endif
