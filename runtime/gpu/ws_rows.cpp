// The widescreen engine's rows in the GPU, the interpreter and the
// geometry coprocessor. They are installed only while a widescreen mode is
// configured: every installed row takes GP0 packets off the short path and
// makes the interpreter consult its sites, so without a mode the neutral
// rows stay and both run at full speed.
#include "devices/gte/gte_hooks.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_ll_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "gpu/ws_bg2d.h"
#include "gpu/ws_nw.h"
#include "gpu/ws_place.h"
#include "gpu/ws_tags.h"
#include "interp/ws_interp_hooks.h"

namespace {

// ---- GP0 execution ----
int32_t disp_w_row() { return ws_disp_w(); }
int native_scene_row() { return ws::native_scene() ? 1 : 0; }
// Asks the shared layout for its first two outputs only. The width handed back is therefore the
// local player's unwidened half of the display, not the widened width that other callers take from
// the third output.
int layout_row(int32_t* left, int32_t* width) { return ws_local_viewport_layout(left, width, nullptr, nullptr); }
// A GPU reset frees every tag; so does a snapshot load, whose stamps would
// belong to another run of frames.
void reset_scene_row() {
    // Both halves are needed here. The scene stamps are compared with the frame counter by signed
    // difference, so a stamp left ahead of a restored counter would still look recent.
    ws_scene_restore_reset();
    ws::tags_reset();
}
int hud_anchor_row(int32_t* side, int32_t* projected) { return ws_explicit_hud_anchor_ex(side, projected); }
// The result points at one static record that the next successful call overwrites, so a caller
// must finish with it, or copy it, before asking again. Null means that no item applies to the
// current packet, and the old contents then stay in the record.
const GpuWsUiItem* auto_ui_item_row() {
    static GpuWsUiItem out;
    const WsUiItem* it = ws_auto_ui_item();
    if (!it) return nullptr;
    out = GpuWsUiItem{it->src, it->centred};
    return &out;
}
// Has the same lifetime rule as auto_ui_item_row, with a record of its own. Only the anchor and
// the tiling fields cross over; the span fields written by gpu_ws_tag_stretched_prim are not part
// of what the GPU receives here.
const GpuWsScreenTag* screen_tag_row() {
    static GpuWsScreenTag out;
    const WsScreenTag* t = ws_screen_tag();
    if (!t) return nullptr;
    out = GpuWsScreenTag{t->anchor_x, t->period, t->tile_w};
    return &out;
}

int32_t sprt_row(int32_t* x, int32_t* y, int32_t size, int32_t* h) { return ws_sprt_fixed_transform(x, y, size, h); }

// Translates between two separate record types, so a field added to the engine's view reaches the
// GPU only when it is added here as well.
GpuWsView gpu_view(const WsView& v) { return GpuWsView{v.shift, v.left_reveal, v.right_reveal}; }
void view_current_row(GpuWsView* out) {
    // Starts from zero so that the GPU gets a zero shift and zero reveals for whatever the call
    // leaves unset.
    WsView v{};
    ws_view_current(&v);
    *out = gpu_view(v);
}
void view_packet_row(GpuWsView* out) {
    WsView v{};
    ws_view_packet(&v);
    *out = gpu_view(v);
}

// Starts from a copy of the neutral row and overrides single entries. A hook that is added to
// GpuWsHooks but not assigned here keeps its neutral behaviour even in a widescreen mode.
GpuWsHooks make_gpu_row() {
    GpuWsHooks r = *gpu_ws_hooks_neutral();
    r.present_native_43 = gpu_ws_present_native_43;
    r.native_scene = native_scene_row;
    r.nw_offset = ws_nw_offset;
    r.nw_configured_offset = ws_nw_configured_offset;
    r.disp_x = ws_disp_x;
    r.disp_w = disp_w_row;
    r.local_viewport_divider = ws_local_viewport_divider;
    r.local_viewport_draw_target = ws_local_viewport_draw_target;
    r.display_viewport_draw_target = ws_display_viewport_draw_target;
    r.local_viewport_layout = layout_row;
    r.nw_sync_target = ws_nw_sync_target;
    // Points at the local wrapper because the GPU has one reset hook while the engine has two
    // stores to clear, the scene stamps and the tag tables.
    r.reset_scene_state = reset_scene_row;
    r.explicit_hud_anchor_ex = hud_anchor_row;
    r.prim_is_tagged = psx_ws_prim_is_tagged;
    r.auto_ui_item = auto_ui_item_row;
    r.screen_tag = screen_tag_row;
    r.tagged_anchor = ws_tagged_anchor;
    r.auto_ui_transform_rect = ws_auto_ui_transform_rect;
    r.auto_ui_transform_quad = ws_auto_ui_transform_quad;
    r.auto_ui_transform_part = ws_auto_ui_transform_part;
    r.screen_transform_quad = ws_screen_transform_quad;
    r.sprt_fixed_transform = sprt_row;
    r.view_current = view_current_row;
    r.view_packet = view_packet_row;
    r.view_enabled = ws_view_enabled;
    r.prim_in_backdrop = ws_prim_in_backdrop;
    r.bg2d_host_packet = ws_bg2d_host_packet;
    r.bdx_evaluate = ws_bdx_evaluate;
    r.nw_backdrop_stretch_quad = ws_nw_backdrop_stretch_quad;
    r.nw_radial_mask_transform = ws_nw_radial_mask_transform;
    r.nw_hud_shift = ws_nw_hud_shift;
    r.nw_hud_shift_vertices = ws_nw_hud_shift_vertices;
    r.repeat_textured_rect_reveal = ws_repeat_textured_rect_reveal;
    r.native_wide_projective_draw = native_wide_projective_draw;
    r.keep_oversized_triangle = ws_keep_oversized_triangle;
    return r;
}
// Built during static initialisation, so the neutral row must already be obtainable at that point.
// The address of this object also serves as its identity: rows_out compares against it to tell
// whether this row is the one installed.
const GpuWsHooks kGpuRow = make_gpu_row();

// ---- the DMA walk ----
const GpuWsListHooks kListRow = {ws_ui_prepass_list, ws_ui_validate_header, ws_ui_validate_node, ws_ui_validate_words,
                                 ws_ui_result_valid};

// ---- the interpreter ----
uint32_t u_sxy_and(uint32_t a, uint32_t b) { return psx_ws_cull_sxy_and(a, b); }
uint32_t u_sltu_band(uint32_t x, uint32_t bound) { return (uint32_t)psx_ws_cull_sltu_band(x, bound); }
// The row passes register values as uint32_t, while the sign tests take int32_t. The cast keeps
// the bits, so 0xFFFFFFFF arrives as -1 and counts as negative.
int32_t i_bltz(uint32_t x) { return psx_ws_cull_bltz((int32_t)x); }
int32_t i_bltz_hi(uint32_t x) { return psx_ws_cull_bltz_hi((int32_t)x); }
int32_t i_bgez(uint32_t x) { return psx_ws_cull_bgez((int32_t)x); }
// A bound travels out and back as a signed number. A result of -1 returns to the interpreter as
// 0xFFFFFFFF, the same bits a register would hold.
uint32_t u_screen_x_bound(uint32_t v) { return (uint32_t)ws_screen_x_bound((int32_t)v); }
uint32_t u_depth_bound(uint32_t v) { return (uint32_t)ws_depth_bound((int32_t)v); }
// Only the tested value becomes signed; the immediate goes on as the raw 32 bits the interpreter
// supplied. u_sltiu below leaves both operands unsigned, so the two must not be merged.
uint32_t u_slti(uint32_t x, uint32_t imm) { return (uint32_t)psx_ws_cull_slti((int32_t)x, imm); }
uint32_t u_slti_lower(uint32_t x, uint32_t imm) { return (uint32_t)psx_ws_cull_slti_lower((int32_t)x, imm); }
uint32_t u_sltiu(uint32_t x, uint32_t imm) { return (uint32_t)psx_ws_cull_sltiu(x, imm); }
uint32_t u_vxrange(uint32_t x, uint32_t imm) { return (uint32_t)psx_ws_cull_vxrange(x, imm); }
uint32_t u_player(uint32_t v) { return (uint32_t)ws_player_x_bound((int32_t)v); }
uint32_t u_plane(uint32_t v) { return (uint32_t)ws_plane_nx((int32_t)v); }
uint32_t u_xclip(uint32_t v) { return (uint32_t)ws_xclip_bound((int32_t)v); }
uint32_t u_clip_edge(uint32_t v, uint32_t w) { return (uint32_t)psx_ws_clip_edge_x((int32_t)v, (int32_t)w); }
uint32_t u_clip_edge_width() { return (uint32_t)psx_ws_clip_edge_width(); }
// The result is cut to 16 bits to match the halfword it replaces, so a value beyond the int16_t
// range would wrap: 32768 comes back as -32768.
int16_t backdrop_x(int16_t x) { return (int16_t)ws_backdrop_x(x); }
uint32_t backdrop_value(uint32_t v, int32_t is_last, int32_t magnitude) {
    return (uint32_t)ws_backdrop_value((int32_t)v, is_last, magnitude);
}
// The word count changes from uint32_t to int, here and in the two adapters that follow, so
// callers must keep it below 2^31.
int32_t func_has_screen_cull(const uint32_t* w, uint32_t n) { return psx_ws_func_has_screen_cull(w, (int)n); }
int32_t cull_bltz_at(const uint32_t* w, uint32_t n, uint32_t i) { return psx_ws_cull_bltz_at(w, (int)n, (int)i); }
int32_t backdrop_kind_at(const uint32_t* w, uint32_t n, uint32_t start, uint32_t pc, int16_t* parameter) {
    // Starts at zero so that the parameter is defined even when the search writes no magnitude.
    int32_t magnitude = 0;
    const int32_t kind = psx_ws_backdrop_kind_at(w, (int)n, start, pc, &magnitude);
    // The parameter is optional and 16 bits wide. A magnitude of -5 survives the cut, while 40000
    // would come back as -25536.
    if (parameter) *parameter = (int16_t)magnitude;
    return kind;
}
void backdrop_ring_note(uint32_t pc, int32_t kind, int32_t magnitude, uint32_t input, uint32_t output, int32_t ext,
                        uint32_t cam, uint32_t cnt, uint32_t base, uint32_t dl) {
    // Input and output are recorded as signed values. The cam argument keeps just its low half,
    // sign-extended, so 0x0001FFF0 is noted as -16.
    psx_ws_backdrop_ring_note(pc, kind, magnitude, (int32_t)input, (int32_t)output, ext, (int16_t)cam, (int32_t)cnt,
                              base, dl);
}
int32_t x_margin() { return ws_x_margin(); }
int32_t activation_margin() { return psx_ws_activation_margin(); }

// Unlike the GPU and GTE rows, this table has no neutral copy beneath it. A member left out gets
// its default initialiser or null rather than a neutral function, so each new hook needs an entry
// here. The entries must also stay in the declaration order of PsxWsInterpHooks, as C++ requires
// of designated initialisers.
const PsxWsInterpHooks kInterpRow = {
    .is_cull_negsub_site = psx_ws_is_cull_negsub_site,
    .is_cull_screen_x_site = psx_ws_is_cull_screen_x_site,
    .is_cull_branch_keep_site = psx_ws_is_cull_branch_keep_site,
    .is_cull_bltz_site = psx_ws_is_cull_bltz_site,
    .is_cull_bgez_site = psx_ws_is_cull_bgez_site,
    .is_cull_bias_site = psx_ws_is_cull_bias_site,
    .is_cull_bias_lower_site = psx_ws_is_cull_bias_lower_site,
    .is_signed_x_bound_site = psx_ws_is_signed_x_bound_site,
    .is_cull_depth_site = psx_ws_is_cull_depth_site,
    .is_cull_slti_site = psx_ws_is_cull_slti_site,
    .is_cull_slti_lower_site = psx_ws_is_cull_slti_lower_site,
    .is_cull_vxrange_site = psx_ws_is_cull_vxrange_site,
    .is_cull_range_site = psx_ws_is_cull_range_site,
    .is_local_viewport_width_site = psx_ws_is_local_viewport_width_site,
    .is_cull_plane_nx_site = psx_ws_is_cull_plane_nx_site,
    .is_cull_xclip_load_site = psx_ws_is_cull_xclip_load_site,
    .is_cull_clip_edge_x_load_site = psx_ws_is_cull_clip_edge_x_load_site,
    .is_backdrop_site = psx_ws_is_backdrop_site,
    .is_cull_w_imm = psx_ws_is_cull_w_imm,
    .auto_cull_on = psx_ws_auto_cull_on,
    .backdrop_preload = psx_ws_backdrop_preload,
    .x_margin = x_margin,
    .activation_margin = activation_margin,
    .cull_sxy_and = u_sxy_and,
    .cull_sltu_band = u_sltu_band,
    .cull_bltz = i_bltz,
    .cull_bltz_hi = i_bltz_hi,
    .cull_bgez = i_bgez,
    .screen_x_bound = u_screen_x_bound,
    .depth_bound = u_depth_bound,
    .cull_slti = u_slti,
    .cull_slti_lower = u_slti_lower,
    .cull_sltiu = u_sltiu,
    .cull_vxrange = u_vxrange,
    .player_x_bound = u_player,
    .cull_lui_hi = psx_ws_cull_lui_hi,
    .local_viewport_width = psx_ws_local_viewport_width,
    .plane_nx = u_plane,
    .xclip_bound = u_xclip,
    .clip_edge_x = u_clip_edge,
    .clip_edge_width = u_clip_edge_width,
    .backdrop_x = backdrop_x,
    .backdrop_value = backdrop_value,
    .nclip_branch = ws_nclip_branch,
    .masked_reject_site = psx_ws_masked_reject_site,
    .cull_scale_site = psx_ws_cull_scale_site,
    .aspect_cone_site = psx_ws_aspect_cone_site,
    .cull_keep_site = psx_ws_cull_keep_site,
    .cull_packed_x_site = psx_ws_cull_packed_x_site,
    .angle_site = psx_ws_angle_site,
    .cull_site = ws_cull_site,
    .func_has_screen_cull = func_has_screen_cull,
    .cull_bltz_at = cull_bltz_at,
    .sxy_cull_vertex_reg = psx_ws_sxy_cull_vertex_reg,
    .backdrop_kind_at = backdrop_kind_at,
    .backdrop_ring_note = backdrop_ring_note,
    .sprite_tag = ws_sprite_tag,
};

// ---- the geometry coprocessor ----
void note_sxy(int x, int y) { gpu_ws_note_gte_sxy(x, y); }
// Follows the same pattern as make_gpu_row. The projection hook set here feeds the vertex counts
// in the scene record, from which ws_game_mode gets its geometry stamp.
GteWidescreenRow make_gte_row() {
    GteWidescreenRow r = *gte_widescreen_row_neutral();
    r.note_gte_project = psx_ws_note_gte_project;
    r.note_gte_sxy = note_sxy;
    r.present_native_43 = gpu_ws_present_native_43;
    r.precise_nclip_enabled = gpu_ws_precise_nclip_enabled;
    return r;
}
const GteWidescreenRow kGteRow = make_gte_row();

// Withdraws each row only where the installed pointer is this unit's own, so a row that somebody
// else installed stays in place. With none of these rows installed the call changes nothing, which
// lets both rows_update and ws_engine_clear use it freely.
void rows_out() {
    if (g_gpu_ws == &kGpuRow) gpu_set_ws_hooks(nullptr);
    if (gpu_ws_list_hooks() == &kListRow) {
        gpu_set_ws_list_hooks(nullptr);
        gpu_list_row_follow(0);
    }
    if (g_psx_ws == &kInterpRow) {
        psx_ws_interp_hooks_set(nullptr);
        psx_ws_interp_live_set(0);
    }
    if (KelvaniteV4::GTE::g_ws_row == &kGteRow) gte_widescreen_row_reset();
}

}  // namespace

