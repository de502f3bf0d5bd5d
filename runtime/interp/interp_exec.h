// RAM interpreter: executes one guest MIPS instruction at a time with the
// same observable effects as translated code (registers, memory, cycles,
// coprocessor side effects, exceptions, hooks). Owns the branch delay slot,
// the private load-delay slot used for BIOS-ROM and kernel code, the
// unsupported-instruction latch and the executed-code bitmaps.
#pragma once
#include <stdint.h>

#include "core/dirty_ram.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// 0: control continues in sequence at *next_out (pc + 4, or the return
// address after a completed nested call). 1: control left the sequence;
// cpu->pc holds the next PC (0 = none). An unsupported instruction also
// returns 1 and sets the latch; callers check the latch first.
int32_t exec_one_fetched(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t* next_out);
// Executes the word at pc as the delay slot of a branch that goes on at
// next (fetched through the RAM-masked physical address); its next PC is
// discarded.
void exec_delay_slot(CPUState* cpu, uint32_t pc, uint32_t next);

// Load-delay slot of loads run from the BIOS ROM window or the kernel area.
// Flush: commit into regs[] if armed; returns the target register or 0.
uint32_t interp_ld_delay_flush(uint32_t* regs);
void interp_ld_delay_discard(void);
// Saved form: {target register, value, age, armed}.
void interp_ld_delay_save(uint32_t* record4);
void interp_ld_delay_restore(const uint32_t* record4);

// Unsupported-instruction latch; callers clear g_unsupported_seen first.
extern uint32_t g_unsupported_seen;
extern uint32_t g_unsupported_pc;
extern uint32_t g_unsupported_insn;
extern const char* g_unsupported_reason;

extern uint64_t g_interp_aborts;    // instructions refused as unsupported
extern uint64_t g_interp_insns_run; // executed instructions (callers count)

// Executed-code bitmaps: core/dirty_ram.h.

#ifdef __cplusplus
}
#endif
