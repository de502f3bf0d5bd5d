// Widescreen and mod hooks in the form translated module code calls them
// (callback-table slots): each asks the interpreter's site hooks and keeps
// the game's own result when no site applies, so a module sees exactly what
// interpreted code would.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// Tags the GPU packet at packet_address for the widescreen layout; nothing
// is tagged without a widescreen configuration.
void psx_ws_sprite_tag(CPUState* cpu, uint32_t packet_address);
uint32_t psx_ws_cull_keep_result(uint32_t pc, uint32_t word, uint32_t result);
uint32_t psx_ws_aspect_cone_result(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t result);
uint32_t psx_ws_angle_widen(uint32_t pc, uint32_t word, uint32_t value);
int32_t psx_ws_masked_reject(uint32_t pc, uint32_t word, uint32_t value, int32_t taken);
uint32_t psx_ws_cull_scale(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t result);
// The alternative a mod selected for immediate slot; 0 keeps the game's own
// immediate.
int32_t psx_mod_immediate_select(uint32_t slot);

#ifdef __cplusplus
}
#endif
