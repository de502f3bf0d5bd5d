// Mod hook answers with no mod registered: every switch is off, and the
// hooks behind them leave instructions, addresses and immediates as they
// are. The mod runtime replaces this unit; the definitions are weak so that
// test programs can stand in for it.
#include "overlay/mod_interp_hooks.h"

#define MOD_DEFAULT __attribute__((weak))

int32_t g_psx_mod_instruction_hooks = 0;
int32_t g_psx_mod_immediate_live = 0;
int32_t g_psx_mod_function_entry_hooks = 0;
int32_t g_psx_draw_distance_clamp_live = 0;

MOD_DEFAULT void psx_mod_instruction(CPUState*, uint32_t, uint32_t) {}
MOD_DEFAULT uint32_t psx_mod_memory_address(CPUState*, uint32_t, uint32_t, uint32_t address) { return address; }
MOD_DEFAULT uint32_t psx_mod_immediate_patch(uint32_t, uint32_t word) { return word; }
MOD_DEFAULT int32_t psx_mod_function_entry(CPUState*, uint32_t) { return 0; }
MOD_DEFAULT const PsxDrawDistanceClamp* psx_draw_distance_clamp_find(uint32_t, uint32_t) { return nullptr; }