namespace ws {

// Has to run after a change of ws_mode, the one input it reads. Modes 1 and 2 get the same rows,
// and the hooks behind them tell the two apart. Repeating the call in the same mode just sets the
// same pointers again.
void rows_update() {
    if (ws_mode == 0) return rows_out();
    gpu_set_ws_hooks(&kGpuRow);
    gpu_set_ws_list_hooks(&kListRow);
    // The switch goes on after its table is in place; the interpreter's live flag below keeps the
    // same order.
    gpu_list_row_follow(1);
    psx_ws_interp_hooks_set(&kInterpRow);
    psx_ws_interp_live_set(1);
    gte_widescreen_row_set(&kGteRow);
}

}  // namespace ws

// The whole engine back to "widescreen off", with the neutral rows.
void ws_engine_clear() {
    // Comes first, so that the hooks are detached before the state they read is cleared. It does
    // not look at ws_mode, so the rows go whatever mode was configured.
    rows_out();
    ws::config_reset();
    ws::cull_sites_reset();
    ws::cone_reset();
    ws::backdrop_reset();
    ws::split_reset();
    ws::scene_reset();
    ws::auto_cull_reset();
    // The width sites are held twice, in the split record and in the interpreter's registered
    // lists. split_reset empties the first and this call the second; dropping either would leave
    // the two disagreeing.
    psx_ws_interp_sites_clear();
    ws::tags_reset();
    ws::prepass_reset();
    ws::place_reset();
    ws::nw_reset();
    ws::bdx_reset();
    ws::views_reset();
    ws::bg2d_reset();
}
