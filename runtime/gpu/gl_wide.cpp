// Native-wide surfaces of the OpenGL back end: allocation and release by
// key, the touched rectangle that keeps each surface's mask stencil
// current, the centre copy and the backdrop gate (see gl_wide.h). The
// second pass and the slots are in gl_wide_pass.cpp and gl_wide_slots.cpp.
#include "gpu/gl_wide.h"

#include <math.h>
#include <stdio.h>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gr_neighbours.h"
#include "gpu/ws_engine.h"
#include "gpu/ws_nw.h"

// Keeps up to four wide surfaces and their mask stencils in step. wide_fbo_for finds or allocates
// the surface of a key; wst_add then collects the area whose colour changed, and wst_rebuild later
// derives stencil bit 0 from the alpha there. The centre copy marks its own area the same way, as
// a colour blit leaves the stencil stale. Stencil rebuilds and blended draws share one back copy,
// so its contents last only until the next user. The remaining functions decide whether and how
// far a backdrop primitive is stretched.
GlWide g_glw;

void gl_wide_reset(void) { g_glw = GlWide{}; }

namespace {

// Width of the 4:3 centre: a canvas of 426 with margins of 53 gives 320. It can be zero or less
// before a canvas is configured, so callers test it before dividing or copying.
int w43() { return g_glw.w - 2 * g_glw.off; }

// The centre is left to the copy: centre copy mode with no split-screen
// viewport, no view and a background that is not composed whole.
bool centre_from_copy()
{
    return gl_wide_centre_copy_allowed();
}

bool stencil_full()
{
    // Read on first use and cached; a later change of the switch shows only after gl_wide_reset
    // puts -1 back.
    if (g_glw.stencil_full < 0) g_glw.stencil_full = psx_switch(PSX_SW_GL_WIDE_STENCIL_FULL) ? 1 : 0;
    return g_glw.stencil_full != 0;
}

// Stencil bit 0 of a surface made the mirror of its alpha over
// [x0, x1) x [y0, y1) in canvas pixels.
void stencil_from_alpha(const GlWideSlot& s, int x0, int y0, int x1, int y1)
{
    const int a = g_glr.out_scale;
    if (x0 >= x1 || y0 >= y1) return;
    g_glw.wst_rebuilds++;
    g_glw.wst_px += (uint64_t)(x1 - x0) * (uint64_t)(y1 - y0);
    // The box is scaled from canvas pixels to surface pixels here. The back target is handed over
    // as well, so ensure_back must have succeeded first.
    gl_stencil_from_alpha_on(s.fbo, g_glw.back_fbo, g_glw.back_tex, g_glw.w * a, 512 * a, x0 * a, y0 * a,
                             (x1 - x0) * a, (y1 - y0) * a);
}

// The back copy is shared by every surface: as large as the canvas.
bool ensure_back()
{
    GlWide& g = g_glw;
    const int a = g_glr.out_scale > 1 ? g_glr.out_scale : 1;
    return grow_rgba8_target(&g.back_tex, &g.back_fbo, &g.back_w, &g.back_h, g.w * a, 512 * a);
}

} // namespace

int gl_wide_slot_of(unsigned fbo)
{
    // A free slot also holds fbo 0, so without this test 0 would match it.
    if (!fbo) return -1;
    for (int i = 0; i < kGlWideSlots; i++)
        if (g_glw.slot[i].fbo == fbo) return i;
    return -1;
}

int wide_alloc_surface(int scale, unsigned* tex, unsigned* rb, unsigned* fbo)
{
    GlWide& g = g_glw;
    g.fbo_creates++;
    *tex = *rb = *fbo = 0;
    const int w = scale * g.w, h = scale * 512;
    // Drains errors left by earlier calls, so that the check below speaks for this allocation
    // alone.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    make_rgba8_texture(tex, w, h);
    gl.GenRenderbuffers(1, rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, *rb);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool ok = gl.GetError() == GL_NO_ERROR && make_fbo(fbo, *tex, *rb);
    if (!ok) {
        if (*fbo) gl.DeleteFramebuffers(1, fbo);
        gl.DeleteRenderbuffers(1, rb);
        gl.DeleteTextures(1, tex);
        *tex = *rb = *fbo = 0;
        return 0;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, *fbo);
    // A clear obeys the scissor and the write masks, so these are opened first; otherwise parts of
    // the new surface would keep undefined contents.
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(0, 0, 0, 0);
    gl.ClearStencil(0);
    gl.StencilMask(0xFF);
    // far depth (the default clear value) for the PGXP depth test
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return 1;
}

