// The widescreen row GP0 execution consults, its neutral row (nothing
// widened, moved or tagged), the texture-bank row, the widescreen settings
// and tables kept in the GPU module, and the console's polygon size limit.
#include "gpu/gpu_ws_hooks.h"

#include <string.h>

#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"

namespace {

// The functions up to drop_oversized fill the neutral row. Those with a result answer 0, false or
// null, except neutral_width, and those with pointers leave the caller's values as they were,
// except no_view. One function serves several entries of the same signature, so giving one entry a
// new answer needs a function of its own.
int no() { return 0; }
int32_t zero() { return 0; }
int32_t neutral_width() { return GPU_WS_NEUTRAL_DISP_W; }
// Writes the zeros out instead of leaving the view alone, so a caller that passes an unset
// structure still gets a defined one.
void no_view(GpuWsView* out) { *out = GpuWsView{0, 0, 0}; }
int no_anchor_ex(int32_t*, int32_t*) { return 0; }
uint32_t no_slot() { return 0; }
void nothing() {}
const GpuWsUiItem* no_item() { return nullptr; }
const GpuWsScreenTag* no_tag() { return nullptr; }
int no_x(int32_t*) { return 0; }
int no_divider(int32_t, int32_t, int32_t, int32_t, uint32_t, int) { return 0; }
int no_layout(int32_t*, int32_t*) { return 0; }
int no_rect(int32_t*, int32_t*, int32_t*, int32_t*) { return 0; }
void keep_quad(int32_t*, int32_t*) {}
void keep_xs(int32_t*) {}
int no_radial(int32_t*, int32_t*) { return 0; }
int32_t no_shift(int32_t, int32_t) { return 0; }
void no_vertex_shift(int32_t*, int) {}
int32_t no_transform(int32_t*, int32_t*, int32_t, int32_t*) { return 0; }
void no_reveal(int32_t, int32_t, int32_t, int32_t, int, int, int, int) {}
// Answering 0 lets the size limit stand: gpu_triangle_rejected turns it into 1, rejected.
int drop_oversized(const int32_t*, const int32_t*, int, int) { return 0; }

// Callers go through the pointers without a null test, so a new entry in GpuWsHooks needs an
// initializer here too, in the order of its declaration.
const GpuWsHooks kNoWs = {
    .present_native_43 = no,
    .native_scene = no,
    .nw_offset = zero,
    .nw_configured_offset = zero,
    .disp_x = zero,
    .disp_w = neutral_width,
    .view_current = no_view,
    .view_packet = no_view,
    .view_enabled = no,
    .explicit_hud_anchor_ex = no_anchor_ex,
    .prim_is_tagged = no,
    .prim_in_backdrop = no,
    .bg2d_host_packet = no_slot,
    .bdx_evaluate = nothing,
    .auto_ui_item = no_item,
    .screen_tag = no_tag,
    .tagged_anchor = no_x,
    .local_viewport_divider = no_divider,
    .local_viewport_draw_target = no_x,
    .display_viewport_draw_target = no_x,
    .local_viewport_layout = no_layout,
    .auto_ui_transform_rect = no_rect,
    .auto_ui_transform_quad = keep_quad,
    .auto_ui_transform_part = keep_quad,
    .screen_transform_quad = keep_xs,
    .nw_backdrop_stretch_quad = keep_quad,
    .nw_radial_mask_transform = no_radial,
    .nw_hud_shift = no_shift,
    .nw_hud_shift_vertices = no_vertex_shift,
    .sprt_fixed_transform = no_transform,
    .repeat_textured_rect_reveal = no_reveal,
    .nw_sync_target = nothing,
    .native_wide_projective_draw = no,
    .keep_oversized_triangle = drop_oversized,
    .reset_scene_state = nothing,
};

int no_bank(uint32_t) { return 0; }
const GpuGlBankHooks kNoBanks = {no_bank, no_bank};

}  // namespace

