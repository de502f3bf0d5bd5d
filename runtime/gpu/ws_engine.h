// The widescreen engine: configuration and margins, cull sites and their
// evaluators, angle widening and the aspect cone, backdrop columns,
// split-screen viewports, the scene inputs and automatic cull detection.
// Start-up, the frame loop, mods and the inspection server call these; the
// interpreter, GP0 execution and the geometry coprocessor reach them
// through the rows ws_rows.cpp installs while a configuration is live.
// Emulation thread only.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- configuration and margins ----
void gpu_ws_configure(int num, int den, uint32_t anchor_addr, int hud_sprt, int mode);
void gpu_ws_set_full_2d(int on);
void gpu_ws_set_gte_game_mode(int on);
// Of the three interface switches, this one and the next only matter once
// gpu_ws_set_auto_ui_squash has let the engine look for interface items.
void gpu_ws_set_auto_ui_in_place(int on);
// Scales both axes by f = sqrt(4/3 * xnum / xden), but outside mode 2 and only while the term
// under the root is below 1. A ratio of 1/2 gives f of about 0.816; a ratio of 3/4 gives exactly 1
// under the root, so placement stays plain.
void gpu_ws_set_auto_ui_proportional(int on);
// Without this switch ws_auto_ui_item returns null for each packet. It also needs a ratio other
// than 1 and a packet with a known source address, so turning it on alone need not move anything.
void gpu_ws_set_auto_ui_squash(int on);
void gpu_ws_set_clear_reveal(int on);
// The switch is only a request: gpu_ws_precise_nclip_enabled answers 1 when it is on and
// ws_x_margin is above zero as well.
void gpu_ws_set_precise_nclip(int on);
// The configuration record starts this at -1 and not at 0, which keeps an override of zero pixels
// distinct from the state where none has been set.
void gpu_ws_set_margin_override(int px);
int gpu_ws_set_cull_guard_pixels(int px);
int gpu_ws_set_activation_guard_pixels(int px);
void gpu_ws_set_local_view_only(int on);
void gpu_ws_set_local_view_scope(int on);
int gpu_ws_local_view_only(void);
// Zero or less counts as no widening for the callers that test it: precise NCLIP stays off and
// radial masks keep their size.
int32_t ws_x_margin(void);
int32_t psx_ws_x_margin_320(void);
int32_t psx_ws_activation_margin(void);
// W, H and E of the current display.
int32_t ws_disp_w(void);
int32_t ws_cull_half_width(void);
// The extra per side, E, as configured. The native-wide picture is W + 2 * E wide, so W = 320 and
// E = 53 give 426. Callers in the geometry unit test the scene themselves before they use it;
// ws_nw_extra, for example, returns 0 when the scene is not widened.
int32_t ws_nw_configured_offset(void);
// The extra per side as it applies now. The geometry code takes a value below 1 to mean that
// nothing may be moved or stretched, even when the configured offset is positive.
int32_t ws_nw_offset(void);
int32_t gpu_ws_display_width(void);

// The debug record, fields in the documented order.
typedef struct GpuWsDebug {
    // Field order is layout here. The sixteen 32-bit fields ahead of frame put it at byte 64 with
    // no padding; the eleven after it leave four bytes of padding before the 64-bit interface
    // counters at byte 120 where 64-bit integers are 8-aligned. Adding a field in the middle moves
    // all that follow it.
    int32_t squash_ratio_active, squash_in_effect, game_mode, native_43;
    int32_t margin, activation_margin, xnum, xden, mode, nw_extra, view_active;
    int32_t view_left, view_right, view_shift, view_pad_left, view_pad_right;
    int64_t frame;
    int32_t bg2d_generation, last_tag_stamp, last_3d_stamp, gte_prev_verts, sust_world3d_stamp;
    int32_t ovh_prev, sust_ovh_stamp;
    // ui_prepass_rank is -1 when the prepass reports 0xFFFF, so a reader needs no knowledge of the
    // 16-bit marker.
    int32_t auto_ui_squash, auto_ui_in_place, auto_ui_dense, ui_prepass_rank;
    // Candidates rise when a packet matches its prepass item by key, length and hash; transforms
    // rise when such an item has been placed. In the placement unit the second step follows the
    // first, so a gap between the two comes from a lookup made for another purpose.
    int64_t auto_ui_candidates, auto_ui_transforms;
    uint64_t cone[8];
    uint32_t cone_highwater[3];
    uint64_t angle_calls, angle_43_identity;
    uint32_t angle_max_vanilla, angle_max_widened;
} GpuWsDebug;
// The record is gathered in pieces: scene_debug, cone_debug and place_debug each fill the fields
// of their own unit. A new field needs one of these, or the function itself, to write it.
void gpu_ws_get_debug(GpuWsDebug* record);

