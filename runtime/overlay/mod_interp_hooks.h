// Mod hooks consulted by the interpreter: instruction observers, memory
// address rewrites, immediate patches, function-entry hooks and the
// draw-distance clamps. The mod runtime answers them; mod_interp_hooks.cpp
// holds the answers of a run with no mod registered.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int32_t g_psx_mod_instruction_hooks;    // any instruction or memory-address hook
extern int32_t g_psx_mod_immediate_live;       // immediate patches active
extern int32_t g_psx_mod_function_entry_hooks; // function-entry hooks registered
extern int32_t g_psx_draw_distance_clamp_live;

void psx_mod_instruction(CPUState* cpu, uint32_t pc, uint32_t word);
uint32_t psx_mod_memory_address(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t address);
uint32_t psx_mod_immediate_patch(uint32_t pc, uint32_t word);
int32_t psx_mod_function_entry(CPUState* cpu, uint32_t pc);

typedef struct PsxDrawDistanceClamp {
    uint32_t reg;  // general register
    int32_t limit; // signed upper bound
} PsxDrawDistanceClamp;
// Clamp site at the physical pc for this word, or null.
const PsxDrawDistanceClamp* psx_draw_distance_clamp_find(uint32_t physical_pc, uint32_t word);

#ifdef __cplusplus
}
#endif
