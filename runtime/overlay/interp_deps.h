// Neighbour services that the interpreter, the fallback dispatcher and the
// call protocol use, in one place. Each group comes from its owner's header
// when that header exists; the declarations below stand in while it is
// still missing (declarations only: a missing definition still fails the
// link).
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_memory.h"
#include "core/dirty_ram.h"
#include "diagnostics/diag_hooks.h"
#include "devices/gte.h"

#if __has_include("psx_timing.h")
#include "psx_timing.h"
#else
extern "C" {
void psx_cyc_step(CPUState* cpu, uint32_t mask);
void psx_cyc_charge(uint32_t n);
uint32_t psx_cyc_load_word(CPUState* cpu, uint32_t address, uint32_t dest, uint32_t mask);
uint16_t psx_cyc_load_half(CPUState* cpu, uint32_t address, uint32_t dest, uint32_t mask);
uint8_t psx_cyc_load_byte(CPUState* cpu, uint32_t address, uint32_t dest, uint32_t mask);
uint32_t psx_cyc_lwc2_read(CPUState* cpu, uint32_t address);
void psx_muldiv_stall(CPUState* cpu);
void psx_muldiv_set(CPUState* cpu, uint32_t latency);
uint32_t psx_mult_latency_s(int32_t operand);
uint32_t psx_mult_latency_u(uint32_t operand);
void psx_gte_read(CPUState* cpu, uint32_t target_reg);
void psx_gte_stall(CPUState* cpu);
void psx_icache_fetch(CPUState* cpu, uint32_t pc);
void psx_icache_fetch_miss(CPUState* cpu, uint32_t pc);
extern int32_t g_psx_icache_active;
extern uint32_t g_psx_icache_tv[1024];
}
#endif

#if __has_include("psx_dispatch.h")
#include "psx_dispatch.h"
#else
extern "C" {
void psx_dispatch_call(CPUState* cpu, uint32_t target, uint32_t return_address);
extern int32_t g_psx_dispatch_depth;
extern uint32_t g_psx_call_bail;
extern uint64_t g_psx_bail_first;
extern uint64_t g_psx_bail_resolved;
extern uint64_t g_dispatch_static_hits;
extern uint32_t g_debug_current_func_addr;
typedef int (*psx_func_override_hook_fn)(CPUState* cpu, uint32_t physical_target);
extern psx_func_override_hook_fn g_psx_func_override_hook;
void psx_bail_record(uint32_t expected_ra, uint32_t expected_sp, uint32_t actual_ra, uint32_t actual_sp);
}
#endif

#if __has_include("core/psx_game_table.h")
#include "core/psx_game_table.h"
#else
extern "C" {
int psx_dispatch_game_compiled(CPUState* cpu, uint32_t pc);
int psx_game_text_native_ok(uint32_t pc);
int psx_game_text_native_ok_full(uint32_t pc);
int psx_game_address_in_text(uint32_t pc);
int psx_game_is_function_entry(uint32_t pc);
}
#endif

#if __has_include("core/interrupts.h")
#include "core/interrupts.h"
#else
extern "C" {
void psx_check_interrupts(CPUState* cpu);
void psx_check_interrupts_at(CPUState* cpu, uint32_t pc);
int psx_interrupts_checked_at_current_cycle(uint32_t pc);
int psx_get_in_exception(void);
void psx_rfe_mark_escape(void);
void psx_rfe_escape_check(CPUState* cpu);
[[noreturn]] void psx_exception_longjmp(void);
extern uint32_t g_rfe_escape_pending;
extern uint32_t g_exc_escape_reason;
void psx_get_freeze_diag(uint64_t* a, uint64_t* b, uint64_t* c, uint64_t* d, uint64_t* exception_entries);
}
#endif

#if __has_include("core/traps.h")
#include "core/traps.h"
#else
extern "C" {
void psx_syscall(CPUState* cpu, uint32_t code);
void psx_break(CPUState* cpu, uint32_t code, uint32_t pc);
}
#endif

#if __has_include("psx_guest_clock.h")
#include "psx_guest_clock.h"
#else
extern "C" {
uint64_t psx_get_cycle_count(void);
}
#endif