// ---- cull site lists and evaluators ----
void gpu_ws_set_cull_screen_x_sites(const uint32_t* a, int n);
// Each unit's lists are dropped by the engine's whole reset, so sites have to be set again after
// ws_engine_clear.
void gpu_ws_set_explicit_cull_sites(const uint32_t* bias, int nb, const uint32_t* slti, int ns, const uint32_t* range,
                                    int nr);
void gpu_ws_set_bias_lower_cull_sites(const uint32_t* a, int n);
void gpu_ws_set_slti_lower_cull_sites(const uint32_t* a, int n);
void gpu_ws_set_negsub_cull_sites(const uint32_t* a, int n);
void gpu_ws_set_vxrange_cull_sites(const uint32_t* a, int n);
void gpu_ws_set_depth_cull_sites(const uint32_t* a, int n);
void gpu_ws_set_plane_nx_sites(const uint32_t* a, int n);
void gpu_ws_set_xclip_load_sites(const uint32_t* a, int n);
void gpu_ws_set_branch_cull_sites(const uint32_t* bltz, int nl, const uint32_t* bgez, int ng, const uint32_t* keep,
                                  int nk);
void gpu_ws_set_clip_edge_x_load_sites(const uint32_t* a, int n, int width);
int32_t psx_ws_clip_edge_width(void);
// The fifteen lists by their lookups.
int32_t psx_ws_is_cull_screen_x_site(uint32_t pc);
// Guest addresses are compared in their 29-bit form, so 0x80012340 and 0xA0012340 both mean
// 0x00012340. The shared helper for this, listed, masks only the pc it is given; the entries of
// the list must have been masked when they were stored.
int32_t psx_ws_is_cull_bias_site(uint32_t pc);
int32_t psx_ws_is_cull_slti_site(uint32_t pc);
int32_t psx_ws_is_cull_range_site(uint32_t pc);
int32_t psx_ws_is_cull_bias_lower_site(uint32_t pc);
int32_t psx_ws_is_cull_slti_lower_site(uint32_t pc);
int32_t psx_ws_is_cull_negsub_site(uint32_t pc);
int32_t psx_ws_is_cull_vxrange_site(uint32_t pc);
int32_t psx_ws_is_cull_depth_site(uint32_t pc);
int32_t psx_ws_is_cull_plane_nx_site(uint32_t pc);
int32_t psx_ws_is_cull_xclip_load_site(uint32_t pc);
int32_t psx_ws_is_cull_bltz_site(uint32_t pc);
int32_t psx_ws_is_cull_bgez_site(uint32_t pc);
int32_t psx_ws_is_cull_branch_keep_site(uint32_t pc);
int32_t psx_ws_is_cull_clip_edge_x_load_site(uint32_t pc);

// From here on a site is an address together with its instruction word, and the matching lookups
// take both. These kinds have interpreter registration lists of their own, numbered from 15 up,
// after the fifteen plain address lists. register_sites passes on at most 256 addresses per list.
void gpu_ws_set_masked_reject_sites(const uint32_t* addresses, const uint32_t* words, const uint32_t* masks, int n);
void gpu_ws_set_packed_x_sites(const uint32_t* addresses, const uint32_t* words, int n);
void gpu_ws_set_cull_keep_sites(const uint32_t* addresses, const uint32_t* words, const int32_t* results, int n);
void gpu_ws_set_cull_scale_sites(const uint32_t* addresses, const uint32_t* words, const int32_t* operand_flags,
                                 const int32_t* half_extents, int n);
// Four fold entries per group in each fold array.
void gpu_ws_set_sxy_cull_sites(const uint32_t* kinds, const uint32_t* fold_addresses, const uint32_t* fold_words,
                               const uint32_t* vertex_registers, const uint32_t* consumer_addresses,
                               const uint32_t* consumer_words, int n);
