// The presenter's stereo path: while stereo output is on, a fresh published
// pair captured for the displayed rectangle at the current scale is shown
// in place of the VRAM picture, both eyes side by side (or the one eye a
// VR desktop mirror asks for).
#include "gpu/gl_stereo.h"

#include "psx_guest_clock.h"
#include "gpu/gl_api.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_present.h"
#include "gpu/gl_present_draw.h"
#include "gpu/gl_present_rules.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_state.h"
#include "gpu/present_neighbours.h"
#include "gpu/render_pass_plan.h"
#include "platform/psx_sdl_display.h"

int gl_stereo_present_due(int w, int h)
{
    const GlStereo& s = g_gls;
    if (!s.valid || s.mode != 1 || gl_pass_active() || gl_pass_eye_code() != 0) return 0;
    const GlStereoPair& p = s.pair[s.current];
    if (!render_pass_stereo_pair_fresh(p.stamp, psx_cycle_count, g_psx_vblank_cycles)) return 0;
    const int sc = g_glr.hr_scale > 0 ? g_glr.hr_scale : 1;
    if (p.rect[2] != w || p.rect[3] != h) return 0;
    for (const GlStereoEye& e : p.eye)
        if (!e.tex || e.w != w * sc || e.h != h * sc) return 0;
    return 1;
}

int gl_stereo_present(int x, int y, int w, int h)
{
    if (!gl_stereo_present_due(w, h)) return 0;
    GlStereo& s = g_gls;
    const GlStereoPair& p = s.pair[s.current];
    const int sc = g_glr.hr_scale > 0 ? g_glr.hr_scale : 1;
    int win_w = 0, win_h = 0;
    psx_sdl_get_window_size_in_pixels(g_glr.win, &win_w, &win_h);
    // a mirror of one eye shows it at its own aspect; else both at twice
    // the display's width
    const int mirror = gl_xr_mirror_active() ? gl_xr_mirror_mode() : 0;
    const int one = mirror == 1 ? 0 : mirror == 3 ? 1 : -1;
    const GlRect fit = one >= 0 ? gl_present_fit(win_w, win_h, p.eye[one].w, p.eye[one].h)
                                : gl_present_fit(win_w, win_h, 2 * g_glp.aspect_num, g_glp.aspect_den);
    const bool bars = gl_present_leaves_bars(fit, win_w, win_h) != 0;
    gl_present_begin_window(win_w, win_h, bars);
    if (bars) gl_present_bezel(win_w, win_h);
    for (int e = 0; e < 2; e++) {
        if (one >= 0 && e != one) continue;
        GlQuad q;
        q.tex = p.eye[e].tex;
        q.tex_w = (float)w;
        q.tex_h = (float)h;
        q.src_w = (float)w;
        q.src_h = (float)h;
        q.linear = false;
        q.vram_oriented = true;
        q.scale = sc;
        q.vp = fit;
        if (one < 0) {
            const int half = fit.w / 2;
            q.vp.x = e == 0 ? fit.x : fit.x + half;
            q.vp.w = e == 0 ? half : fit.w - half;
        }
        gl_present_target_quad(q);
    }
    gl_present_log(5, p.rect[0], p.rect[1], w, h, fit);
    gl_hold_capture_window();
    gpu_present_neighbours()->latency_mark(2);
    gl_swap_with_osd();
    gpu_present_neighbours()->latency_mark(3);
    ++g_glp.track.swaps;
    ++s.presents;
    gl_present_track_presented(&g_glp.track, 5, GlRect{x, y, w, h});
    return 1;
}
