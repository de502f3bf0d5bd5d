// Calls out of interpreted code and the call contract.
#include "overlay/dirty_ram_calls.h"

// Defines the counters, resume addresses and call-return ring that other code shares, plus one
// private instruction count reached through its getter and setter.
uint32_t g_dirty_safe_resume_pc = 0;
uint32_t g_cosim_dirty_pump_site = 0;
uint64_t g_async_rfe_fire_count = 0;
uint32_t g_async_rfe_resume_pc = 0;
int32_t g_nl_exit_code = 0;
int32_t g_mixed_depth = 0;
int32_t g_call_unit_depth = 0;

CallRetRecord g_callret_ring[CALLRET_RING_SIZE];
uint64_t g_callret_seq = 0;
uint32_t g_callret_lo = 0;
uint32_t g_callret_hi = 0;

static uint64_t s_last_dirty_irq_pump_insns = 0;

uint64_t dirty_ram_last_pump_insns(void) { return s_last_dirty_irq_pump_insns; }
void dirty_ram_set_last_pump_insns(uint64_t n) { s_last_dirty_irq_pump_insns = n; }

// Armed while lo is below hi; the initial 0 and 0 leave it off.
int32_t callret_armed(void) { return g_callret_lo < g_callret_hi; }
