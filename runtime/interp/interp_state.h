// The interpreter's one state record: the dispatch PC table, execution
// counters, the last unsupported instruction and the PC-zero latch, the
// instruction-log freeze, pump bookkeeping, the nested-call exit code and
// depth, and the call/return ring. Read by the machine core, the memory bus
// and the inspection side, so kept free of dependencies.
#pragma once
#include <stdint.h>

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

// Call/return ring.
typedef struct CallRetRecord {
    uint64_t cyc;
    uint32_t f, pc, tgt, sp_b, ra_b, s0_b, s3_b, path;
    uint32_t pc_a, ra_a, sp_a, s0_a, s3_a, v0_a, bail, rfe, esc, in_exc;
    uint32_t dstatic, dblocks, dexc, last_func;
} CallRetRecord;
#define CALLRET_RING_SIZE 64u

struct InterpState {
    InterpPcRow pc_table[INTERP_PC_TABLE_ROWS];

    uint32_t dirty_chain_target;

    uint64_t dirty_window_dispatches;
    uint64_t blocks_run;
    uint64_t native_handoffs;
    // branches that went on interpreting where the dispatch loop would have
    // handed the target straight back
    uint64_t chained;
    uint64_t guard_yields;
    uint64_t unsupported_midblock;
    uint64_t dirty_pump_count;
    uint64_t dirty_pump_max_gap_insns;
    uint64_t sentinel_reach_dirty;

    const char* last_unsupported_reason;
    uint32_t last_unsupported_insn;
    uint32_t last_unsupported_pc;
    uint64_t last_unsupported_insns;
    uint32_t last_unsupported_entry_sp;
    uint32_t last_unsupported_entry_ra;
    uint32_t last_unsupported_entry;
    // the gap past which a dispatch exit has pump work: the widest gap,
    // bounded by the pump's own (kept by interp_pump_widest_set; in the
    // padding here, so that no field moves)
    uint32_t dirty_pump_work_gap;

    uint64_t pczero_count;
    uint32_t pczero_latched;
    uint32_t pczero_addr;
    uint32_t pczero_ra;
    uint32_t pczero_in_exc;
    uint32_t pczero_async_rfe;
    uint32_t pczero_dirty_safe;

    uint32_t insn_freeze_addr;
    uint32_t insn_freeze_nth;
    uint32_t insn_freeze_count;

    // entry-poll counter of the dispatcher (reset after a state restore)
    uint32_t entry_poll;
    // instruction count at the last pump, read and set inline on every
    // dispatch exit and quiet branch check
    uint64_t last_pump_insns;

    int32_t nl_exit_code;  // 11 bail, 12 non-zero PC, 13 returned
    int32_t mixed_depth;   // compiled calls entered from RAM code

    CallRetRecord callret_ring[CALLRET_RING_SIZE];
    uint64_t callret_seq;
    uint32_t callret_lo;
    uint32_t callret_hi;
};
extern InterpState g_interp;

// Back to power-on: the whole record zero, as at load (an empty PC table,
// no counters, nothing latched, frozen or on the ring), and the
// instruction log unfrozen. The program never resets the interpreter as a
// whole; tests start from here.
void interp_state_reset(void);
