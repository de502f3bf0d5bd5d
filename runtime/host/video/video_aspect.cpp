// Display aspect selection and the widescreen projection step.
#include "host/video/video_aspect.h"
#include "core/boot_phase.h"

#include <stdio.h>

#include <numeric>

#include "devices/gte/gte_projection.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "host/frame/host_frame_neighbours.h"
#include "host/video/host_window.h"
#include "host/startup/startup_state.h"
#include "host/present/sw_present.h"
#include "host/video/video_neighbours.h"
#include "host/video/video_state.h"
#include "platform/psx_sdl_display.h"
#include "core/psx_state_hooks.h"

namespace {

// Keeps the chosen aspect in g_video and turns it, with the game and split-screen state, into a
// projection mode for the geometry coprocessor and the widescreen layer. The mod selectors only
// write g_video; the refresh reads it later and sends nothing when mode and ratio match the last
// ones sent. Writing -1 to ws_projection_mode, which the refresh never picks, breaks that match
// and forces a resend.
const HostFrameNeighbours* nb() { return host_frame_neighbours(); }
const HostVideoNeighbours* vn() { return host_video_neighbours(); }

void set_fixed(int num, int den)
{
    g_video.aspect_num = num;
    g_video.aspect_den = den;
    g_video.ws_adaptive_view = 0;
}

// Leaves aspect_num and aspect_den alone, so the aspect already in force stays as the starting
// one.
void set_adaptive(int max_num, int max_den)
{
    g_video.ws_adaptive_view = 1;
    g_video.ws_adaptive_max_num = max_num;
    g_video.ws_adaptive_max_den = max_den;
}

int fixed_form(uint32_t num, uint32_t den)
{
    if (!psx_display_aspect_valid(num, den)) {
        fprintf(stderr, "kelvanite: mod rejected invalid display aspect %u:%u\n", num, den);
        return 0;
    }
    set_fixed((int)num, (int)den);
    printf("kelvanite: mod selected fixed display aspect %u:%u\n", num, den);
    return 1;
}

// The aspect now in force, told to both presenters and the SDL renderer.
void present_aspect()
{
    const int num = g_video.aspect_num, den = g_video.aspect_den;
    nb()->gl_set_display_aspect(num, den);
    nb()->vk_set_display_aspect(num, den);
    if (sdl_renderer && den > 0) {
        const int s = g_video.scale > 0 ? g_video.scale : 1;
        // Multiplies before dividing to lose less to integer division: 16:9 at scale 2 gives 16 *
        // 2 * 480 / 9 = 1706, with a height of 960.
        g_logical_w = num * s * 480 / den;
        psx_sdl_set_render_logical_presentation(sdl_renderer, g_logical_w, s * 480, PSX_LOGICAL_PRESENTATION_LETTERBOX);
    }
}

// Cross-multiplying compares the ratios without rounding, so 16:12 also counts as 4:3 (48 == 48).
bool is_43(int num, int den) { return (int64_t)num * 3 == (int64_t)den * 4; }
bool wider_than_43(int num, int den) { return (int64_t)num * 3 > (int64_t)den * 4; }

bool netplay_vertical_split() { return g_video.netplay_local_viewport == 1 && psx_netplay_active(); }

bool native_wide_wanted()
{
    // With local viewport 1, the projection flag rules native wide out, and during netplay the
    // last frame's split decides. Without netplay the general switch below still applies.
    if (g_video.netplay_local_viewport == 1) {
        if (g_video.netplay_local_viewport_projection) return false;
        if (psx_netplay_active()) return gpu_last_frame_vertical_split_screen() != 0;
    }
    return g_video.ws_native_wide != 0;
}

} // namespace