// Slots are never evicted: a fifth key gets 0 until wide_free_all. A failed allocation is not
// remembered, so the next call tries again.
unsigned wide_fbo_for(int key)
{
    GlWide& g = g_glw;
    const GlRenderer& r = g_glr;
    if (g.w <= 0) return 0;
    for (const GlWideSlot& s : g.slot)
        if (s.fbo && s.base == key) return s.fbo;
    // The limit is tested at the larger of the two scales. At 8x a canvas of 426 needs 3408 x
    // 4096, and the height decides. A limit of 0 skips the test.
    const int e = r.out_scale > r.alloc_scale ? r.out_scale : r.alloc_scale;
    if (r.gl_max_dim > 0 && (r.gl_max_dim < g.w * e || r.gl_max_dim < 512 * e)) {
        if (!g.refused_logged) {
            printf("kelvanite: GL native-wide surface %dx%d at %dx exceeds the GPU limit %d; presenting 4:3\n",
                   g.w * e, 512 * e, e, r.gl_max_dim);
            fflush(stdout);
            g.refused_logged = 1;
        }
        return 0;
    }
    for (GlWideSlot& s : g.slot) {
        if (s.fbo) continue;
        if (!wide_alloc_surface(r.out_scale, &s.tex, &s.rb, &s.fbo)) return 0;
        s.as = r.out_scale;
        s.base = key;
        // An empty touched rectangle is right here: colour and stencil were both just cleared to 0
        // and already agree.
        s.x0 = s.y0 = s.x1 = s.y1 = 0;
        s.dyn_y0 = s.dyn_y1 = 0;
        return s.fbo;
    }
    return 0;
}

void wide_free_all(void)
{
    GlWide& g = g_glw;
    // Deferred passes hold framebuffer names, so they must be drawn before those are deleted.
    // Without a context only the records are dropped.
    if (g_glr.ctx) hiw_flush_queue();
    for (GlWideSlot& s : g.slot) {
        if (g_glr.ctx) {
            if (s.fbo) gl.DeleteFramebuffers(1, &s.fbo);
            if (s.tex) gl.DeleteTextures(1, &s.tex);
            if (s.rb) gl.DeleteRenderbuffers(1, &s.rb);
        }
        s = GlWideSlot{};
    }
    g.cur = 0;
}

// Keeps one bounding rectangle: columns 0..10 and 50..60 become 0..60. A slot of -1 is ignored, so
// the result of gl_wide_slot_of can be passed straight in.
void wst_add(int slot, int x0, int y0, int x1, int y1)
{
    if (slot < 0 || slot >= kGlWideSlots) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > g_glw.w) x1 = g_glw.w;
    if (y1 > 512) y1 = 512;
    if (x0 >= x1 || y0 >= y1) return;
    GlWideSlot& s = g_glw.slot[slot];
    // An empty record is replaced, not joined, since its zeros would stretch the box to the canvas
    // origin.
    if (s.x0 >= s.x1 || s.y0 >= s.y1) {
        s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
        return;
    }
    if (x0 < s.x0) s.x0 = x0;
    if (y0 < s.y0) s.y0 = y0;
    if (x1 > s.x1) s.x1 = x1;
    if (y1 > s.y1) s.y1 = y1;
}

