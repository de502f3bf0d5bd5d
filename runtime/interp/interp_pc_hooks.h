// Instruction hooks keyed by PC. An owner registers the addresses at which
// it may change what an instruction does (and, where it decides by the kind
// of instruction while the game runs, those kinds), and installs a row with
// a pre and a post hook. The interpreter asks one word per instruction
// whether any owner is armed; only then does it look the PC up, and only a
// hooked instruction calls the owners' rows.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// Owner slots; the widescreen engine is one, the rest are free.
#define INTERP_PC_WIDESCREEN 0u
#define INTERP_PC_OWNERS 4u
// Registration lists per owner (each replaced whole).
#define INTERP_PC_LISTS 32u

typedef struct InterpPcHookRow {
    // Before the instruction's effects (after its timing step): non-zero
    // when the hook carried the instruction out itself.
    int32_t (*pre)(CPUState* cpu, uint32_t pc, uint32_t word);
    // The instruction's result before it is written: the new value of the
    // register an ALU, immediate, load or MFHI/MFLO instruction writes, 1/0
    // for a conditional branch taken or not, the value SB, SH or SW stores;
    // other instructions have no post hook. vs and vt are the rs and rt
    // registers as the instruction read them.
    uint32_t (*post)(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t vs, uint32_t vt, uint32_t result);
} InterpPcHookRow;

// Non-zero while an owner with a row has any registration.
extern uint32_t g_interp_pc_hooks_armed;

// The owner's row; null takes it out (its registrations stay, unused).
void interp_pc_hooks_row_set(uint32_t owner, const InterpPcHookRow* row);
// Replaces one of the owner's lists (addresses compare without the segment
// bits, as kuseg, kseg0 and kseg1 name the same code).
void interp_pc_hooks_list_set(uint32_t owner, uint32_t list, const uint32_t* pcs, uint32_t count);
// Kinds hooked at every PC: a bit per primary opcode and per SPECIAL
// function code.
void interp_pc_hooks_kinds_set(uint32_t owner, uint64_t opcodes, uint64_t special_functions);
// Every list and kind of the owner.
void interp_pc_hooks_clear(uint32_t owner);
// Owners and registrations back to none.
void interp_pc_hooks_reset(void);

// The armed owners hooked at pc for word, as a bit mask; 0 for none.
uint32_t interp_pc_hooks_at(uint32_t pc, uint32_t word);
// Non-zero when one of the owner's lists holds pc (with its row in or not).
int32_t interp_pc_hooks_listed(uint32_t owner, uint32_t pc);
int32_t interp_pc_hook_pre(CPUState* cpu, uint32_t owners, uint32_t pc, uint32_t word);
uint32_t interp_pc_hook_post(CPUState* cpu, uint32_t owners, uint32_t pc, uint32_t word, uint32_t vs, uint32_t vt,
                             uint32_t result);

#ifdef __cplusplus
}
#endif
