// Module-side slots over the rows their owners install.
#include "overlay/overlay_module_hooks.h"

#include "core/cop2_hooks.h"
#include "interp/mod_interp_hooks.h"
#include "interp/ws_interp_hooks.h"

// Forwards calls from translated module code through four row pointers: coprocessor, precision
// layer, widescreen and mods. The pointer is read at each call and not tested here, so a row has
// to be in place before a module runs. Answers come back in two ways: some functions return the
// row's value as it is, while others let the row fill a local and return that only when the row
// reports a change.
void overlay_gte_execute(CPUState* cpu, uint32_t command) { g_psx_cop2->execute(cpu, command); }
uint32_t overlay_gte_read_data(CPUState* cpu, uint32_t reg) { return g_psx_cop2->read_data(cpu, reg); }
uint32_t overlay_gte_read_ctrl(CPUState* cpu, uint32_t reg) { return g_psx_cop2->read_ctrl(cpu, reg); }
void overlay_gte_write_data(CPUState* cpu, uint32_t reg, uint32_t value) { g_psx_cop2->write_data(cpu, reg, value); }
void overlay_gte_write_ctrl(CPUState* cpu, uint32_t reg, uint32_t value) { g_psx_cop2->write_ctrl(cpu, reg, value); }
void overlay_gte_precision_store_word(uint32_t address, uint32_t reg) { g_psx_cop2->precision_store_word(address, reg); }
int32_t overlay_gte_nclip_exact_sign(int32_t native, uint32_t site) { return g_psx_cop2->nclip_exact_sign(native, site); }

void psx_pgxp_load(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value)
{
    g_psx_pgxp->load(cpu, word, address, value);
}
void psx_pgxp_store(CPUState* cpu, uint32_t word, uint32_t address, uint32_t value)
{
    g_psx_pgxp->store(cpu, word, address, value);
}
void psx_pgxp_alu(CPUState* cpu, uint32_t word, uint32_t result, uint32_t a, uint32_t b)
{
    g_psx_pgxp->alu(cpu, word, result, a, b);
}
// hi goes before lo. All the arguments after cpu are uint32_t, so the compiler cannot notice a
// swap.
void psx_pgxp_muldiv(CPUState* cpu, uint32_t word, uint32_t hi, uint32_t lo, uint32_t rs_value, uint32_t rt_value)
{
    g_psx_pgxp->muldiv(cpu, word, hi, lo, rs_value, rt_value);
}
// Here value comes before address, the reverse of the load and store hooks.
void psx_pgxp_cop2(CPUState* cpu, uint32_t word, uint32_t value, uint32_t address)
{
    g_psx_pgxp->cop2(cpu, word, value, address);
}

int16_t psx_ws_backdrop_x(int16_t x) { return g_psx_ws->backdrop_x(x); }
int32_t psx_ws_x_margin(void) { return g_psx_ws->x_margin(); }
void psx_ws_sprite_tag(CPUState* cpu, uint32_t packet_address) { g_psx_ws->sprite_tag(cpu, packet_address); }
uint32_t psx_ws_backdrop_value(uint32_t value, int32_t wide, int32_t parameter)
{
    return g_psx_ws->backdrop_value(value, wide, parameter);
}
uint32_t psx_ws_player_x_bound(uint32_t value) { return g_psx_ws->player_x_bound(value); }
uint32_t psx_ws_depth_bound(uint32_t imm) { return g_psx_ws->depth_bound(imm); }
uint32_t psx_ws_plane_nx(uint32_t value) { return g_psx_ws->plane_nx(value); }
uint32_t psx_ws_xclip_bound(uint32_t value) { return g_psx_ws->xclip_bound(value); }
uint32_t psx_ws_screen_x_bound(uint32_t imm) { return g_psx_ws->screen_x_bound(imm); }

// out starts as result, so a row that returns non-zero without writing it still yields the
// unchanged result.
uint32_t psx_ws_cull_keep_result(uint32_t pc, uint32_t word, uint32_t result)
{
    uint32_t out = result;
    return g_psx_ws->cull_keep_site(pc, word, result, &out) ? out : result;
}

uint32_t psx_ws_aspect_cone_result(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t result)
{
    uint32_t out = result;
    return g_psx_ws->aspect_cone_site(cpu, pc, word, result, &out) ? out : result;
}

// The row is handed the value only through out, so the starting assignment is its input and not
// just a default.
uint32_t psx_ws_angle_widen(uint32_t pc, uint32_t word, uint32_t value)
{
    uint32_t out = value;
    return g_psx_ws->angle_site(pc, word, &out) ? out : value;
}

// The row's answer is returned unfiltered: a row with nothing to change has to hand taken back
// itself.
int32_t psx_ws_masked_reject(uint32_t pc, uint32_t word, uint32_t value, int32_t taken)
{
    return g_psx_ws->masked_reject_site(pc, word, value, taken);
}

int32_t psx_ws_nclip_branch(uint32_t pc, uint32_t word, uint32_t value, int32_t taken)
{
    return g_psx_ws->nclip_branch(pc, word, value, taken);
}

// As with the angle hook, the row sees result only through out; a and b are passed beside it.
uint32_t psx_ws_cull_scale(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t result)
{
    uint32_t out = result;
    return g_psx_ws->cull_scale_site(pc, word, a, b, &out) ? out : result;
}

int32_t psx_mod_function_entry(CPUState* cpu, uint32_t pc) { return g_psx_mod_interp->function_entry(cpu, pc); }
void psx_mod_instruction(CPUState* cpu, uint32_t pc, uint32_t word) { g_psx_mod_interp->instruction(cpu, pc, word); }
// There is no fallback to address here, so the row must return it when it redirects nothing.
uint32_t psx_mod_memory_address(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t address)
{
    return g_psx_mod_interp->memory_address(cpu, pc, word, address);
}
int32_t psx_mod_immediate_select(uint32_t slot) { return g_psx_mod_interp->immediate_select(slot); }
