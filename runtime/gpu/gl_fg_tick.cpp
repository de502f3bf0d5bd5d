// The frame-generation tick on the render thread: while a sequence of
// in-between frames is scheduled, each call checks that the real frames
// are not queued up behind it, and at each due time draws one in-between
// frame into the generation surface (a copy of the real surface with the
// recorded frame replayed over it at the placed positions), presents it
// and returns the next due time. The held real picture is shown when the
// sequence ends, early or complete.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_post.h"
#include "gpu/gl_present.h"
#include "gpu/gl_present_draw.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"

namespace {

void abandon(uint64_t bp)
{
    GlFg& g = g_fg;
    g.bp_tick_seen = bp;
    if (g.pending) g.flushed++;
    fg_end_sequence();
}

// The generation surface stands in for the real one while the frame is
// replayed; what the replay changes in the renderer's bookkeeping is put
// back afterwards, so the real frames never see it.
struct Saved {
    GlDrawState d;
    GlBox pack, stencil_stale, cpu_dirty;
    int gpu_dirty, stencil_valid, dual;
    GlPresentTrack track;
    GlWide wide;
    unsigned tex, rb, fbo;
};

void blit_all(unsigned from, unsigned to, int W, int H)
{
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    gl.BlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                       GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// slot: the wide target the newer frame was shown from, or -1
void swap_in(Saved& s, int slot)
{
    GlRenderer& r = g_glr;
    GlFg& g = g_fg;
    s.d = g_gld;
    s.pack = r.pack_dirty, s.stencil_stale = r.stencil_stale, s.cpu_dirty = r.cpu_dirty;
    s.gpu_dirty = r.gpu_dirty, s.stencil_valid = r.stencil_valid, s.dual = r.cpu_auth_dual;
    s.track = g_glp.track;
    s.wide = g_glw;
    s.tex = r.hr_tex, s.rb = r.hr_rb, s.fbo = r.hr_fbo;
    // the real picture underneath, depth and mask stencil with it
    blit_all(r.hr_fbo, g.hr_fbo, 1024 * g.hr_S, 512 * g.hr_S);
    r.hr_tex = g.hr_tex, r.hr_rb = g.hr_rb, r.hr_fbo = g.hr_fbo;
    g.wide_gen = slot >= 0;
    if (slot >= 0) {
        // the wide stand-in takes the slot's place: the wide code finds it
        // by the slot's key (the whole record is restored afterwards)
        GlWideSlot& w = g_glw.slot[slot];
        blit_all(w.fbo, g.w_fbo, g.w_w * g.w_S, 512 * g.w_S);
        if (g_glw.cur == w.fbo) g_glw.cur = g.w_fbo;
        w.tex = g.w_tex, w.rb = g.w_rb, w.fbo = g.w_fbo;
    }
    // the software rasteriser draws into the emulated VRAM: not now
    r.cpu_auth_dual = 0;
}

void swap_out(const Saved& s)
{
    GlRenderer& r = g_glr;
    r.hr_tex = s.tex, r.hr_rb = s.rb, r.hr_fbo = s.fbo;
    r.pack_dirty = s.pack, r.stencil_stale = s.stencil_stale, r.cpu_dirty = s.cpu_dirty;
    r.gpu_dirty = s.gpu_dirty, r.stencil_valid = s.stencil_valid, r.cpu_auth_dual = s.dual;
    // a pack during the replay may have taken generated pixels into the
    // native surface: the real surface is packed over it again
    r.pack_dirty.grow(0, 0, 1023, 511);
    g_glp.track = s.track;
    // the targets, view and touched rectangles as they were; what the wide
    // code made meanwhile (its back copy, programs) stays its own
    GlWide& w = g_glw;
    for (int i = 0; i < kGlWideSlots; i++) w.slot[i] = s.wide.slot[i];
    w.cur = s.wide.cur, w.cur_base = s.wide.cur_base;
    w.view_enabled = s.wide.view_enabled, w.view_shift = s.wide.view_shift;
    w.pad_left = s.wide.pad_left, w.pad_right = s.wide.pad_right;
    g_fg.wide_gen = 0;
    const GlDrawState& d = s.d;
    const RenderBackend& D = GL_BACKEND;
    D.set_semi_transparency(d.semi_en, d.semi_mode);
    D.set_mask_bits(d.mask_set, d.mask_check);
    D.set_draw_area(d.area_x1, d.area_y1, d.area_x2, d.area_y2);
    D.set_draw_offset(d.off_x, d.off_y);
    D.set_color_modulation(d.mod_r, d.mod_g, d.mod_b, d.mod_raw);
    D.set_texture_window((uint32_t)(d.tw_mask_x | d.tw_mask_y << 5 | d.tw_off_x << 10 | d.tw_off_y << 15));
    D.set_dither(d.dither_bit);
    g_gld = s.d;
}

// The generation surface's display rectangle (or the wide canvas rows)
// fitted into the window.
void present_generated(const FgList& N, bool wide)
{
    GlFg& g = g_fg;
    int W = 0, H = 0;
    gl_present_window_size(&W, &H);
    const bool f43 = !wide && N.force_4_3;
    const int a = f43 ? 4 : g_glp.aspect_num, b = f43 ? 3 : g_glp.aspect_den;
    const GlRect fit = gl_present_fit(W, H, a, b);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Viewport(0, 0, W, H);
    if (gl_present_leaves_bars(fit, W, H)) {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        if (!wide) gl_present_bezel(W, H);
    }
    GlQuad q;
    q.tex = wide ? g.w_tex : g.hr_tex;
    q.tex_w = wide ? (float)g.w_w : 1024.0f;
    q.tex_h = 512.0f;
    q.src_x = wide ? 0.0f : (float)N.dx;
    q.src_y = (float)N.dy;
    q.src_w = (float)(wide ? N.wide_w : N.dw);
    q.src_h = (float)N.dh;
    q.linear = N.smooth != 0;
    q.vp = fit;
    q.vram_oriented = true;
    q.use_gamma = true;
    q.scale = wide ? g.w_S : g.hr_S;
    gl_present_target_quad(q);
    // the post effects as on a real frame, with the maps of the real one
    // (anti-aliasing is left to real frames)
    if (postfx_wanted()) postfx_present(0, 0, fit.x, fit.y, fit.w, fit.h);
}

// The wide slot that shows the newer frame, when its canvas is still the
// one it was drawn on; -1 none.
int wide_slot_of(const FgList& N)
{
    const GlFg& g = g_fg;
    if (g_glw.w != N.wide_w || g_glw.w < 1) return -1;
    for (int i = 0; i < kGlWideSlots; i++) {
        const GlWideSlot& s = g_glw.slot[i];
        if (s.fbo && s.base == N.dx && s.as == g.w_S) return i;
    }
    return -1;
}

double unplaced_limit()
{
    GlFg& g = g_fg;
    if (g.unplaced_limit < 0) {
        const char* t = psx_switch_text(PSX_SW_FG_MAX_UNPLACED);
        char* end = nullptr;
        const double v = t && *t ? strtod(t, &end) : 0.02;
        g.unplaced_limit = t && *t && (end == t || !(v >= 0)) ? 0.02 : v;
    }
    return g.unplaced_limit;
}

// Screen-space geometry drawn over the 3D scene that the camera cannot
// place, as a share of the largest view.
bool too_much_unplaced(const FgList& L)
{
    const FgCamFit& f = g_fg.fit;
    double A = 0;
    for (uint32_t v = 0; v < f.views && v < FG_MAX_VIEWS; v++) {
        const float* a = f.view[v].area;
        const double area = (double)(a[2] - a[0] + 1) * (double)(a[3] - a[1] + 1);
        if (area > A) A = area;
    }
    if (A <= 0) return false;
    bool seen3d = false;
    double sum = 0;
    for (uint32_t i = 0; i < L.ncmd; i++) {
        const int32_t pi = L.cmd_prim[i];
        if (pi < 0 || (uint32_t)pi >= L.prims.length) continue;
        const FgPrim& p = L.prims.prims[pi];
        if (p.src[0] || p.src[1] || p.src[2]) {
            seen3d = true;
            continue;
        }
        if (!seen3d || (p.dz[0] >= 1 && p.dz[1] >= 1 && p.dz[2] >= 1)) continue;
        const float x0 = fminf(p.sx[0], fminf(p.sx[1], p.sx[2])), x1 = fmaxf(p.sx[0], fmaxf(p.sx[1], p.sx[2]));
        const float y0 = fminf(p.sy[0], fminf(p.sy[1], p.sy[2])), y1 = fmaxf(p.sy[0], fmaxf(p.sy[1], p.sy[2]));
        const float w = x1 - x0, h = y1 - y0;
        if (w <= 160 && h <= 120 && (w < 24 || h < 24)) continue;
        const double cross = (double)(p.sx[1] - p.sx[0]) * (p.sy[2] - p.sy[0]) -
                             (double)(p.sx[2] - p.sx[0]) * (p.sy[1] - p.sy[0]);
        sum += fabs(cross) * 0.5;
    }
    return sum / A > unplaced_limit();
}

int visible_rows(const FgList& L)
{
    const int y0 = L.dy < 0 ? 0 : L.dy, y1 = L.dy + L.dh > 512 ? 512 : L.dy + L.dh;
    return y1 > y0 ? y1 - y0 : 0;
}

} // namespace

void fg_cost_publish(uint64_t cpu_ns, uint64_t gpu_ns)
{
    GlFg& g = g_fg;
    const uint64_t ns = cpu_ns > gpu_ns ? cpu_ns : gpu_ns;
    fg_cost_ensure();
    fg_cost_add(&g.cost, (double)ns * 1e-9, g.fit_s);
    g.cost_ema_pub.store(g.cost.estimate);
    g.gen_cost_seq.fetch_add(1);
    g.gen_measured.fetch_add(1);
    g.gen_cost_ns.fetch_add(ns);
    g.gen_cost_seq.fetch_add(1);
    g.gen_cpu_ms = (double)cpu_ns * 1e-6;
    g.gen_gpu_ms = (double)gpu_ns * 1e-6;
}

void fg_harvest_queries(void)
{
    GlFg& g = g_fg;
    if (g.qok != 1) return;
    while (g.qt != g.qh) {
        const unsigned q = g.q[g.qt % kFgQueries];
        GLuint64 avail = 0;
        gl.GetQueryObjectui64v(q, GL_QUERY_RESULT_AVAILABLE, &avail);
        if (!avail) break;
        GLuint64 ns = 0;
        gl.GetQueryObjectui64v(q, GL_QUERY_RESULT, &ns);
        fg_cost_publish(g.q_cpu[g.qt % kFgQueries], (uint64_t)ns);
        g.qt++;
    }
}

void fg_end_sequence(void)
{
    GlFg& g = g_fg;
    g.pending = 0;
    if (g.real_kept) fg_present_real();
}

void fg_context_leaving(void)
{
    GlFg& g = g_fg;
    if (!g.pending) return;
    fg_end_sequence();
    g.broken = 1;
}

uint64_t fg_tick_now(uint64_t now)
{
    GlFg& g = g_fg;
    if (!g.pending) return 0;
    // 1. the real frames must not queue up behind the in-between ones
    if (!g.force) {
        const uint64_t bp = g_fg_env.backpressure_events();
        const int ahead = g_fg_env.frames_ahead();
        const bool new_bp = bp != g.bp_tick_seen;
        if (ahead >= 1) {
            if (!new_bp && ahead != 1 && g.last_gen_ns && now - g.last_gen_ns < 500000000ull) {
                g.trip_behind++;
                fg_ceiling_ensure();
                fg_ceiling_trip(&g.ceil, g.pending ? g.n : g.last_n, (double)now * 1e-9);
            }
            if (g.n < g.k) {
                g.bp_tick_seen = bp;
                fg_end_sequence();
                return 0;
            }
            if (new_bp) g.end_bp++;
            else g.end_ahead++;
            abandon(bp);
            return 0;
        }
        if (new_bp) {
            if (g.n < g.k) {
                g.bp_tick_seen = bp;
                fg_end_sequence();
                return 0;
            }
            g.end_bp++;
            abandon(bp);
            return 0;
        }
    }
    // 2.-4. due time, count and phase
    if (now < g.due) return g.due;
    if (g.n < g.k) {
        fg_end_sequence();
        return 0;
    }
    double t = fg_clock_phase(now - g.t0, g.step_ns, g.flip_ns);
    if (t == 0) {
        g.flushed++;
        g.end_phase++;
        fg_end_sequence();
        return 0;
    }
    // 5.-7. whether a frame can be drawn
    const uint64_t c0 = g_fg_env.now_ns();
    bool ok = g.pa >= 0 && g.pb >= 0 && g.l[g.pa].valid && g.l[g.pb].valid && !g_glr.hiw && g_glr.raster_ok;
    const FgList& N = g.l[g.pb >= 0 ? g.pb : 0];
    const int placed = g.src_older ? g.pa : g.pb;
    if (ok && g.reproject && g.fit.ok && too_much_unplaced(N)) {
        g.skip_unplaced++;
        ok = false;
    }
    if (ok) {
        gl_flush_all(GL_SITE_PUBLIC);
        flush_cpu_upload();
        gl_pack_flush();
        ok = fg_surfaces_ensure(N.wide) != 0;
    }
    // a wide frame needs its canvas and slot as they were
    const int slot = ok && N.wide ? wide_slot_of(N) : -1;
    if (N.wide && slot < 0) ok = false;
    if (ok) {
        const FgList& P = g.l[placed];
        ok = P.dx == N.dx && P.dw == N.dw && visible_rows(P) == visible_rows(N) && N.dw > 0 && N.dh > 0;
    }
    bool drawn = false, timed = false;
    if (ok) {
        // 8. time runs from the placed list's partner
        if (g.src_older) t = 1.0 - t;
        const int other = placed == g.pa ? g.pb : g.pa;
        // the real frame's cost leaves this out; the GPU time is read at a
        // later present, when it is ready
        rth_costs_pause();
        if (g.qok < 0) {
            g.qok = gl.GenQueries && gl.BeginQuery && gl.EndQuery && gl.GetQueryObjectui64v ? 1 : 0;
            if (g.qok) gl.GenQueries(kFgQueries, g.q);
        }
        if (g.qok == 1 && g.qh - g.qt < kFgQueries) {
            timed = true;
            gl.BeginQuery(GL_TIME_ELAPSED, g.q[g.qh % kFgQueries]);
        }
        Saved s;
        swap_in(s, slot);
        g.drawing = 1;
        // reprojection warps the newer picture, on a wide frame the whole
        // canvas; the replay is its fallback
        const bool rp = g.reproject && !g.src_older && g.fit.ok && (!N.wide || slot >= 0) && rp_resources();
        bool warped = false;
        if (rp && slot >= 0) {
            gl_flush_all(GL_SITE_PUBLIC);
            warped = fg_reproject(g.pb, g.pa, t, g.w_fbo, 0, N.dy, N.wide_w, visible_rows(N), N.wide_off, g.w_S);
        } else if (rp) {
            warped = fg_reproject(g.pb, g.pa, t, g.hr_fbo, N.dx, N.dy, N.dw, visible_rows(N), 0, g.hr_S);
        }
        // over a warped canvas the centre is warped already: what moves on
        // its own is drawn into the canvas itself, not copied over it
        const int centre_copy = g_glw.fast;
        if (warped && slot >= 0) g_glw.fast = 0;
        // over a warped picture only what moves on its own is drawn again
        fg_replay(other, placed, t, warped ? 1 : 0);
        g_glw.fast = centre_copy;
        // otherwise the wide canvas takes its 4:3 centre from the generated
        // picture
        if (slot >= 0) gl_flush_all(GL_SITE_PUBLIC);
        if (slot >= 0 && !warped) wide_blit_center(g.w_fbo, N.dx);
        g.drawing = 0;
        swap_out(s);
        present_generated(N, slot >= 0);
        drawn = true;
    }
    // 13. timing and swap
    if (drawn) {
        const uint64_t c1 = g_fg_env.now_ns();
        if (timed) {
            gl.EndQuery(GL_TIME_ELAPSED);
            gl.Flush();
            g.q_cpu[g.qh % kFgQueries] = c1 - c0;
            g.qh++;
        } else {
            fg_cost_publish(c1 - c0, 0);
        }
        if (g.real_p) rth_attach_overlays(g.real_p, g.real_p_bytes);
        gl_swap_with_osd();
        g_gl_overlay_copies = GlOverlayCopies{};
        const uint64_t c2 = g_fg_env.now_ns();
        const double sw = (double)(c2 - c1) * 1e-9;
        g.swap_ema = g.swap_ema > 0 ? 0.9 * g.swap_ema + 0.1 * sw : sw;
        g.generated.fetch_add(1);
        g.last_gen_ns = now;
        rth_costs_resume();
    }
    // 14. the slot is used either way
    g.k++;
    g.due = fg_next_due(g.due, now, g.step_ns);
    return g.due;
}
