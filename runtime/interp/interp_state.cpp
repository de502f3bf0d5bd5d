// Interpreter-side state that the machine core, the memory bus and the
// inspection side read or write: execution flags, image bounds, dispatch
// bitmaps and table, counters, pump bookkeeping and the call/return ring.
// Kept free of dependencies so that readers link without the interpreter.
#include "interp/interp_calls.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "interp/interp_internal.h"

InterpPcRow g_interp_pc_table[INTERP_PC_TABLE_ROWS];

uint32_t g_dirty_interp_chain_target = 0;

uint64_t g_dirty_window_dispatches = 0;
uint64_t g_interp_blocks_run = 0;
uint64_t g_interp_native_handoffs = 0;
uint64_t g_interp_chained = 0;
uint64_t g_interp_guard_yields = 0;
uint64_t g_interp_unsupported_midblock = 0;
uint64_t g_dirty_pump_count = 0;
uint64_t g_dirty_pump_max_gap_insns = 0;
uint64_t g_sentinel_reach_dirty = 0;

const char* g_interp_last_unsupported_reason = nullptr;
uint32_t g_interp_last_unsupported_insn = 0;
uint32_t g_interp_last_unsupported_pc = 0;
uint64_t g_interp_last_unsupported_insns = 0;
uint32_t g_interp_last_unsupported_entry_sp = 0;
uint32_t g_interp_last_unsupported_entry_ra = 0;
uint32_t g_interp_last_unsupported_entry = 0;

uint64_t g_pczero_count = 0;
uint32_t g_pczero_latched = 0;
uint32_t g_pczero_addr = 0;
uint32_t g_pczero_ra = 0;
uint32_t g_pczero_in_exc = 0;
uint32_t g_pczero_async_rfe = 0;
uint32_t g_pczero_dirty_safe = 0;

int g_insn_log_frozen = 0;
uint32_t g_insn_freeze_addr = 0;
uint32_t g_insn_freeze_nth = 0;
uint32_t g_insn_freeze_count = 0;

uint32_t s_interp_entry_poll = 0;

int32_t g_nl_exit_code = 0;
int32_t g_mixed_depth = 0;

CallRetRecord g_callret_ring[CALLRET_RING_SIZE];
uint64_t g_callret_seq = 0;
uint32_t g_callret_lo = 0;
uint32_t g_callret_hi = 0;

uint64_t g_interp_last_pump_insns = 0;

int32_t callret_armed(void) { return g_callret_lo < g_callret_hi; }

void interp_irq_ambient_resync_after_restore(void) {
    s_interp_entry_poll = 0;
    interp_set_last_pump_insns(g_interp_insns_run);
}