extern "C" {

// Starting at the neutral row rather than null lets GP0 execution call through it before a layer
// is installed.
const GpuWsHooks* g_gpu_ws = &kNoWs;
const GpuWsHooks* const gpu_ws_hooks_neutral_row = &kNoWs;
const GpuGlBankHooks* g_gpu_gl_banks = &kNoBanks;

// ws_arm_work compares g_gpu_ws with the neutral row, so it has to run after the assignment.
void gpu_set_ws_hooks(const GpuWsHooks* hooks) {
    g_gpu_ws = hooks ? hooks : &kNoWs;
    ws_arm_work();
}
const GpuWsHooks* gpu_ws_hooks_neutral(void) { return &kNoWs; }
void gpu_set_gl_bank_hooks(const GpuGlBankHooks* hooks) { g_gpu_gl_banks = hooks ? hooks : &kNoBanks; }

int32_t ws_mode;
// The ratio rests at 1/1, not 0/0, because ws_squash and ws_squash_width divide by ws_xden.
int32_t ws_xnum = 1, ws_xden = 1;
int32_t ws_cfg_num, ws_cfg_den;
uint32_t ws_view_camera_addr;
int32_t ws_view_manual;
int32_t ws_hud_sprt;
int32_t ws_local_viewport_cfg;
uint32_t ws_local_viewport_state_addr;
uint32_t ws_local_viewport_state_values[16];
int32_t ws_local_viewport_state_value_count;
uint32_t ws_nw_left_hud_packet_lo, ws_nw_left_hud_packet_hi;
uint32_t g_bg2d_host_base, g_bg2d_host_size, g_bg2d_host_generation;
int32_t ws_work_armed;

void ws_arm_work(void) {
    // The settings are ORed together, so one that is nonzero is enough. The row counts as well: an
    // installed one arms the general way even with all these settings at 0.
    const bool pending = (ws_mode | ws_view_manual | ws_local_viewport_cfg |
                          (int32_t)(ws_view_camera_addr | g_bg2d_host_size)) != 0 ||
                         g_gpu_ws != &kNoWs;
    // Replaces bit 0 and keeps bit 1, which belongs to the fast path switch: a value of 2 becomes
    // 3 when something is pending and goes back to 2 when nothing is.
    ws_work_armed = (ws_work_armed & ~1) | (pending ? 1 : 0);
}

WsPrimitiveRole ws_primitive_roles[WS_ROLE_ENTRIES];
WsPacketTag ws_screen_mask_tags[WS_TAG_ENTRIES];
WsPacketTag ws_reveal_clear_tags[WS_TAG_ENTRIES];
WsFeedbackTag ws_feedback_rect_tags[WS_FEEDBACK_ENTRIES];
WsUiPrepassItem ws_ui_prepass[WS_UI_PREPASS_MAX];
int32_t ws_ui_prepass_count;

// Bytes are taken by shifting, lowest first, so the result does not depend on the host's byte
// order. packet_tagged and feedback_tagged compare it with stored hashes, so the code that fills
// those tables must hash the same way.
uint64_t gpu_ws_packet_hash(const uint32_t* words, int count) {
    uint64_t h = 0x14650FB0739D0383ull;
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) h = (h ^ ((words[i] >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
    return (h ^ (uint64_t)(uint32_t)count) * 0x100000001B3ull;
}

// Leaves the installed row in place; while one is installed, bit 0 of ws_work_armed stays set even
// after this.
void gpu_ws_clear_config(void) {
    ws_mode = 0;
    ws_xnum = ws_xden = 1;
    ws_cfg_num = ws_cfg_den = 0;
    ws_view_camera_addr = 0;
    ws_view_manual = ws_hud_sprt = ws_local_viewport_cfg = 0;
    ws_local_viewport_state_addr = 0;
    memset(ws_local_viewport_state_values, 0, sizeof ws_local_viewport_state_values);
    ws_local_viewport_state_value_count = 0;
    ws_nw_left_hud_packet_lo = ws_nw_left_hud_packet_hi = 0;
    g_bg2d_host_base = g_bg2d_host_size = g_bg2d_host_generation = 0;
    memset(ws_primitive_roles, 0, sizeof ws_primitive_roles);
    memset(ws_screen_mask_tags, 0, sizeof ws_screen_mask_tags);
    memset(ws_reveal_clear_tags, 0, sizeof ws_reveal_clear_tags);
    memset(ws_feedback_rect_tags, 0, sizeof ws_feedback_rect_tags);
    // Zeroing the count is enough here: ws_dispatch_twice reads no prepass item at or past it.
    ws_ui_prepass_count = 0;
    ws_engine_clear();
    // Comes last because it derives the armed bit from the settings cleared above.
    ws_arm_work();
}

// Vertex 1 is fixed and the caller picks the other two, so a and b must be valid indices into both
// arrays. Returns 1 when the triangle is to be dropped.
int gpu_triangle_rejected(const int32_t* xs, const int32_t* ys, int a, int b) {
    const int idx[3] = {a, 1, b};
    int32_t minx = xs[idx[0]], maxx = minx, miny = ys[idx[0]], maxy = miny;
    for (int k = 1; k < 3; ++k) {
        const int32_t x = xs[idx[k]], y = ys[idx[k]];
        if (x < minx) minx = x;
        if (x > maxx) maxx = x;
        if (y < miny) miny = y;
        if (y > maxy) maxy = y;
    }
    // The limits are differences, not pixel counts: x from -512 to 511 spans 1023 and passes, x up
    // to 512 spans 1024 and goes to the layer, which may still keep it.
    if ((maxx - minx) <= 1023 && (maxy - miny) <= 511) return 0;
    return g_gpu_ws->keep_oversized_triangle(xs, ys, a, b) ? 0 : 1;
}

}  // extern "C"