void wst_rebuild(int slot, int defer_centre)
{
    GlWide& g = g_glw;
    if (slot < 0 || slot >= kGlWideSlots || !g.slot[slot].fbo) return;
    GlWideSlot& s = g.slot[slot];
    if (s.x0 >= s.x1 || s.y0 >= s.y1) return;
    // On failure the touched rectangle stays, so a later call can still rebuild it.
    if (!ensure_back()) return;
    // the colour the stencil follows: every queued draw landed
    hiw_flush_queue();
    const int off = g.off, right = g.w - g.off;
    // With canvas 426, margin 53 and columns 0..200 touched, 0..53 is rebuilt, the right part is
    // empty, and 53..200 stays pending with its rows unchanged.
    if (defer_centre && off > 0 && off < right) {
        const int lx1 = s.x1 < off ? s.x1 : off;
        stencil_from_alpha(s, s.x0, s.y0, lx1, s.y1);
        const int rx0 = s.x0 > right ? s.x0 : right;
        stencil_from_alpha(s, rx0, s.y0, s.x1, s.y1);
        const int cx0 = s.x0 > off ? s.x0 : off, cx1 = s.x1 < right ? s.x1 : right;
        if (cx0 < cx1) {
            s.x0 = cx0, s.x1 = cx1;
            g.wst_deferred++;
        } else {
            s.x0 = s.y0 = s.x1 = s.y1 = 0;
        }
        return;
    }
    stencil_from_alpha(s, s.x0, s.y0, s.x1, s.y1);
    s.x0 = s.y0 = s.x1 = s.y1 = 0;
}

// The stencil of the current target before a batch with check-mask on.
void wide_stencil_ready(void)
{
    GlWide& g = g_glw;
    if (!g.cur || !g_gld.mask_check || g_glr.out_scale <= 1) return;
    if (stencil_full()) return;
    const int i = gl_wide_slot_of(g.cur);
    if (i < 0) return;
    const GlWideSlot& s = g.slot[i];
    if (s.x0 >= s.x1 || s.y0 >= s.y1) return;
    // The centre is still to be overwritten by the copy, so the rectangle is left pending.
    if (centre_from_copy()) return;
    wst_rebuild(i, 0);
}

void gl_wide_rebuild_stencils(void)
{
    GlWide& g = g_glw;
    for (int i = 0; i < kGlWideSlots; i++) {
        GlWideSlot& s = g.slot[i];
        if (!s.fbo) continue;
        if (g_glr.out_scale < 2 || stencil_full()) {
            // Marks the whole canvas touched, so the rebuild does not depend on what wst_add
            // collected.
            s.x0 = 0, s.y0 = 0, s.x1 = g.w, s.y1 = 512;
            wst_rebuild(i, 0);
        } else {
            wst_rebuild(i, centre_from_copy() ? 1 : 0);
        }
    }
}

