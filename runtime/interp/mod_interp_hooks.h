// Mod hooks consulted by the interpreter: instruction observers, memory
// address rewrites, immediate patches, function-entry hooks and the
// draw-distance clamps, as a row the mod runtime installs. The neutral row
// is a run with no mod registered: the hooks leave instructions, addresses
// and immediates as they are.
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

typedef struct PsxDrawDistanceClamp {
    uint32_t reg;  // general register
    int32_t limit; // signed upper bound
} PsxDrawDistanceClamp;

// A complete row: every entry set.
typedef struct PsxModInterpHooks {
    void (*instruction)(CPUState* cpu, uint32_t pc, uint32_t word);
    uint32_t (*memory_address)(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t address);
    uint32_t (*immediate_patch)(uint32_t pc, uint32_t word);
    int32_t (*function_entry)(CPUState* cpu, uint32_t pc);
    // Clamp site at the physical pc for this word, or null.
    const PsxDrawDistanceClamp* (*draw_distance_clamp_find)(uint32_t physical_pc, uint32_t word);
    // The value a mod selected for an immediate slot; 0 keeps the game's.
    int32_t (*immediate_select)(uint32_t slot);
} PsxModInterpHooks;

// Never null.
extern const PsxModInterpHooks* g_psx_mod_interp;
// Installs a complete row; null puts the neutral row back.
void psx_mod_interp_hooks_set(const PsxModInterpHooks* hooks);
void psx_mod_interp_hooks_reset(void);
// The neutral row, to start a partial row from.
const PsxModInterpHooks* psx_mod_interp_hooks_neutral(void);

#ifdef __cplusplus
}
#endif
