// Widescreen answers without a widescreen configuration: no site is
// configured, both margins are 0, and the pass-through evaluators give the
// game's own result. The widescreen engine replaces this unit; the
// definitions are weak so that test programs can stand in for it.
#include "overlay/ws_interp_hooks.h"

#define WS_DEFAULT __attribute__((weak))

int32_t g_psx_ws_interp_live = 0;
int32_t g_psx_ws_sxy_cull_n = 0;
uint32_t g_ws_backdrop_lo = 0;
uint32_t g_ws_backdrop_hi = 0;
int32_t g_ws_bd_from_interp = 0;

WS_DEFAULT int32_t psx_ws_is_cull_negsub_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_screen_x_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_branch_keep_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_bltz_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_bgez_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_bias_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_bias_lower_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_signed_x_bound_site(uint32_t, uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_depth_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_slti_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_slti_lower_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_vxrange_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_range_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_local_viewport_width_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_plane_nx_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_xclip_load_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_clip_edge_x_load_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_backdrop_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_is_cull_w_imm(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_auto_cull_on(void) { return 0; }
WS_DEFAULT int32_t psx_ws_backdrop_preload(void) { return 0; }

WS_DEFAULT int32_t psx_ws_x_margin(void) { return 0; }
WS_DEFAULT int32_t psx_ws_activation_margin(void) { return 0; }
WS_DEFAULT uint32_t psx_ws_cull_sxy_and(uint32_t a, uint32_t b) { return a & b; }
WS_DEFAULT uint32_t psx_ws_cull_sltu_band(uint32_t x, uint32_t bound) { return x < bound; }
WS_DEFAULT int32_t psx_ws_cull_bltz(uint32_t x) { return (int32_t)x < 0; }
WS_DEFAULT int32_t psx_ws_cull_bltz_hi(uint32_t x) { return (int32_t)x < 0; }
WS_DEFAULT int32_t psx_ws_cull_bgez(uint32_t x) { return (int32_t)x >= 0; }
WS_DEFAULT uint32_t psx_ws_screen_x_bound(uint32_t imm) { return imm; }
WS_DEFAULT uint32_t psx_ws_depth_bound(uint32_t imm) { return imm; }
WS_DEFAULT uint32_t psx_ws_cull_slti(uint32_t x, uint32_t imm) {
    return (int32_t)x < (int32_t)(int16_t)(uint16_t)imm;
}
WS_DEFAULT uint32_t psx_ws_cull_slti_lower(uint32_t x, uint32_t imm) {
    return (int32_t)x < (int32_t)(int16_t)(uint16_t)imm;
}
WS_DEFAULT uint32_t psx_ws_cull_sltiu(uint32_t x, uint32_t imm) {
    return x < (uint32_t)(int32_t)(int16_t)(uint16_t)imm;
}
WS_DEFAULT uint32_t psx_ws_cull_vxrange(uint32_t x, uint32_t imm) {
    return x < (uint32_t)(int32_t)(int16_t)(uint16_t)imm;
}
WS_DEFAULT uint32_t psx_ws_player_x_bound(uint32_t value) { return value; }
WS_DEFAULT uint32_t psx_ws_cull_lui_hi(uint32_t imm) { return imm << 16; }
WS_DEFAULT uint32_t psx_ws_local_viewport_width(uint32_t value) { return value; }
WS_DEFAULT uint32_t psx_ws_plane_nx(uint32_t value) { return value; }
WS_DEFAULT uint32_t psx_ws_xclip_bound(uint32_t value) { return value; }
WS_DEFAULT uint32_t psx_ws_clip_edge_x(uint32_t value, uint32_t) { return value; }
WS_DEFAULT uint32_t psx_ws_clip_edge_width(void) { return 0; }
WS_DEFAULT int16_t psx_ws_backdrop_x(int16_t x) { return x; }
WS_DEFAULT uint32_t psx_ws_backdrop_value(uint32_t value, int32_t, int32_t) { return value; }
WS_DEFAULT int32_t psx_ws_nclip_branch(uint32_t, uint32_t, uint32_t, int32_t taken) { return taken; }
WS_DEFAULT int32_t psx_ws_masked_reject_site(uint32_t, uint32_t, uint32_t, int32_t taken) { return taken; }

WS_DEFAULT int32_t psx_ws_cull_scale_site(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) { return 0; }
WS_DEFAULT int32_t psx_ws_aspect_cone_site(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t*) { return 0; }
WS_DEFAULT int32_t psx_ws_cull_keep_site(uint32_t, uint32_t, uint32_t, uint32_t*) { return 0; }
WS_DEFAULT int32_t psx_ws_cull_packed_x_site(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) { return 0; }
WS_DEFAULT int32_t psx_ws_angle_site(uint32_t, uint32_t, uint32_t*) { return 0; }

WS_DEFAULT int32_t ws_cull_site(uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_func_has_screen_cull(const uint32_t*, uint32_t) { return 0; }
WS_DEFAULT int32_t psx_ws_cull_bltz_at(const uint32_t*, uint32_t, uint32_t) { return 0; }
WS_DEFAULT uint32_t psx_ws_sxy_cull_vertex_reg(uint32_t, uint32_t, psx_ws_word_reader) { return 0; }
WS_DEFAULT int32_t psx_ws_backdrop_kind_at(const uint32_t*, uint32_t, uint32_t, uint32_t, int16_t* parameter) {
    if (parameter) *parameter = 0;
    return 0;
}
WS_DEFAULT void psx_ws_backdrop_ring_note(uint32_t, int32_t, int32_t, uint32_t, uint32_t, int32_t, uint32_t,
                                          uint32_t, uint32_t, uint32_t) {}
