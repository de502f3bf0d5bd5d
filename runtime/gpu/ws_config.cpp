// Widescreen configuration and margins: the mode, aspect and X-squash
// ratio, the switches and guards, the displayed width W, the cull half
// width H, the native-wide extra E, the widening margin M with its
// 160-pixel form and the activation margin, and the debug record. Nothing
// is cached: every value follows the display registers at each call.
#include <numeric>

#include "core/diag_sink.h"
#include "devices/gte/gte_precision.h"
#include "devices/pgxp/pgxp.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "gpu/ws_prepass.h"

namespace ws {

// Turns the configured aspect ratio into the pixel amounts by which the picture and the game's
// cull tests are widened. The setters fill g_cfg and the ws_ globals; the margin functions then
// combine those with the current display size. The chain runs from the display range to the half
// width H, from H or the native-wide extra E to the margin M, and from M to its 160-pixel and
// activation forms. The squash ratio is worked out when gpu_ws_configure runs, so changing
// ws_cfg_num or ws_cfg_den directly would leave it stale.
Config g_cfg;

void config_reset() { g_cfg = Config{}; }

int32_t cfg_num() { return ws_cfg_num >= 1 ? ws_cfg_num : 4; }
int32_t cfg_den() { return ws_cfg_den >= 1 ? ws_cfg_den : 3; }
// Cross-multiplied in 64 bits to stay exact: 16:9 gives 36 < 48, true, while 4:3 gives 12 < 12,
// false.
bool wider_than_43() { return 4 * (int64_t)cfg_den() < 3 * (int64_t)cfg_num(); }
bool native_scene() { return g_cfg.native_scene && g_cfg.native_scene() != 0; }
bool scene_wide() { return !native_scene() && !gpu_ws_present_native_43(); }

// Rescales a pixel count from half width H to a 160-pixel half, rounding to nearest for positive
// values: 85 at H = 256 becomes 53. H is never below 32, so the division cannot be by zero.
int32_t normalise_160(int32_t v) {
    const int32_t h = ws_cull_half_width();
    if (h == 160) return v;
    return (int32_t)(((int64_t)v * 160 + h / 2) / h);
}

// Rounds halves away from zero, so both signs round alike: 7/2 gives 4 and -7/2 gives -4. Expects
// d to be positive.
int64_t div_round(int64_t n, int64_t d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

namespace {
int32_t clamp_guard(int px) { return px < 0 ? 0 : px > 256 ? 256 : px; }

// The DisplayInfo width, 320 for none.
int32_t display_w() {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    return d.width > 0 ? d.width : 320;
}

// PGXP has one switch but several users, so it is worked out again from all of them; turning
// precise normal clipping off must not disable it while texture or geometry correction still needs
// it.
void rederive_precision() {
    if (gpu::s_texture_correction_enabled) pgxp_set_enabled(1);
    else pgxp_set_enabled(g_cfg.precise_nclip || gte_geometry_correction_enabled());
}
}  // namespace

}  // namespace ws

using namespace ws;

extern "C" {

void gpu_ws_configure(int num, int den, uint32_t anchor_addr, int hud_sprt, int mode) {
    ws_mode = mode;
    ws_cfg_num = num < 1 ? 4 : num;
    ws_cfg_den = den < 1 ? 3 : den;
    if (mode == 1) {
        // The squash is 4:3 divided by the target aspect, in lowest terms: 16:9 gives 36/48,
        // stored as 3/4.
        const int64_t a = 4 * (int64_t)ws_cfg_den, b = 3 * (int64_t)ws_cfg_num;
        const int64_t g = std::gcd(a, b);
        ws_xnum = (int32_t)(a / g);
        ws_xden = (int32_t)(b / g);
    } else {
        ws_xnum = ws_xden = 1;
    }
    g_cfg.anchor_addr = anchor_addr;
    ws_hud_sprt = hud_sprt;
    // These run after all the stores so that they see the new configuration as a whole.
    rows_update();
    ws_nw_sync_target();
    ws_arm_work();
}

void gpu_ws_set_full_2d(int on) { g_cfg.full_2d = on != 0; }
void gpu_ws_set_gte_game_mode(int on) { g_cfg.gte_game_mode = on != 0; }
void gpu_ws_set_auto_ui_in_place(int on) { g_cfg.auto_ui_in_place = on != 0; }
void gpu_ws_set_auto_ui_proportional(int on) { g_cfg.auto_ui_proportional = on != 0; }
void gpu_ws_set_auto_ui_squash(int on) {
    g_cfg.auto_ui_squash = on != 0;
    ws_ui_prepass_drop();
}
void gpu_ws_set_clear_reveal(int on) { g_cfg.clear_reveal = on != 0; }
void gpu_ws_set_precise_nclip(int on) {
    g_cfg.precise_nclip = on != 0;
    rederive_precision();
}
void gpu_ws_set_margin_override(int px) { g_cfg.margin_override = px; }
int gpu_ws_set_cull_guard_pixels(int px) {
    g_cfg.cull_guard = clamp_guard(px);
    return 0;
}
int gpu_ws_set_activation_guard_pixels(int px) {
    g_cfg.activation_guard = clamp_guard(px);
    return 0;
}
void gpu_ws_set_local_view_only(int on) { g_cfg.local_view_only = on != 0; }
void gpu_ws_set_local_view_scope(int on) { g_cfg.local_view_scope = on != 0; }
int gpu_ws_local_view_only(void) { return g_cfg.local_view_only; }

int32_t ws_disp_w(void) {
    int32_t l = 0;
    if (ws_local_viewport_layout(nullptr, &l, nullptr, nullptr)) return l;
    return display_w();
}
int32_t gpu_ws_display_width(void) { return ws_disp_w(); }

int32_t ws_cull_half_width(void) {
    int32_t l = 0;
    if (ws_local_viewport_layout(nullptr, &l, nullptr, nullptr)) return l < 64 ? 160 : l / 2;
    using namespace gpu;
    int32_t nominal, divider;
    if (disp.hres2) {
        nominal = 368;
        divider = 7;
    } else {
        static const int32_t kW[4] = {256, 320, 512, 640}, kD[4] = {10, 8, 5, 4};
        nominal = kW[disp.hres1 & 3];
        divider = kD[disp.hres1 & 3];
    }
    if (disp.h_display_x1 >= disp.h_display_x2) return nominal / 2;
    // The display range counts GPU clocks, and the divider is clocks per pixel. A range of 2560 in
    // 320 mode gives 320, then 322 masked down to 320, so H is 160.
    int32_t w = ((disp.h_display_x2 - disp.h_display_x1) / divider + 2) & ~3;
    if (w == 0) return 160;
    if (w > 640) w = 640;
    return w < 64 ? 160 : w / 2;
}

int32_t ws_nw_configured_offset(void) {
    if (ws_mode != 2 || !wider_than_43()) return 0;
    int32_t e = 0;
    if (ws_local_viewport_layout(nullptr, nullptr, nullptr, &e)) return e;
    const int64_t num = cfg_num(), den = cfg_den(), w = display_w();
    // E is the extra width of one side, rounded to nearest: 16:9 at w = 320 gives (12 * 320 + 36)
    // / 72 = 53.
    return (int32_t)(((3 * num - 4 * den) * w + 4 * den) / (8 * den));
}

int32_t ws_nw_offset(void) { return gpu_ws_present_native_43() ? 0 : ws_nw_configured_offset(); }

// The order of the tests is the priority: an unscoped local view gives 0, then an override of 0 or
// more is returned as is, without the cull guard.
int32_t ws_x_margin(void) {
    if (g_cfg.local_view_only && !g_cfg.local_view_scope) return 0;
    if (g_cfg.margin_override >= 0) return g_cfg.margin_override;
    if (ws_mode == 2 && wider_than_43()) {
        int32_t m = ws_nw_configured_offset();
        // With a camera or manual anchor the margin covers the whole extra width 2E, enough even
        // if all of it lies on one side.
        if (ws_view_manual || ws_view_camera_addr) m *= 2;
        return m + g_cfg.cull_guard;
    }
    if (ws_xnum == ws_xden) return 0;
    if (ws_mode != 0 && (native_scene() || gpu_ws_present_native_43())) return 0;
    const int32_t h = ws_cull_half_width();
    // Rounded to nearest: 3/4 at H = 160 gives (160 + 1) / 3 = 53, plus the guard.
    return ((ws_xden - ws_xnum) * h + ws_xnum / 2) / ws_xnum + g_cfg.cull_guard;
}

int32_t psx_ws_x_margin_320(void) { return normalise_160(ws_x_margin()); }

// The guard only adds to a positive margin; it never opens one by itself.
int32_t psx_ws_activation_margin(void) {
    const int32_t m = ws_x_margin();
    return m < 1 ? 0 : m + g_cfg.activation_guard;
}

void gpu_ws_get_debug(GpuWsDebug* r) {
    if (!r) return;
    *r = GpuWsDebug{};
    const bool native = native_scene();
    const bool n43 = gpu_ws_present_native_43() != 0;
    r->squash_ratio_active = ws_xnum != ws_xden;
    r->squash_in_effect = r->squash_ratio_active && (ws_mode == 0 || (!native && !n43));
    r->game_mode = ws_game_mode();
    r->native_43 = ws_mode == 0 ? 0 : native ? 1 : n43;
    r->margin = ws_x_margin();
    r->activation_margin = psx_ws_activation_margin();
    r->xnum = ws_xnum;
    r->xden = ws_xden;
    r->mode = ws_mode;
    r->nw_extra = ws_mode == 2 && !native && !n43 ? 2 * ws_nw_configured_offset() : 0;
    r->frame = (int64_t)s_frame_count;
    r->bg2d_generation = (int32_t)g_bg2d_host_generation;
    r->ovh_prev = ws_ovh_prev;
    r->sust_ovh_stamp = ws_sust_ovh_stamp;
    r->auto_ui_squash = g_cfg.auto_ui_squash;
    r->auto_ui_in_place = g_cfg.auto_ui_in_place;
    scene_debug(r);
    place_debug(r);
    cone_debug(r);
}

}  // extern "C"
