// Calls out of interpreted code: the nested-call protocol after JAL/JALR,
// the call contract (bail) check, interrupt pumps at call boundaries, entry
// into compiled game code with the host-stack guard, and the call/return
// ring. The bail flag and its counters belong to the dispatch loop.
#pragma once
#include <stdint.h>

#include "core/exec_state.h"
#include "interp/interp_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// 0: the call may continue; 1: control must unwind.
int32_t psx_call_contract(CPUState* cpu, uint32_t expected_ra, uint32_t expected_sp);
// 0: interpretation may continue at pc; 1: control moved.
int32_t interp_pump_boundary(CPUState* cpu, uint32_t pc, uint32_t site);
// 0: the callee returned to ra (next_out := ra); 1: otherwise (cpu->pc).
int32_t dispatch_nonlocal_call(CPUState* cpu, uint32_t target, uint32_t ra, uint32_t* next_out);
// Non-zero when a compiled game function ran (or the stack guard bailed).
int32_t interp_enter_compiled(CPUState* cpu, uint32_t target);

// Nested call after JAL/JALR (link and delay slot already done).
// is_jalr: JALR form (rd in rd_field). Result as exec_one_fetched.
int32_t interp_nested_call(CPUState* cpu, uint32_t pc, uint32_t target, int32_t is_jalr,
                              uint32_t rd_field, uint32_t* next_out);

// Interrupt pump bookkeeping shared with the dispatcher and exception code
// (the resume PC, pump site and asynchronous RFE: core/exec_state.h).
// (the instruction count at the last pump, read and set inline on every
// dispatch exit and quiet branch check).
static inline uint64_t interp_last_pump_insns(void) { return g_interp.last_pump_insns; }
static inline void interp_set_last_pump_insns(uint64_t n) { g_interp.last_pump_insns = n; }
// Instructions interpreted since the last pump past which a dispatch exit
// pumps.
#define INTERP_PUMP_GAP 4095u
// The widest gap between pumps noted, with the bound the exits test.
static inline void interp_pump_widest_set(uint64_t gap) {
    g_interp.dirty_pump_max_gap_insns = gap;
    g_interp.dirty_pump_work_gap = gap < INTERP_PUMP_GAP ? (uint32_t)gap : INTERP_PUMP_GAP;
}
// Whether a dispatch exit after insns_run interpreted instructions in all
// has pump work (a widest gap to note, or a pump).
static inline int interp_exit_pump_due(uint64_t insns_run) {
    return insns_run - interp_last_pump_insns() > g_interp.dirty_pump_work_gap;
}

// Call/return ring.
int32_t callret_armed(void);
void callret_end(uint32_t slot, CPUState* cpu, uint32_t code);

// Host-stack guard settings (PSX_MIXED_OWNER, PSX_MIXED_STACK_KB).
int32_t interp_mixed_owner_enabled(void);
uint32_t interp_mixed_stack_limit_bytes(void);

#ifdef __cplusplus
}
#endif