void wide_blit_center(unsigned fbo, int base)
{
    GlWide& g = g_glw;
    const int n = w43();
    if (!centre_from_copy() || g.w < 1 || n < 1 || !fbo) return;
    wst_add(gl_wide_slot_of(fbo), g.off, 0, g.w - g.off, 512);
    // the columns VRAM holds: a key near the right edge has fewer
    const int cols = base + n > 1024 ? 1024 - base : n;
    if (base < 0 || cols < 1) return;
    const int a = g_glr.out_scale;
    int sa = g_glr.hr_scale, sx = base;
    unsigned src = g_glr.hr_fbo;
    // in the high-resolution window the centre comes from its tile
    if (g_glr.hiw) {
        // A tile has its own origin and is at output scale, so both source column and scale change
        // with it. Without a tile the VRAM surface remains the source.
        if (const GlHiwTile* t = hiw_ensure(base, base + cols)) src = t->fbo, sa = a, sx = base - t->x0;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, src);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    gl.Disable(GL_SCISSOR_TEST);
    // Source and target scales may differ. Nearest sampling keeps alpha, the mask bit, from being
    // averaged into values between 0 and 1.
    gl.BlitFramebuffer(sx * sa, 0, (sx + cols) * sa, 512 * sa, g.off * a, 0, (g.off + cols) * a, 512 * a,
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

int mirror_x_center_only(int x0, int x1)
{
    const int n = w43();
    // x1 is inclusive: with key 320 and a centre of 320, the last column that passes is 639.
    return x0 >= g_glw.cur_base && n >= 1 && x1 < g_glw.cur_base + n;
}

int gl_wide_centre_copy_allowed(void)
{
    return g_glw.fast && gpu_ws_netplay_local_viewport_width() < 1 && !g_glw.view_enabled &&
           !gpu_ws_background_requires_full_composite();
}

void gl_wide_follow_engine(void)
{
    GlWide& g = g_glw;
    g.tex_edge_pct = g_ws_tex_edge_pct;
    g.flat_backdrop = gpu_ws_nw_flat_backdrop_enabled();
}

int gl_wide_prim_gate(const float* v, int count, int stride, int textured)
{
    GlWide& g = g_glw;
    if (g.w < 1 || !g_ws_bd_stretch_on) return 0;
    // Refreshed before the flat-backdrop test below reads it; wide_bd_scale later uses the edge
    // percentage taken here.
    gl_wide_follow_engine();
    if (!textured && g.flat_backdrop) return 1;
    if (g.bd_phase_mode) return psx_ws_prim_in_backdrop();
    if (w43() <= 0 || g_gpu_ws->prim_is_tagged()) return 0;
    float lo = v[0], hi = v[0];
    for (int i = 1; i < count; i++) {
        const float x = v[i * stride];
        lo = x < lo ? x : lo, hi = x > hi ? x : hi;
    }
    const int t = g.bd_phase_thresh;
    // All vertices must lie within the 4:3 picture widened by the threshold on both sides. Key 0,
    // canvas 426, margin 53 and threshold 24 accept x from -24 to 344; one vertex beyond gives 0.
    return lo >= (float)(g.cur_base - t) && hi <= (float)(g.w + g.cur_base + t - 2 * g.off) ? 1 : 0;
}

void wide_bd_scale(int gate, float* scale, float* centre)
{
    GlWide& g = g_glw;
    *scale = 1.0f, *centre = 0.0f;
    const int n = w43();
    if (!gate || !g_ws_bd_stretch_on || g.w <= 0 || n <= 0) return;
    // A percentage below 1 means fill the canvas: 426 / 320 is about 1.33, about the middle of the
    // 4:3 picture.
    float s = g_ws_bd_stretch_pct < 1 ? (float)g.w / (float)n : (float)g_ws_bd_stretch_pct / 100.0f;
    *centre = (float)g.cur_base + (float)n * 0.5f;
    // The edge stretch is returned as a negative factor, so 150 percent gives -1.5; below 1
    // percent it takes the plain factor negated.
    if (gate == 2) {
        s = g.tex_edge_pct < 1 ? -s : -((float)g.tex_edge_pct / 100.0f);
        g.bdg_applied++;
    } else if (s != 1.0f) {
        g.bdg_applied++;
    }
    *scale = s;
}

// Exposed to the pass for the blend copy and the stencil.
bool gl_wide_ensure_back(void) { return ensure_back(); }
bool gl_wide_copy_to_back(unsigned fbo, int x0, int y0, int x1, int y1)
{
    GlWide& g = g_glw;
    if (!ensure_back()) return false;
    const int a = g_glr.out_scale;
    x0 = x0 < 0 ? 0 : x0, y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > g.w ? g.w : x1, y1 = y1 > 512 ? 512 : y1;
    // An empty box still counts as success, because false is kept for a missing back copy.
    if (x0 >= x1 || y0 >= y1) return true;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, g.back_fbo);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BlitFramebuffer(x0 * a, y0 * a, x1 * a, y1 * a, x0 * a, y0 * a, x1 * a, y1 * a, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}
void gl_wide_stencil_ready(void) { wide_stencil_ready(); }
// Works on the given box only: the touched rectangle is neither read nor cleared, and the deferred
// queue is not flushed. The slot must be below kGlWideSlots, as only negative ones are turned
// away.
void gl_wide_stencil_box(int slot, int x0, int y0, int x1, int y1)
{
    if (slot < 0 || !ensure_back()) return;
    stencil_from_alpha(g_glw.slot[slot], x0 < 0 ? 0 : x0, y0 < 0 ? 0 : y0, x1 > g_glw.w ? g_glw.w : x1,
                       y1 > 512 ? 512 : y1);
}