void gpu_ws_set_signed_x_bound_sites(const uint32_t* addresses, const uint32_t* words, int n);
// Native mod interface; 0 when the input breaks the rules and nothing changed.
int psx_mod_set_native_wide_nclip_sites(const uint32_t* addresses, const uint32_t* words, int n);
int psx_mod_set_native_wide_nclip_zero_sites(const uint32_t* addresses, const uint32_t* words, int n);
int psx_mod_set_native_wide_nclip_previous_site(uint32_t address, uint32_t word);
uint64_t gpu_ws_native_wide_nclip_rescues(void);

int32_t psx_ws_cull_slti(int32_t x, uint32_t bound);
int32_t psx_ws_cull_slti_lower(int32_t x, uint32_t word);
int32_t psx_ws_cull_bltz(int32_t x);
int32_t psx_ws_cull_bgez(int32_t x);
int32_t psx_ws_cull_bltz_hi(int32_t x);
// The MIPS instruction compares unsigned, so one test covers both ends of a range: -1 reads as
// 0xFFFFFFFF and is not below 320. Hence x is unsigned here, while the slti form above takes it
// signed.
int32_t psx_ws_cull_sltiu(uint32_t x, uint32_t bound);
int32_t psx_ws_cull_sltu_band(uint32_t x, uint32_t bound);
int32_t psx_ws_cull_vxrange(uint32_t x, uint32_t imm);
uint32_t psx_ws_cull_lui_hi(uint32_t imm);
int32_t ws_screen_x_bound(int32_t v);
int32_t psx_ws_clip_edge_x(int32_t v, int32_t width);
int32_t ws_xclip_bound(int32_t v);
int32_t ws_depth_bound(int32_t z);
int32_t ws_player_x_bound(int32_t v);
int32_t ws_cull_scale(int32_t v, int32_t half);
int32_t ws_plane_nx(int32_t nx);
uint32_t psx_ws_cull_sxy_and(uint32_t acc, uint32_t v);
int32_t ws_cull_keep_result(int32_t r, int32_t keep);
int32_t ws_masked_reject(uint32_t v, uint32_t mask);

int32_t psx_ws_masked_reject_site(uint32_t pc, uint32_t word, uint32_t v, int32_t taken);
int32_t psx_ws_cull_keep_site(uint32_t pc, uint32_t word, uint32_t r, uint32_t* out);
int32_t psx_ws_cull_packed_x_site(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t* out);
int32_t psx_ws_cull_scale_site(uint32_t pc, uint32_t word, uint32_t a, uint32_t b, uint32_t* out);
int32_t psx_ws_is_signed_x_bound_site(uint32_t pc, uint32_t word);
// The lookup reads guest code through this callback, so its caller decides where words come from.
// sxy_fold_word has the matching signature and reads main RAM.
typedef uint32_t (*psx_ws_fold_reader)(uint32_t address);
uint32_t psx_ws_sxy_cull_vertex_reg(uint32_t pc, uint32_t word, psx_ws_fold_reader read_word);
// Main RAM's word at an address, all ones above 8 MiB.
uint32_t sxy_fold_word(uint32_t address);
int32_t ws_nclip_branch(uint32_t pc, uint32_t word, uint32_t v, int32_t taken);

// ---- angle widening and the aspect cone ----
void gpu_ws_set_angle_sites(const uint32_t* addresses, const uint32_t* words, int n);
int32_t psx_ws_angle_site(uint32_t pc, uint32_t word, uint32_t* out);
int32_t ws_angle_widen(int32_t a);
int32_t psx_ws_widen_angle_q12(int32_t a, int32_t extra);
int psx_ws_aspect_cone_contains(int32_t x, int32_t z, int32_t y, int32_t fx, int32_t fz, int32_t fy, int32_t cos_q10,
                                int32_t extra);
void gpu_ws_set_aspect_cone(const uint32_t* addresses, const uint32_t* words, const int32_t* thresholds,
                            const uint32_t* object_regs, const uint32_t* x_regs, const uint32_t* z_regs,
                            const uint32_t* y_regs, const int32_t* queue_guards, int n, uint32_t forward_addr,
                            const uint32_t* forward_offsets, uint32_t object_type_offset, int hysteresis_pixels,
                            int queue_reserve, const uint32_t* queue_count_addrs, const uint32_t* queue_capacities,
                            const uint32_t* queue_type_masks);