extern "C" {

int psx_display_aspect_valid(uint32_t num, uint32_t den)
{
    // The range checks come first and keep the products below 400, so they cannot wrap. 4:3 passes
    // with 12 >= 12, while 5:4 fails with 15 >= 16.
    return num >= 1 && num <= 99 && den >= 1 && den <= 99 && num * 3 >= den * 4 ? 1 : 0;
}

int psx_mod_set_fixed_display_aspect(uint32_t num, uint32_t den) { return fixed_form(num, den); }

int psx_mod_set_adaptive_display_aspect(uint32_t num, uint32_t den)
{
    if (num == 0 && den == 0) {
        set_adaptive(0, 0);
        printf("kelvanite: mod selected adaptive display aspect (initial %d:%d, fit to window, no upper aspect "
               "limit)\n",
               g_video.aspect_num, g_video.aspect_den);
        return 1;
    }
    if (!psx_display_aspect_valid(num, den)) {
        fprintf(stderr, "kelvanite: mod rejected invalid adaptive display aspect %u:%u\n", num, den);
        return 0;
    }
    set_adaptive((int)num, (int)den);
    printf("kelvanite: mod selected adaptive display aspect (initial %d:%d, range 4:3 through %u:%u)\n",
           g_video.aspect_num, g_video.aspect_den, num, den);
    return 1;
}

int psx_debug_display_aspect(uint32_t num, uint32_t den, int adaptive)
{
    if (adaptive) return psx_mod_set_adaptive_display_aspect(num, den);
    if (!fixed_form(num, den)) return 0;
    present_aspect();
    g_video.ws_projection_mode = -1;
    refresh_widescreen_projection();
    return 1;
}

int psx_debug_window_size(int width, int height)
{
    if (width < 64 || width > 16384 || height < 64 || height > 16384) return 0;
    return psx_sdl_set_window_size(host_window(), width, height);
}

void psx_ws_set_native_wide(int flag)
{
    g_video.ws_native_wide = flag != 0;
    g_video.ws_projection_mode = -1;
    refresh_widescreen_projection();
}

int psx_ws_get_native_wide(void) { return g_video.ws_native_wide; }

void apply_netplay_local_viewport_aspect(int flag)
{
    // Every case without a chosen look still tells the layer to switch its local viewport off, so
    // none stays on from an earlier session.
    if (!flag || g_video.netplay_local_viewport != 1 || g_video.netplay_local_viewport_aspect == 0) {
        vn()->ws_set_netplay_local_viewport(0, 0);
        return;
    }
    int port = 0, vertical = 0;
    nb()->netplay_local_viewport(&port, &vertical);
    vn()->ws_set_netplay_local_viewport(1, port);
    switch (g_video.netplay_local_viewport_aspect) {
    case 1: set_fixed(16, 9); break;
    case 2: set_fixed(21, 9); break;
    case 3:
        // The order matters: set_fixed clears the adaptive flag that set_adaptive then sets. The
        // view starts at 16:9 with 21:9 as its bound.
        set_fixed(16, 9);
        set_adaptive(21, 9);
        break;
    case 4:
        // Keeps 21:9 if it is already selected and otherwise takes 16:9; both branches also end
        // the adaptive view.
        if (g_video.aspect_num == 21 && g_video.aspect_den == 9)
            set_fixed(21, 9);
        else
            set_fixed(16, 9);
        break;
    default: break;
    }
}

void refresh_widescreen_projection(void)
{
    // Runs once when the game is no longer started, because it clears ws_engaged itself. It puts
    // both sides back to 4:3, and the -1 makes the next engagement configure them afresh.
    if (g_video.ws_engaged && !psx_game_started()) {
        g_video.ws_engaged = 0;
        g_video.ws_projection_mode = -1;
        gte_set_display_aspect(4, 3);
        vn()->ws_configure(4, 3, g_video.ws_anchor_addr, 0, 0);
    }
    if (g_fov_scale > 0 && g_fov_scale != 1.0) {
        // The scale goes over as a fraction of 1000, rounded to nearest: 1.25 becomes 1250. The
        // floor of 1 keeps a tiny positive scale from becoming 0. This happens before the engaged
        // check, so it applies without widescreen too.
        const int v = (int)(g_fov_scale * 1000.0 + 0.5);
        gte_set_fov_scale(1000, v > 1 ? v : 1);
    } else {
        gte_set_fov_scale(1, 1);
    }
    if (!g_video.ws_engaged) return;

    int num = g_video.aspect_num, den = g_video.aspect_den;
    int mode;
    if (num < 1 || den < 1 || is_43(num, den)) {
        mode = 0;
    } else if (native_wide_wanted()) {
        mode = 2;
    } else if (vn()->ws_local_view_only()) {
        mode = 0;
    } else {
        mode = 1;
        GpuDisplayInfo d{};
        gpu_get_display_info(&d);
        // Doubles the ratio while the picture is split vertically, then reduces it: 16:9 becomes
        // 32:9, and 21:10 becomes 42:10, then 21:5.
        if (netplay_vertical_split() && gpu_last_frame_vertical_split_screen() && wider_than_43(num, den) &&
            !d.disabled && !d.depth24 && d.width >= 2) {
            const int g = std::gcd(2 * num, den);
            num = 2 * num / g;
            den = den / g;
        }
    }
    // The comparison uses the ratio after any doubling, so a split that starts or ends is sent on
    // even though the mode stays 1.
    if (mode == g_video.ws_projection_mode && num == g_video.ws_projection_num && den == g_video.ws_projection_den) return;
    g_video.ws_projection_mode = mode;
    g_video.ws_projection_num = num;
    g_video.ws_projection_den = den;
    // Only mode 1 changes the coprocessor's aspect; modes 0 and 2 leave it at 4:3, while the layer
    // is still given the selected ratio.
    if (mode == 1)
        gte_set_display_aspect(num, den);
    else
        gte_set_display_aspect(4, 3);
    vn()->ws_configure(num, den, g_video.ws_anchor_addr, g_video.ws_hud_sprt, mode);
}

} // extern "C"
