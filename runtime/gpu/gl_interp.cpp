// Temporal blending (see gl_interp.h): configuration, the capture of each
// presented frame, the interval presenter and the blended present.
#include "gpu/gl_interp.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_post.h"
#include "gpu/gl_present.h"
#include "gpu/gl_present_draw.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_state.h"
#include "gpu/present_neighbours.h"
#include "platform/psx_clock.h"
#include "platform/psx_sdl_display.h"

// Keeps the two newest captures in g_glr.interp_tex and crossfades them onto the window at times
// set by the host's schedule. interp_capture fills a slot and moves cur, prev and valid;
// interp_present_source_interval then waits for each scheduled time and has interp_present_pair
// draw both slots and swap. Until a capture has raised valid above 0, the interval draws no
// blended pair. Changes of rate, source or suspension go through gl_interp_blend_reset, which
// drops the captures so that pictures from before and after are not mixed. The state shared by
// these steps is g_gli and the clock s_clock.
GlInterp g_gli;

namespace {

const GlInterpClock kPlatformClock = {psx_perf_counter, psx_perf_frequency, psx_host_sleep_micros};
// Waits, present costs and the cadence line all read this clock, so their tick counts are in units
// of its frequency().
GlInterpClock s_clock = kPlatformClock;

const GpuPresentNeighbours* up() { return gpu_present_neighbours(); }

void set_texture_size(unsigned tex, int w, int h)
{
    gl.BindTexture(GL_TEXTURE_2D, tex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Both slots change size together and their old pictures are lost, so a caller must also set valid
// to 0.
void respecify(int w, int h)
{
    for (unsigned t : g_glr.interp_tex) set_texture_size(t, w, h);
}

// Waits until the clock reaches t: sleeps while more than 300 us remain
// (to 200 us before), then polls.
void wait_until(double t)
{
    const uint64_t start = s_clock.now();
    const double f = (double)s_clock.frequency();
    for (;;) {
        const uint64_t now = s_clock.now();
        if ((double)now >= t) break;
        // With a 10 MHz clock and 50,000 ticks left, us is 5000 and the sleep asks for 4800,
        // leaving the last 200 us to polling. A sleep that overruns t ends the loop at the next
        // reading.
        const double us = ((t - (double)now) * 1e6) / f;
        if (us > 300) s_clock.sleep_micros((uint64_t)(us - 200));
    }
    g_gli.idle_ticks += s_clock.now() - start;
}

// The first call only records a baseline. Later calls print once at least 5 seconds have passed
// and then move the baseline: 300 captures and 600 swaps in 5 s give 60.00 and 120.00. While diag
// is off the baseline stays put, so the first line after switching it on averages the whole time
// since.
void cadence_line()
{
    GlInterp& g = g_gli;
    const uint64_t now = s_clock.now();
    if (!g.report_started) {
        g.report_started = 1;
        g.report_t = now;
        g.report_swaps = g.swaps;
        g.report_captures = g.captures;
        return;
    }
    const double secs = (double)(now - g.report_t) / (double)s_clock.frequency();
    if (!g.diag || secs < 5.0) return;
    printf("kelvanite: GL temporal-blend cadence: %.2f captures/s, %.2f presents/s (single context)\n",
           (double)(g.captures - g.report_captures) / secs, (double)(g.swaps - g.report_swaps) / secs);
    fflush(stdout);
    g.report_t = now;
    g.report_swaps = g.swaps;
    g.report_captures = g.captures;
}

// Largest centred rectangle of the wanted aspect, trying full width first. At 4:3, a 1920x1080
// window would need 1440 lines, so the height becomes 1080, the width 1440 and x 240; a 1080x1920
// window keeps its width, with height 810 and y 555. The products are 64-bit so that large windows
// cannot overflow them.
GlRect fit_window(int win_w, int win_h)
{
    const int num = g_gli.force_4_3 ? 4 : g_glp.aspect_num, den = g_gli.force_4_3 ? 3 : g_glp.aspect_den;
    GlRect r{0, 0, win_w, (int)((int64_t)win_w * den / num)};
    if (r.h > win_h) {
        r.h = win_h;
        r.w = (int)((int64_t)win_h * num / den);
        r.x = (win_w - r.w) / 2;
    } else {
        r.y = (win_h - r.h) / 2;
    }
    return r;
}

} // namespace

void gl_interp_reset(void)
{
    g_gli.~GlInterp();
    memset((void*)&g_gli, 0, sizeof g_gli);
    new (&g_gli) GlInterp();
    // No real path may match before the first capture, and zero could be one.
    g_gli.source_path = -1;
    s_clock = kPlatformClock;
}

void gl_interp_release(void)
{
    // A zero name makes the next interp_capture generate a framebuffer, and the zero sizes make it
    // specify both textures again.
    g_gli.fbo = 0;
    g_gli.valid = 0;
    g_gli.w = g_gli.h = g_gli.src_w = g_gli.src_h = 0;
}

// The struct is copied, so the caller's may go away, but its functions must stay callable.
void gl_interp_set_clock(const GlInterpClock* clock) { s_clock = clock ? *clock : kPlatformClock; }

// The textures and the framebuffer survive; the zeroed sizes make the next capture respecify the
// textures and start again at slot 0.
void gl_interp_blend_reset(void)
{
    GlInterp& g = g_gli;
    g.valid = 0;
    g.cur = g.prev = 0;
    g.w = g.h = g.src_w = g.src_h = 0;
    g.source_path = -1;
    up()->interp_schedule_reset();
    up()->frame_flip_reset();
    g.origin_x = g.origin_y = -1;
    g.phase_lo = 0.0;
    g.phase_hi = 1.0;
    pass_gen_clear();
}

void gl_renderer_set_interpolation(int enable, double host_hz, double target_hz, double guest_hz, int mode)
{
    gl_renderer_render_thread_sync("set_interpolation");
    GlInterp& g = g_gli;
    double target = target_hz > 0 ? target_hz : host_hz;
    // Never fewer presents than guest frames: a 50 Hz host with a 60 Hz guest and no explicit
    // target gives 60.
    if (target < guest_hz) target = guest_hz;
    const int on = enable && guest_hz >= 1 && guest_hz <= 1000 && guest_hz <= target && target <= 1000;
    const char* d = psx_switch_text(PSX_SW_GL_INTERP_DIAG);
    g.diag = d && d[0] && d[0] != '0';
    // Must run before the new rates are stored. Rates are kept as 0 while off, so disabling twice
    // or enabling again at the same rates keeps the captures; a change of blend mode alone does
    // too.
    if (on != g.enabled || (on ? guest_hz : 0.0) != g.source_hz || (on ? target : 0.0) != g.target_hz)
        gl_interp_blend_reset();
    g.enabled = on;
    g.host_hz = host_hz;
    g.blend_mode = mode == 1;
    g.hold = mode == 2;
    if (on) {
        g.target_hz = target;
        g.source_hz = guest_hz;
        printf("kelvanite: GL temporal frame blending enabled: %.1f presents/s from %.3f guest frames/s on the render "
               "thread (%s; no motion vectors)\n",
               target, guest_hz,
               mode == 2   ? "hold, in-between frames from render passes"
               : mode == 1 ? "change-adaptive blend"
                           : "linear blend");
    } else {
        g.target_hz = g.source_hz = 0;
        printf("kelvanite: GL temporal frame blending disabled (host %.1f Hz)\n", host_hz);
    }
    fflush(stdout);
}

int gl_renderer_set_interpolation_blend(int blend)
{
    gl_renderer_render_thread_sync("set_interpolation_blend");
    g_gli.blend_mode = blend == 1;
    g_gli.hold = blend == 2;
    return blend == 2;
}

void gl_renderer_set_interpolation_suspended(int suspended)
{
    // asked every frame: recorded for the render thread while it runs
    if (rth_record_mode()) {
        if (void* p = rt_cmd_begin(RK_INTERP_SUSPEND, 0, 4)) {
            const int32_t v = suspended ? 1 : 0;
            memcpy(p, &v, 4);
            rt_cmd_commit();
            return;
        }
        // the ring cannot take it: applied here with the context taken,
        // never dropped (blending would stay in the wrong state)
        if (!rth_take("interp_suspend")) return;
    }
    const int on = suspended ? 1 : 0;
    // This is asked every frame, so only a real change may reset; otherwise the captures would be
    // dropped each time and no pair could form.
    if (on != g_gli.suspended) gl_interp_blend_reset();
    g_gli.suspended = on;
}

void gl_renderer_set_interpolation_source(int source)
{
    gl_renderer_render_thread_sync("set_interpolation_source");
    const int flip = source == 1;
    if (flip != g_gli.source) gl_interp_blend_reset();
    g_gli.source = flip;
    if (g_gli.enabled && flip) {
        printf("kelvanite: GL temporal blending follows guest frame flips (flip-aware source)\n");
        fflush(stdout);
    }
}

int gl_renderer_interpolation_owns_cadence(void)
{
    // no OpenXR session can run in this build, so the gate never closes
    if (!g_glr.ctx || !g_gli.enabled) return 0;
    return g_gli.suspended ? 0 : 1;
}

void gl_renderer_interpolation_diag(int* enabled, int* suspended, int* valid, double* host_hz, double* target_hz,
                                    uint64_t* swaps)
{
    if (enabled) *enabled = g_gli.enabled;
    if (suspended) *suspended = g_gli.suspended;
    if (valid) *valid = g_gli.valid;
    if (host_hz) *host_hz = g_gli.host_hz;
    if (target_hz) *target_hz = g_gli.target_hz;
    if (swaps) *swaps = g_gli.swaps;
}

void gl_renderer_interpolation_source_diag(int* flip_aware, int* vblanks_per_frame, uint64_t* captures,
                                           uint64_t* duplicates)
{
    if (flip_aware) *flip_aware = g_gli.source;
    // the flip period is the host tracker's; the presenter does not keep it
    if (vblanks_per_frame) *vblanks_per_frame = 0;
    if (captures) *captures = g_gli.captures;
    if (duplicates) *duplicates = g_gli.duplicates;
}

int gl_interp_takes_frames(void) { return g_gli.enabled && !g_gli.suspended && g_glr.ctx; }

int interp_capture(unsigned read_fbo, int x, int y, int w, int h, int linear, int force_4_3, int path, int32_t ox,
                   int32_t oy, int flip_hint)
{
    GlInterp& g = g_gli;
    const int s = g_glr.out_scale > 0 ? g_glr.out_scale : 1;
    const int cw = w * s, ch = h * s;
    // A different path or aspect counts as a change even at equal size, so a crossfade does not
    // join pictures from two present paths.
    const bool same = cw == g.w && ch == g.h && cw == g.src_w && ch == g.src_h && path == g.source_path &&
                      (force_4_3 ? 1 : 0) == g.force_4_3;
    if (!g.source) {
        g.phase_lo = 0.0;
        g.phase_hi = 1.0;
        if (!same) {
            respecify(cw, ch);
            g.valid = 0;
            g.cur = g.prev = 0;
        }
    } else {
        // The tracker compares the new origin with the previous one, so origin_x and origin_y are
        // updated only after this call.
        const int is_new = up()->frame_flip_is_new_frame(!same, g.valid == 0, flip_hint, ox, oy, g.origin_x,
                                                         g.origin_y);
        g.origin_x = ox;
        g.origin_y = oy;
        // Called for repeated pictures too, so the phases keep advancing: the next interval
        // continues the crossfade of the same two captures over its own part of the frame.
        up()->frame_flip_vblank(is_new, &g.phase_lo, &g.phase_hi);
        if (!is_new) {
            ++g.duplicates;
            return 1;
        }
        if (!same) {
            respecify(cw, ch);
            g.valid = 0;
            g.cur = g.prev = 0;
        }
    }
    g.w = g.src_w = cw;
    g.h = g.src_h = ch;
    // Slots go 0, 1, 0, 1: each capture overwrites the older picture. After the first, prev and
    // cur are both 0 and the pair blends a picture with itself; after the second, prev is 0 and
    // cur is 1.
    const int slot = g.valid == 0 ? 0 : 1 - g.cur;
    const unsigned tex = g_glr.interp_tex[slot];
    // the capture size equals the source size here, so a straight copy
    if (!g.fbo) gl.GenFramebuffers(1, &g.fbo);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
    gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    // The scissor test also clips blits, so one left on could cut the capture.
    gl.Disable(GL_SCISSOR_TEST);
    gl.BlitFramebuffer(x * s, y * s, (x + w) * s, (y + h) * s, 0, 0, cw, ch, GL_COLOR_BUFFER_BIT,
                       linear ? GL_LINEAR : GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (g.valid == 0) {
        g.valid = 1;
        g.prev = slot;
    } else {
        g.valid = 2;
        g.prev = g.cur;
    }
    g.cur = slot;
    g.linear = linear ? 1 : 0;
    g.force_4_3 = force_4_3 ? 1 : 0;
    g.source_path = path;
    ++g.captures;
    // a new frame: which render-pass generation follows it
    pass_gen_choose_next(ox, oy);
    return 1;
}

void interp_present_source_interval(void)
{
    GlInterp& g = g_gli;
    const uint64_t freq = s_clock.frequency();
    // When the schedule refuses to begin, nothing is drawn and nothing is waited for.
    if (!up()->interp_schedule_begin((double)s_clock.now(), freq, g.source_hz, g.target_hz, g.phase_lo, g.phase_hi))
        return;
    ++g.intervals;
    double next = 0, period = 0, frame_start = 0, frame_end = 0;
    up()->interp_schedule_info(&next, &period, &frame_start, &frame_end);
    pass_gen_promote(frame_start, frame_end);
    double t = 0, blend = 0;
    while (up()->interp_schedule_next((double)s_clock.now(), &t, &blend)) {
        wait_until(t);
        up()->latency_mark(2);
        // in-between images of render passes first
        const bool shown = pass_gen_present(t) != 0;
        // Hold passes a weight of 1 in place of the schedule's blend.
        if (!shown && g_glr.ctx && g.enabled && !g.suspended && g.valid > 0)
            interp_present_pair(g_glr.interp_tex[g.prev], g_glr.interp_tex[g.cur], g.hold ? 1.0f : (float)blend,
                                g.blend_mode);
        up()->latency_mark(3);
    }
    // Waits out the rest of the interval even when it held no present, which keeps the frame loop
    // paced.
    wait_until(up()->interp_schedule_end());
    cadence_line();
}

int interp_present_pair(unsigned prev_tex, unsigned cur_tex, float alpha, int change_adaptive)
{
    GlInterp& g = g_gli;
    const uint64_t t0 = s_clock.now();
    int win_w = 0, win_h = 0;
    psx_sdl_get_window_size_in_pixels(g_glr.win, &win_w, &win_h);
    const GlRect fit = fit_window(win_w, win_h);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, win_w, win_h);
    if (gl_present_leaves_bars(fit, win_w, win_h)) {
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl_present_bezel(win_w, win_h);
    }
    // Set again so that the draw does not depend on the state gl_present_bezel leaves.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(fit.x, fit.y, fit.w, fit.h);
    const GLint filter = g.linear ? GL_LINEAR : GL_NEAREST;
    const unsigned texs[2] = {prev_tex, cur_tex};
    for (int i = 0; i < 2; i++) {
        gl.ActiveTexture(GL_TEXTURE0 + i);
        gl.BindTexture(GL_TEXTURE_2D, texs[i]);
        // The textures have only level 0, and GL's default minifying filter expects mipmaps, so
        // without a filter set here they would be incomplete. It is set at each present because
        // linear follows the newest capture.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    const GlPrograms& p = g_glr.p;
    gl.UseProgram(p.interp);
    auto i1 = [](int loc, int v) {
        if (loc >= 0) gl.Uniform1i(loc, v);
    };
    auto f1 = [](int loc, float v) {
        if (loc >= 0) gl.Uniform1f(loc, v);
    };
    i1(p.interp_uPrev, 0);
    i1(p.interp_uCurr, 1);
    f1(p.interp_uAlpha, alpha);
    i1(p.interp_uBlendMode, change_adaptive ? 1 : 0);
    f1(p.interp_uGamma, g_glp.gamma);
    if (p.interp_uUvRect >= 0) gl.Uniform4f(p.interp_uUvRect, 0.0f, 0.0f, 1.0f, 1.0f);
    // Window pixels per captured line, output scale included. 240 lines shown 1080 high give 4.5
    // and allow scanlines; 1200 lines give 0.9, and they are turned off because the lines would be
    // smaller than a pixel.
    const float scale = g.src_h > 0 ? (float)fit.h / (float)g.src_h : 0.0f;
    i1(p.interp_uScanline, g_glp.scanline_on && scale > 1.0f ? 1 : 0);
    f1(p.interp_uScanStrength, g_glp.scanline_strength);
    f1(p.interp_uScanLines, (float)g.src_h);
    f1(p.interp_uScanScale, scale);
    gl.BindVertexArray(g_glr.present_vao);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    // Counts down so that texture unit 0 is the active one afterwards.
    for (int i = 1; i >= 0; i--) {
        gl.ActiveTexture(GL_TEXTURE0 + i);
        gl.BindTexture(GL_TEXTURE_2D, 0);
    }
    gl_present_log(4, 0, 0, g.w, g.h, fit);
    if (postfx_wanted()) postfx_present(0, 1, fit.x, fit.y, fit.w, fit.h);
    gl_swap_with_osd();
    ++g.swaps;
    // Taken after the swap, so time the swap spends blocking counts as cost.
    const uint64_t cost = s_clock.now() - t0;
    g.present_ticks += cost;
    // The first cost is taken whole, later ones move the average by a quarter of the difference:
    // 4000 followed by 8000 gives 5000.
    g.cost_ema = g.cost_ema == 0 ? (double)cost : g.cost_ema + 0.25 * ((double)cost - g.cost_ema);
    return 1;
}