int32_t psx_ws_aspect_cone_site(CPUState* cpu, uint32_t pc, uint32_t word, uint32_t status, uint32_t* out);
int32_t ws_aspect_cone_result(uint32_t pc, uint32_t status, uint32_t object, int32_t x, int32_t z, int32_t y);
// {address | 0x80000000, unused, the eight counters}
typedef struct GpuWsConeSiteDebug {
    // The second word keeps the 64-bit counters at byte 8 and the whole record at 72 bytes.
    uint32_t address, unused;
    uint64_t counters[8];
} GpuWsConeSiteDebug;
int gpu_ws_get_aspect_cone_site_debug(uint32_t pc, GpuWsConeSiteDebug* out);

// ---- backdrop columns ----
void psx_ws_set_backdrop_sites(const uint32_t* addresses, int n);
int32_t psx_ws_is_backdrop_site(uint32_t pc);
int32_t ws_backdrop_x(int32_t x);
int32_t psx_ws_backdrop_preload(void);
int32_t psx_ws_backdrop_kind_at(const uint32_t* words, int n, uint32_t base, uint32_t address, int32_t* magnitude);
int32_t ws_backdrop_value(int32_t value, int32_t is_last, int32_t magnitude);
void gpu_ws_set_adaptive_backdrop_preload(int on);
extern int32_t g_ws_bd_margin;
void psx_ws_backdrop_ring_note(uint32_t pc, int32_t kind, int32_t magnitude, int32_t unwidened, int32_t widened,
                               int32_t ext, int32_t cam, int32_t cnt, uint32_t base, uint32_t dl);
int psx_ws_backdrop_ring_json(char* buffer, int size);

// ---- split-screen local viewports ----
int ws_local_viewport_layout(int32_t* x, int32_t* l, int32_t* wide, int32_t* e);
// Left edge of the picture, to be used with ws_disp_w: HUD placement takes X0 as the left edge, X0
// + W as the right one and X0 + W / 2 as the centre. Code that assumes zero here would misplace
// elements when the picture starts further right.
int32_t ws_disp_x(void);
int32_t gpu_ws_netplay_local_viewport_base_x(void);
int32_t gpu_ws_netplay_local_viewport_width(void);
int ws_local_viewport_draw_target(int32_t* x_out);
int ws_display_viewport_draw_target(int32_t* x_out);
int ws_local_viewport_divider(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour15, int semi);
int32_t psx_ws_is_local_viewport_width_site(uint32_t pc);
uint32_t psx_ws_local_viewport_width(uint32_t v);
void gpu_ws_set_local_viewport_width_sites(const uint32_t* addresses, int n);
void gpu_ws_set_local_viewport_native_wide(int on);
void gpu_ws_set_local_viewport_state_gate(uint32_t addr, const uint32_t* values, int n);
void gpu_ws_set_netplay_local_viewport(int active, int slot);
// The native-wide target follows mode, scene and draw area.
void ws_nw_sync_target(void);

// ---- scene inputs ----
typedef int (*psx_ws_scene_predicate)(void);
void psx_ws_note_gte_project(int n);
int ws_game_mode(void);
// The configuration record has room for sixteen values, kept with their count beside the address.
void gpu_ws_set_gameplay_state_gate(uint32_t addr, const uint32_t* values, int n);
void psx_mod_set_world_scene_predicate(psx_ws_scene_predicate fn);
// A new predicate also clears the hold of the 4:3 decision, so a state held on behalf of the old
// one does not carry over.
void psx_mod_set_retained_scene_predicate(psx_ws_scene_predicate fn);
// While this predicate answers true the scene counts as not wide: the native-wide extra is 0 and
// HUD elements are not shifted. Placement in mode 0 does not ask it.
void gpu_ws_set_native_scene_predicate(psx_ws_scene_predicate fn);
// Sprite tags stamp the frame they were applied in.
void ws_note_tag_applied(void);
// The scene is shown at 4:3; the native-wide picture is presented.
int gpu_ws_present_native_43(void);
int ws_native_wide_active(void);
// A snapshot restore: every stamp far in the past.
void ws_scene_restore_reset(void);

// ---- automatic cull detection ----
void gpu_ws_set_cull_imms(const int32_t* w_values, int w_count, const int32_t* h_values, int h_count);
int32_t psx_ws_is_cull_w_imm(uint32_t v);
// Two separate switches in the configuration, both off by default.
void gpu_ws_set_auto_hooks(int cull, int backdrop);
int32_t psx_ws_auto_cull_on(void);
int32_t psx_ws_func_has_screen_cull(const uint32_t* words, int n);
int32_t psx_ws_cull_bltz_at(const uint32_t* words, int n, int i);
int32_t ws_cull_site(uint32_t pc);

#ifdef __cplusplus
}
#endif
