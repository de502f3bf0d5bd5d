// The callback-table slots whose owners sit above the overlay area
// (geometry coprocessor, precision layer, widescreen, mods), in the form
// translated module code calls them: each forwards to the row its owner
// installed, so a module sees exactly what interpreted code would; with a
// neutral row it keeps the game's own result.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// Geometry coprocessor.
void overlay_gte_execute(CPUState* cpu, uint32_t command);
uint32_t overlay_gte_read_data(CPUState* cpu, uint32_t reg);
uint32_t overlay_gte_read_ctrl(CPUState* cpu, uint32_t reg);
void overlay_gte_write_data(CPUState* cpu, uint32_t reg, uint32_t value);
void overlay_gte_write_ctrl(CPUState* cpu, uint32_t reg, uint32_t value);
void overlay_gte_precision_store_word(uint32_t address, uint32_t reg);
int32_t overlay_gte_nclip_exact_sign(int32_t native, uint32_t site);

// Precision hooks (slot 43's table).
void psx_pgxp_load(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value);
void psx_pgxp_store(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value);
void psx_pgxp_alu(CPUState* cpu, uint32_t word, uint32_t result, uint32_t a, uint32_t b);
void psx_pgxp_muldiv(CPUState* cpu, uint32_t word, uint32_t hi, uint32_t lo, uint32_t rs_value, uint32_t rt_value);
void psx_pgxp_cop2(CPUState* cpu, uint32_t word, uint32_t value, uint32_t address);

// Widescreen.
int16_t psx_ws_backdrop_x(int16_t x);
int32_t psx_ws_x_margin(void);
// Tags the GPU packet at packet_address for the widescreen layout; nothing
// is tagged without a widescreen configuration.
void psx_ws_sprite_tag(CPUState* cpu, uint32_t packet_address);
uint32_t psx_ws_backdrop_value(uint32_t value, int32_t wide, int32_t parameter);
uint32_t psx_ws_player_x_bound(uint32_t value);
uint32_t psx_ws_depth_bound(uint32_t imm);
uint32_t psx_ws_plane_nx(uint32_t value);
uint32_t psx_ws_xclip_bound(uint32_t value);
uint32_t psx_ws_cull_keep_result(uint32_t pc, uint32_t word, uint32_t result);
uint32_t psx_ws_aspect_cone_result(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t result);
uint32_t psx_ws_angle_widen(uint32_t pc, uint32_t word, uint32_t value);
uint32_t psx_ws_screen_x_bound(uint32_t imm);
int32_t psx_ws_masked_reject(uint32_t pc, uint32_t word, uint32_t value, int32_t taken);
int32_t psx_ws_nclip_branch(uint32_t pc, uint32_t word, uint32_t value, int32_t taken);
uint32_t psx_ws_cull_scale(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t result);

// Mods.
int32_t psx_mod_function_entry(CPUState* cpu, uint32_t pc);
void psx_mod_instruction(CPUState* cpu, uint32_t pc, uint32_t word);
uint32_t psx_mod_memory_address(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t address);
// The alternative a mod selected for immediate slot; 0 keeps the game's own
// immediate.
int32_t psx_mod_immediate_select(uint32_t slot);

#ifdef __cplusplus
}
#endif
