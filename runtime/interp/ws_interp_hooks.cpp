// The widescreen row the interpreter holds, and the neutral row of a build
// without a widescreen configuration: no site is configured, both margins
// are 0, and the pass-through evaluators give the game's own result.
#include "interp/ws_interp_hooks.h"

// Supplies a full set of functions that reproduce the plain MIPS result, and keeps the pointer the
// widescreen instruction hooks call through. The pointer starts at this neutral row and is
// switched by the set and reset functions at the end, so callers use it without a null test.
// Predicates answer 0, value functions return their input or do the instruction's own operation,
// and site evaluators decline by returning 0. The functions keep no state of their own.
int32_t g_psx_ws_interp_live = 0;
int32_t g_psx_ws_sxy_cull_n = 0;
uint32_t g_ws_backdrop_lo = 0;
uint32_t g_ws_backdrop_hi = 0;
int32_t g_ws_bd_from_interp = 0;

namespace {

// A 0 from a predicate sends the caller on to its next test and in the end to the unmodified
// result, so a row that replaces one predicate leaves the other sites alone.
int32_t is_cull_negsub_site(uint32_t) { return 0; }
int32_t is_cull_screen_x_site(uint32_t) { return 0; }
int32_t is_cull_branch_keep_site(uint32_t) { return 0; }
int32_t is_cull_bltz_site(uint32_t) { return 0; }
int32_t is_cull_bgez_site(uint32_t) { return 0; }
int32_t is_cull_bias_site(uint32_t) { return 0; }
int32_t is_cull_bias_lower_site(uint32_t) { return 0; }
int32_t is_signed_x_bound_site(uint32_t, uint32_t) { return 0; }
int32_t is_cull_depth_site(uint32_t) { return 0; }
int32_t is_cull_slti_site(uint32_t) { return 0; }
int32_t is_cull_slti_lower_site(uint32_t) { return 0; }
int32_t is_cull_vxrange_site(uint32_t) { return 0; }
int32_t is_cull_range_site(uint32_t) { return 0; }
int32_t is_local_viewport_width_site(uint32_t) { return 0; }
int32_t is_cull_plane_nx_site(uint32_t) { return 0; }
int32_t is_cull_xclip_load_site(uint32_t) { return 0; }
int32_t is_cull_clip_edge_x_load_site(uint32_t) { return 0; }
int32_t is_backdrop_site(uint32_t) { return 0; }
int32_t is_cull_w_imm(uint32_t) { return 0; }
int32_t auto_cull_on(void) { return 0; }
int32_t backdrop_preload(void) { return 0; }
// With 0 a keep site does not cancel its branch, since that needs a margin above 0, and a negating
// subtraction stays 0 - vt.
int32_t x_margin(void) { return 0; }
int32_t activation_margin(void) { return 0; }
uint32_t cull_sxy_and(uint32_t a, uint32_t b) { return a & b; }
uint32_t cull_sltu_band(uint32_t x, uint32_t bound) { return x < bound; }
int32_t cull_bltz(uint32_t x) { return (int32_t)x < 0; }
int32_t cull_bltz_hi(uint32_t x) { return (int32_t)x < 0; }
int32_t cull_bgez(uint32_t x) { return (int32_t)x >= 0; }
uint32_t screen_x_bound(uint32_t imm) { return imm; }
uint32_t depth_bound(uint32_t imm) { return imm; }
// The raw 16-bit immediate is sign-extended here, then compared signed: 0xFFFF means -1, so x =
// 0xFFFFFFFE (-2) gives 1 and x = 0 gives 0.
uint32_t cull_slti(uint32_t x, uint32_t imm) {
    return (int32_t)x < (int32_t)(int16_t)(uint16_t)imm;
}
uint32_t cull_slti_lower(uint32_t x, uint32_t imm) {
    return (int32_t)x < (int32_t)(int16_t)(uint16_t)imm;
}
// SLTIU sign-extends the immediate too but compares unsigned: 0xFFFF becomes 0xFFFFFFFF, so x = 5
// gives 1 and only x = 0xFFFFFFFF gives 0.
uint32_t cull_sltiu(uint32_t x, uint32_t imm) {
    return x < (uint32_t)(int32_t)(int16_t)(uint16_t)imm;
}
uint32_t cull_vxrange(uint32_t x, uint32_t imm) {
    return x < (uint32_t)(int32_t)(int16_t)(uint16_t)imm;
}
uint32_t player_x_bound(uint32_t value) { return value; }
// Takes the unshifted immediate and does LUI's shift itself: 0x0140 gives 0x01400000.
// player_x_bound, by contrast, gets a value already shifted.
uint32_t cull_lui_hi(uint32_t imm) { return imm << 16; }
uint32_t local_viewport_width(uint32_t value) { return value; }
uint32_t plane_nx(uint32_t value) { return value; }
uint32_t xclip_bound(uint32_t value) { return value; }
uint32_t clip_edge_x(uint32_t value, uint32_t) { return value; }
uint32_t clip_edge_width(void) { return 0; }
int16_t backdrop_x(int16_t x) { return x; }
uint32_t backdrop_value(uint32_t value, int32_t, int32_t) { return value; }
int32_t nclip_branch(uint32_t, uint32_t, uint32_t, int32_t taken) { return taken; }
int32_t masked_reject_site(uint32_t, uint32_t, uint32_t, int32_t taken) { return taken; }
// *out stays unwritten when the answer is 0. Callers either pass the address of the current
// result, which then survives, or read *out only after a nonzero answer.
int32_t cull_scale_site(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) { return 0; }
int32_t aspect_cone_site(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t*) { return 0; }
int32_t cull_keep_site(uint32_t, uint32_t, uint32_t, uint32_t*) { return 0; }
int32_t cull_packed_x_site(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) { return 0; }
int32_t angle_site(uint32_t, uint32_t, uint32_t*) { return 0; }
int32_t cull_site(uint32_t) { return 0; }
int32_t func_has_screen_cull(const uint32_t*, uint32_t) { return 0; }
int32_t cull_bltz_at(const uint32_t*, uint32_t, uint32_t) { return 0; }
uint32_t sxy_cull_vertex_reg(uint32_t, uint32_t, psx_ws_word_reader) { return 0; }
// The parameter is cleared although the kind is 0, so a caller that caches both stores a defined
// value.
int32_t backdrop_kind_at(const uint32_t*, uint32_t, uint32_t, uint32_t, int16_t* parameter) {
    if (parameter) *parameter = 0;
    return 0;
}
void backdrop_ring_note(uint32_t, int32_t, int32_t, uint32_t, uint32_t, int32_t, uint32_t,
                                          uint32_t, uint32_t, uint32_t) {}
void sprite_tag(CPUState*, uint32_t) {}

// The instruction hooks call entries without a null test, and a member left out of this list would
// be null, so a new hook needs a line here. C++ requires the designators in the struct's
// declaration order.
const PsxWsInterpHooks kNeutral = {
    .is_cull_negsub_site = is_cull_negsub_site,
    .is_cull_screen_x_site = is_cull_screen_x_site,
    .is_cull_branch_keep_site = is_cull_branch_keep_site,
    .is_cull_bltz_site = is_cull_bltz_site,
    .is_cull_bgez_site = is_cull_bgez_site,
    .is_cull_bias_site = is_cull_bias_site,
    .is_cull_bias_lower_site = is_cull_bias_lower_site,
    .is_signed_x_bound_site = is_signed_x_bound_site,
    .is_cull_depth_site = is_cull_depth_site,
    .is_cull_slti_site = is_cull_slti_site,
    .is_cull_slti_lower_site = is_cull_slti_lower_site,
    .is_cull_vxrange_site = is_cull_vxrange_site,
    .is_cull_range_site = is_cull_range_site,
    .is_local_viewport_width_site = is_local_viewport_width_site,
    .is_cull_plane_nx_site = is_cull_plane_nx_site,
    .is_cull_xclip_load_site = is_cull_xclip_load_site,
    .is_cull_clip_edge_x_load_site = is_cull_clip_edge_x_load_site,
    .is_backdrop_site = is_backdrop_site,
    .is_cull_w_imm = is_cull_w_imm,
    .auto_cull_on = auto_cull_on,
    .backdrop_preload = backdrop_preload,
    .x_margin = x_margin,
    .activation_margin = activation_margin,
    .cull_sxy_and = cull_sxy_and,
    .cull_sltu_band = cull_sltu_band,
    .cull_bltz = cull_bltz,
    .cull_bltz_hi = cull_bltz_hi,
    .cull_bgez = cull_bgez,
    .screen_x_bound = screen_x_bound,
    .depth_bound = depth_bound,
    .cull_slti = cull_slti,
    .cull_slti_lower = cull_slti_lower,
    .cull_sltiu = cull_sltiu,
    .cull_vxrange = cull_vxrange,
    .player_x_bound = player_x_bound,
    .cull_lui_hi = cull_lui_hi,
    .local_viewport_width = local_viewport_width,
    .plane_nx = plane_nx,
    .xclip_bound = xclip_bound,
    .clip_edge_x = clip_edge_x,
    .clip_edge_width = clip_edge_width,
    .backdrop_x = backdrop_x,
    .backdrop_value = backdrop_value,
    .nclip_branch = nclip_branch,
    .masked_reject_site = masked_reject_site,
    .cull_scale_site = cull_scale_site,
    .aspect_cone_site = aspect_cone_site,
    .cull_keep_site = cull_keep_site,
    .cull_packed_x_site = cull_packed_x_site,
    .angle_site = angle_site,
    .cull_site = cull_site,
    .func_has_screen_cull = func_has_screen_cull,
    .cull_bltz_at = cull_bltz_at,
    .sxy_cull_vertex_reg = sxy_cull_vertex_reg,
    .backdrop_kind_at = backdrop_kind_at,
    .backdrop_ring_note = backdrop_ring_note,
    .sprite_tag = sprite_tag,
};

} // namespace

const PsxWsInterpHooks* g_psx_ws = &kNeutral;

// Only the pointer is stored, so the caller's row must stay alive until another one is installed.
void psx_ws_interp_hooks_set(const PsxWsInterpHooks* hooks) { g_psx_ws = hooks ? hooks : &kNeutral; }
void psx_ws_interp_hooks_reset(void) { g_psx_ws = &kNeutral; }
const PsxWsInterpHooks* psx_ws_interp_hooks_neutral(void) { return &kNeutral; }
