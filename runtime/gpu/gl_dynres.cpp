// Internal-scale steps of the OpenGL renderer (see gl_dynres.h). A step
// draws the surface into a native staging copy (one sample per VRAM pixel),
// stages the display and drawing rectangles at the old scale, makes the
// surfaces at the new scale, reseeds them from the native copy and puts the
// staged rectangles back rescaled, so the next picture keeps its detail.
#include "gpu/gl_present.h"
#include "gpu/gl_dynres.h"
#include "gpu/gl_render_pass.h"

#include <stdio.h>

#include <atomic>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_mask24.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_shaders.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/ws_engine.h"
#include "platform/psx_clock.h"
#include "platform/psx_sdl_display.h"

namespace {

// Changes the internal scale while the renderer runs. alloc_scale is the ceiling, and 0 means
// steps are not enabled; hr_scale is the level in use. Requests either call dyn_apply at once or
// leave a level in pending, which gl_renderer_dynres_after_present picks up between pictures.
// dyn_apply drains queued work at the old scale, carries the pixels over, and changes the scale
// fields after that, so earlier helpers still see the old ones. Counters sit behind a small spin
// lock, and the last functions answer questions about scale, aspect and memory.
constexpr uint64_t kMiB = 1024ull * 1024ull;

const char* const kToNativeFs = "#version 330 core\n"
                                "uniform sampler2D u_hr;\n"
                                "uniform int u_s;\n"
                                "out vec4 frag;\n"
                                "void main() { frag = texelFetch(u_hr, ivec2(gl_FragCoord.xy) * u_s, 0); }\n";
const char* const kReseedFs = "#version 330 core\n"
                              "uniform sampler2D u_src;\n"
                              "uniform int u_s;\n"
                              "out vec4 frag;\n"
                              "void main() { frag = texelFetch(u_src, ivec2(gl_FragCoord.xy) / u_s, 0); }\n";
// Each new pixel of a rectangle reads the old pixel its sub-position falls
// in: b whole native pixels in, r new pixels into that one.
const char* const kRescaleFs = "#version 330 core\n"
                               "uniform sampler2D u_src;\n"
                               "uniform int u_old;\n"
                               "uniform int u_new;\n"
                               "uniform ivec2 u_off;\n"
                               "uniform ivec2 u_src_off;\n"
                               "out vec4 frag;\n"
                               "void main() {\n"
                               "  ivec2 d = ivec2(gl_FragCoord.xy) - u_off;\n"
                               "  ivec2 b = d / u_new; ivec2 r = d - b * u_new;\n"
                               "  frag = texelFetch(u_src, u_src_off + b * u_old + (r * u_old) / u_new, 0);\n"
                               "}\n";

// Programs, uniform locations and the native copy used by a step. The tn_, rs_ and rc_ locations
// belong to to_native, reseed and rescale. A non-zero native_fbo also tells dyn_apply that the
// programs were built, because dyn_resources makes it last.
struct Dyn {
    unsigned to_native, reseed, rescale;
    int tn_hr, tn_s, rs_src, rs_s, rc_src, rc_old, rc_new, rc_off, rc_src_off;
    unsigned native_tex, native_fbo;
    int on;      // dynamic resolution wanted
    int pending; // a step for after the next present
    // -1 until the switch is read, then 0 or 1.
    int timing = -1;
    GlDynresStats stats;
    std::atomic<uint8_t> lock{0};
};
Dyn g_dyn;

// Spins until the flag was 0. Acquire here and release in stats_unlock make one holder's writes
// visible to the next. The lock is not recursive, so a function given to with_stats must not call
// with_stats again, and should stay short.
void stats_lock() { while (g_dyn.lock.exchange(1, std::memory_order_acquire)) { } }
void stats_unlock() { g_dyn.lock.store(0, std::memory_order_release); }
template <class F> void with_stats(F f)
{
    stats_lock();
    f(g_dyn.stats);
    stats_unlock();
}

double now_ms() { return (double)psx_perf_counter() * 1000.0 / (double)psx_perf_frequency(); }

// Opens a full-viewport draw that replaces pixels: blending, stencil and scissor are off and all
// channels are written. The program stays bound so the caller can set its uniforms before
// pass_end, which draws and unbinds. The viewport is the destination rectangle and limits what is
// written.
void pass_begin(unsigned prog, unsigned fbo, int x, int y, int w, int h, unsigned tex)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.Viewport(x, y, w, h);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_STENCIL_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.UseProgram(prog);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, tex);
    gl.BindVertexArray(g_glr.empty_vao);
}

void pass_end()
{
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindVertexArray(0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.UseProgram(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// One VRAM rectangle held at the old scale in src from texel (sx, sy), into
// fbo at the new scale.
void rescale_rect(unsigned src, int sx, int sy, int old_s, unsigned fbo, int x, int y, int w, int h, int new_s)
{
    const Dyn& d = g_dyn;
    // Positions and sizes are in VRAM pixels and become surface pixels here. From scale 4 to 3,
    // destination offset 7 gives b = 2 and r = 1, so it reads source offset 2 * 4 + 1 * 4 / 3 = 9.
    pass_begin(d.rescale, fbo, x * new_s, y * new_s, w * new_s, h * new_s, src);
    gl.Uniform1i(d.rc_src, 0);
    gl.Uniform1i(d.rc_old, old_s);
    gl.Uniform1i(d.rc_new, new_s);
    // gl_FragCoord counts from the framebuffer's corner, not the viewport's, so the shader needs
    // the destination corner to subtract.
    gl.Uniform2i(d.rc_off, x * new_s, y * new_s);
    gl.Uniform2i(d.rc_src_off, sx, sy);
    pass_end();
}

// The VRAM surface and the back copy at a scale; 0 and nothing made on
// any failure.
int alloc_surface(int s, unsigned* tex, unsigned* rb, unsigned* fbo, unsigned* bk_tex, unsigned* bk_fbo)
{
    // Errors from earlier calls are drained so that the check below judges these allocations
    // alone.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    *tex = *rb = *fbo = *bk_tex = *bk_fbo = 0;
    make_rgba8_texture(tex, 1024 * s, 512 * s);
    make_rgba8_texture(bk_tex, 1024 * s, 512 * s);
    gl.GenRenderbuffers(1, rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, *rb);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1024 * s, 512 * s);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    bool ok = gl.GetError() == GL_NO_ERROR && make_fbo(fbo, *tex, *rb) && make_fbo(bk_fbo, *bk_tex, 0);
    if (ok) {
        // Stencil and depth start cleared, while colour is left undefined: dyn_apply's reseed pass
        // covers the whole surface before anything reads it.
        gl.BindFramebuffer(GL_FRAMEBUFFER, *fbo);
        gl.Disable(GL_SCISSOR_TEST);
        gl.ClearStencil(0);
        gl.StencilMask(0xFF);
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        ok = gl.GetError() == GL_NO_ERROR;
    }
    // Framebuffers are deleted when they were made; the textures and renderbuffer have names by
    // this point. Zeroed outputs keep the caller from using a deleted name.
    if (!ok) {
        if (*fbo) gl.DeleteFramebuffers(1, fbo);
        if (*bk_fbo) gl.DeleteFramebuffers(1, bk_fbo);
        gl.DeleteRenderbuffers(1, rb);
        gl.DeleteTextures(1, tex);
        gl.DeleteTextures(1, bk_tex);
        *tex = *rb = *fbo = *bk_tex = *bk_fbo = 0;
        return 0;
    }
    return 1;
}

// The copy scratch at least w x h.
bool scratch_at_least(int w, int h)
{
    GlRenderer& r = g_glr;
    // The scratch never shrinks here, so a request that already fits costs nothing.
    if (r.scratch_tex && r.scratch_w >= w && r.scratch_h >= h) return true;
    if (r.gl_max_dim > 0 && (w > r.gl_max_dim || h > r.gl_max_dim)) return false;
    // Each side keeps the larger of old and new: 2048 x 1024 asked for 3000 x 600 becomes 3000 x
    // 1024.
    const int nw = w > r.scratch_w ? w : r.scratch_w, nh = h > r.scratch_h ? h : r.scratch_h;
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.BindTexture(GL_TEXTURE_2D, r.scratch_tex);
    // Storage is respecified under the same texture name, so scratch_fbo stays attached to it. The
    // old contents are lost, so this has to run before rectangles are staged.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    if (gl.GetError() != GL_NO_ERROR) {
        printf("kelvanite: GL copy/stencil scratch %dx%d refused\n", nw, nh);
        return false;
    }
    // Recorded after the error check, so the fields do not claim a size that was refused.
    r.scratch_w = nw, r.scratch_h = nh;
    return true;
}

// A corner and a size in VRAM pixels; x + w is one past the last column.
struct Rect {
    int x, y, w, h;
};

// Clipped to VRAM; false when nothing is left or its scaled size passes
// the GPU's limit.
bool clip_rect(Rect* r, int s)
{
    // The width shrinks by the overhang before x is zeroed: x = -10, w = 50 becomes x = 0, w = 40.
    // The reverse order would leave the width at 50.
    if (r->x < 0) r->w += r->x, r->x = 0;
    if (r->y < 0) r->h += r->y, r->y = 0;
    if (r->x + r->w > 1024) r->w = 1024 - r->x;
    if (r->y + r->h > 512) r->h = 512 - r->y;
    if (r->w <= 0 || r->h <= 0) return false;
    const int m = g_glr.gl_max_dim;
    // A limit of 0 means it is unknown, and the size is then not tested.
    return !(m > 0 && (r->w * s > m || r->h * s > m));
}

bool contains(const Rect& a, const Rect& b)
{
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// The rectangles the next picture needs: the display, and the drawing
// area when it lies outside it.
int keep_rects(Rect out[2], int s)
{
    // Returns how many rectangles were kept, 0 to 2, packed from out[0]. The area's corners are
    // inclusive, hence the + 1 in its size. A disabled or empty display leaves just the drawing
    // area, and clipping may still drop either one.
    GpuDisplayInfo di{};
    gpu_get_display_info(&di);
    const GlDrawState& d = g_gld;
    Rect area{d.area_x1, d.area_y1, d.area_x2 - d.area_x1 + 1, d.area_y2 - d.area_y1 + 1};
    const bool area_ok = area.w > 0 && area.h > 0;
    Rect disp{di.x, di.y, di.width, di.visible_height};
    Rect kept[2];
    int n = 0;
    if (di.disabled || disp.w <= 0 || disp.h <= 0) {
        if (area_ok) kept[n++] = area;
    } else {
        kept[n++] = disp;
        // An area inside the display is already carried with it; one that merely overlaps is
        // staged whole, so the shared pixels are copied twice, which does no harm.
        if (area_ok && !contains(disp, area)) kept[n++] = area;
    }
    int m = 0;
    for (int i = 0; i < n; i++)
        if (clip_rect(&kept[i], s)) out[m++] = kept[i];
    return m;
}

bool timing_on()
{
    if (g_dyn.timing < 0) g_dyn.timing = psx_switch(PSX_SW_DYNRES_TIMING) ? 1 : 0;
    return g_dyn.timing != 0;
}

// Finishing makes the GPU complete its work, so the differences measure drawing. With timing off
// there is no stall, and the figures cover little more than issuing the commands.
double stamp()
{
    if (timing_on()) gl.Finish();
    return now_ms();
}

// Must run after hr_scale and out_scale hold the new level. Uniform values belong to a program,
// and glUniform writes to the bound one, so the three programs are bound in turn.
void set_shift_uniforms()
{
    GlRenderer& r = g_glr;
    r.shift_hr = 0.5f / (float)r.hr_scale;
    r.shift_hi = 0.5f / (float)r.out_scale;
    gl.UseProgram(r.p.geo);
    gl.Uniform1f(r.p.geo_uShift, r.shift_hr);
    gl.UseProgram(r.p.tex);
    gl.Uniform1f(r.p.tex_uShift, r.shift_hr);
    gl.UseProgram(r.p.blit);
    gl.Uniform1f(r.p.uBlitShift, r.shift_hr);
    gl.UseProgram(0);
}

// The wide surfaces at the new scale, their carried columns and rows
// rescaled from the old ones.
void carry_wide(int old_s, int target)
{
    GlWide& g = g_glw;
    if (g.w <= 0) return;
    int c0 = 0, c1 = g.w;
    // the centre comes from the copy before the surface is read
    const bool margins_only = g.fast && !g.view_enabled && gpu_ws_netplay_local_viewport_width() < 1 &&
                              g.w - 2 * g.off >= 1 && g.off >= 1;
    for (int i = 0; i < kGlWideSlots; i++) {
        GlWideSlot& s = g.slot[i];
        if (!s.fbo) continue;
        // An empty row range means no bounds are known, and all 512 rows are carried.
        const int y0 = s.dyn_y0 < s.dyn_y1 ? s.dyn_y0 : 0, y1 = s.dyn_y0 < s.dyn_y1 ? s.dyn_y1 : 512;
        unsigned tex, rb, fbo;
        // Noted before the slot's fbo is replaced, so that g.cur can follow it to the new name or
        // be cleared.
        const int was_cur = g.cur == s.fbo;
        if (wide_alloc_surface(target, &tex, &rb, &fbo)) {
            if (margins_only) {
                // Left margin, then right: with w = 400 and off = 40 these are columns 0 to 39 and
                // 360 to 399. The columns between them are not rescaled.
                rescale_rect(s.tex, 0, y0 * old_s, old_s, fbo, 0, y0, g.off, y1 - y0, target);
                rescale_rect(s.tex, (g.w - g.off) * old_s, y0 * old_s, old_s, fbo, g.w - g.off, y0, g.off, y1 - y0,
                             target);
            } else {
                rescale_rect(s.tex, c0 * old_s, y0 * old_s, old_s, fbo, c0, y0, c1 - c0, y1 - y0, target);
            }
            // The old surface is deleted after its columns have been read, so both exist for a
            // moment and memory must hold the pair.
            gl.DeleteFramebuffers(1, &s.fbo);
            gl.DeleteTextures(1, &s.tex);
            gl.DeleteRenderbuffers(1, &s.rb);
            s.tex = tex, s.rb = rb, s.fbo = fbo, s.as = target;
            if (was_cur) g.cur = fbo;
            with_stats([](GlDynresStats& st) { st.wide_reallocs++; });
        } else {
            // too small for the new scale: dropped, made again on demand
            gl.DeleteFramebuffers(1, &s.fbo);
            gl.DeleteTextures(1, &s.tex);
            gl.DeleteRenderbuffers(1, &s.rb);
            s = GlWideSlot{};
            if (was_cur) g.cur = 0;
            // A dropped slot has no surface, so it skips the wst_add below that covers a rebuilt
            // slot's full width and height.
            continue;
        }
        wst_add(i, 0, 0, g.w, 512);
    }
}

} // namespace

void gl_dynres_reset(void)
{
    // Names are forgotten, not deleted: gl_renderer_shutdown calls this after the context and its
    // objects are gone. The on flag is left as it was, so the wish for dynamic resolution lasts
    // into the next context.
    g_dyn.to_native = g_dyn.reseed = g_dyn.rescale = 0;
    g_dyn.native_tex = g_dyn.native_fbo = 0;
    g_dyn.pending = 0;
    g_dyn.timing = -1;
    with_stats([](GlDynresStats& s) { s = GlDynresStats{}; });
}

// Makes whatever is still missing and returns 1 when all of it exists, so it can be called again
// after success or a partial failure.
int dyn_resources(void)
{
    Dyn& d = g_dyn;
    auto build = [](unsigned* prog, const char* fs) {
        if (!*prog) *prog = build_program(GL_PLAIN_VS, fs);
        return *prog != 0;
    };
    if (!build(&d.to_native, kToNativeFs) || !build(&d.reseed, kReseedFs) || !build(&d.rescale, kRescaleFs))
        return 0;
    d.tn_hr = gl.GetUniformLocation(d.to_native, "u_hr");
    d.tn_s = gl.GetUniformLocation(d.to_native, "u_s");
    d.rs_src = gl.GetUniformLocation(d.reseed, "u_src");
    d.rs_s = gl.GetUniformLocation(d.reseed, "u_s");
    d.rc_src = gl.GetUniformLocation(d.rescale, "u_src");
    d.rc_old = gl.GetUniformLocation(d.rescale, "u_old");
    d.rc_new = gl.GetUniformLocation(d.rescale, "u_new");
    d.rc_off = gl.GetUniformLocation(d.rescale, "u_off");
    d.rc_src_off = gl.GetUniformLocation(d.rescale, "u_src_off");
    if (!d.native_fbo) {
        make_rgba8_texture(&d.native_tex, 1024, 512);
        if (!make_fbo(&d.native_fbo, d.native_tex, 0)) {
            if (d.native_fbo) gl.DeleteFramebuffers(1, &d.native_fbo);
            gl.DeleteTextures(1, &d.native_tex);
            // Zeroed names make the next call try again, and keep dyn_apply refusing steps
            // meanwhile.
            d.native_tex = d.native_fbo = 0;
            return 0;
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, d.native_fbo);
        gl.Disable(GL_SCISSOR_TEST);
        gl.ClearColor(0, 0, 0, 0);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return 1;
}

// Performs one step now. It returns 1 when the scale is in force or was already, and 0 when the
// step was refused or deferred. On a refusal the old surfaces and scale stay in use.
int dyn_apply(int scale)
{
    GlRenderer& r = g_glr;
    Dyn& d = g_dyn;
    if (!r.alloc_scale || !r.raster_ok || !r.ctx || r.hiw || !d.native_fbo) {
        with_stats([](GlDynresStats& s) { s.refused++; });
        return 0;
    }
    // Clamped between 1 and the ceiling: with a ceiling of 4, a request for 6 becomes 4.
    const int target = scale < 1 ? 1 : scale > r.alloc_scale ? r.alloc_scale : scale;
    if (target == r.hr_scale) return 1;
    // a render pass's backups hold the old scale: the step waits for its end
    if (gl_pass_active()) {
        with_stats([](GlDynresStats& s) { s.deferred++; });
        d.pending = target;
        return 0;
    }
    const int old_s = r.hr_scale;
    const double t0 = stamp();
    // Queued draws, uploads and packing finish while the surface and hr_scale still agree;
    // gl_pack_flush itself samples with hr_scale.
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload();
    gl_pack_flush();
    const double t1 = stamp();
    // the whole of VRAM at native resolution
    pass_begin(d.to_native, d.native_fbo, 0, 0, 1024, 512, r.hr_tex);
    gl.Uniform1i(d.tn_hr, 0);
    gl.Uniform1i(d.tn_s, old_s);
    pass_end();
    // what the next picture shows, at the old scale, side by side
    Rect keep[2];
    int nk = keep_rects(keep, old_s);
    int sw = 0, sh = 0;
    // The rectangles stand side by side, so widths add up and the height is the tallest. A 320 x
    // 240 display and a 256 x 256 area at scale 2 need 1152 x 512.
    for (int i = 0; i < nk; i++) sw += keep[i].w * old_s, sh = keep[i].h * old_s > sh ? keep[i].h * old_s : sh;
    // Without room in the scratch the step still goes ahead; the display then shows
    // native-resolution pixels until it is drawn again.
    if (nk && !scratch_at_least(sw, sh)) nk = 0;
    int xs[2] = {0, 0};
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.hr_fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, r.scratch_fbo);
    gl.Disable(GL_SCISSOR_TEST);
    for (int i = 0, x = 0; i < nk; i++) {
        const Rect& k = keep[i];
        // The start column is kept for the later rescale pass, which reads the rectangle back from
        // there.
        xs[i] = x;
        gl.BlitFramebuffer(k.x * old_s, k.y * old_s, (k.x + k.w) * old_s, (k.y + k.h) * old_s, x, 0,
                           x + k.w * old_s, k.h * old_s, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        x += k.w * old_s;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    const double t2 = stamp();
    unsigned tex, rb, fbo, bk_tex, bk_fbo;
    // The new surfaces are made before the old ones are deleted, which is what makes a refusal
    // harmless.
    if (alloc_surface(target, &tex, &rb, &fbo, &bk_tex, &bk_fbo)) {
        gl.DeleteFramebuffers(1, &r.hr_fbo);
        gl.DeleteTextures(1, &r.hr_tex);
        gl.DeleteRenderbuffers(1, &r.hr_rb);
        gl.DeleteFramebuffers(1, &r.bk_fbo);
        gl.DeleteTextures(1, &r.bk_tex);
        r.hr_tex = tex, r.hr_rb = rb, r.hr_fbo = fbo, r.bk_tex = bk_tex, r.bk_fbo = bk_fbo;
        r.hr_alloc = target;
        with_stats([](GlDynresStats& s) { s.reallocs++; });
    } else if (r.hr_alloc < target) {
        // Reached when the surface in use is too small for the target. If it is large enough, as
        // for a step down from 4 to 2, the step carries on in its lower-left 2048 x 1024 pixels.
        with_stats([](GlDynresStats& s) { s.refused++; });
        printf("kelvanite: dynamic resolution %dx -> %dx refused (the surface could not be allocated)\n", old_s,
               target);
        fflush(stdout);
        return 0;
    }
    // every VRAM pixel replicated into a target x target block
    pass_begin(d.reseed, r.hr_fbo, 0, 0, 1024 * target, 512 * target, d.native_tex);
    gl.Uniform1i(d.rs_src, 0);
    gl.Uniform1i(d.rs_s, target);
    pass_end();
    const double t3 = stamp();
    // Put back after the reseed, which covers the whole VRAM image and would wipe the detailed
    // rectangles.
    for (int i = 0; i < nk; i++)
        rescale_rect(r.scratch_tex, xs[i], 0, old_s, r.hr_fbo, keep[i].x, keep[i].y, keep[i].w, keep[i].h, target);
    const double t4 = stamp();
    carry_wide(old_s, target);
    // Changed after the copies above, which were told both scales explicitly. What follows reads
    // the new value from the record.
    r.out_scale = r.hr_scale = target;
    gl_render_pass_scale_changed();
    set_shift_uniforms();
    // the stencil and presentation follow the new surface
    r.stencil_valid = 0;
    // The new surface's stencil was cleared, or the kept one no longer lines up, so all of VRAM is
    // marked stale. It is rebuilt at once only when mask checking is on.
    r.stencil_stale = GlBox{0, 0, 1023, 511, 1};
    if (g_gld.mask_check) gl_rebuild_mask_stencils();
    gl_present_note_dirty(0, 0, 1023, 511);
    const double t5 = stamp();
    with_stats([&](GlDynresStats& s) {
        s.applied++;
        s.from = old_s, s.to = target;
        // copy_ms runs from t1 to t3, so it includes allocation and reseeding as well as staging.
        s.total_ms = t5 - t0, s.drain_ms = t1 - t0, s.copy_ms = (t2 - t1) + (t3 - t2);
        s.rects_ms = t4 - t3, s.wide_ms = t5 - t4;
        s.rects = nk;
    });
    if (timing_on()) {
        printf("kelvanite: dynamic resolution %dx -> %dx in %.2f ms (drain %.2f, 1x+rects %.2f, reseed %.2f, rects "
               "back %.2f, wide %.2f)\n",
               old_s, target, t5 - t0, t1 - t0, t2 - t1, t3 - t2, t4 - t3, t5 - t4);
        fflush(stdout);
    }
    return 1;
}

int gl_dynres_fit_scale(int request, int max_dim, uint64_t budget)
{
    // Tries 32 downwards and returns 1 untested when nothing larger fits. A limit of 0 is ignored.
    int n = request > 32 ? 32 : request;
    for (; n >= 2; n--) {
        // Only the width is compared, since the height of 512 * n is half of it.
        const bool tex = max_dim <= 0 || 1024ll * n <= max_dim;
        // 4 MiB times n squared is 8 bytes for each surface pixel. A budget of 100 MiB allows n =
        // 5, as 6 would need 144.
        const bool mem = budget == 0 || (uint64_t)n * (uint64_t)n * 4ull * kMiB <= budget;
        if (tex && mem) return n;
    }
    return 1;
}

void gl_renderer_set_dynamic_resolution(int on)
{
    GlRenderer& r = g_glr;
    // Remembered even without a context, although nothing is set up until a later call finds one
    // ready.
    g_dyn.on = on != 0;
    if (!r.ctx || !r.raster_ok) return;
    if (g_dyn.on) {
        if (r.alloc_scale) return;
        if (r.hiw || r.cpu_auth_dual || r.hr_scale < 2) return;
        if (dyn_resources()) {
            // The scale in use becomes the ceiling, so turning this on alters nothing visible.
            r.alloc_scale = r.hr_scale;
            printf("kelvanite: GL dynamic resolution: levels 1x..%dx (surfaces allocated at the level, ceiling "
                   "%dx)\n",
                   r.hr_scale, r.hr_scale);
        } else {
            printf("kelvanite: GL dynamic resolution unavailable (step resources failed); the scale stays %dx\n",
                   r.hr_scale);
        }
        fflush(stdout);
    } else if (r.alloc_scale) {
        // Turning off returns to the full scale after the next present. alloc_scale stays set,
        // because dyn_apply refuses to run without it.
        g_dyn.pending = r.alloc_scale;
    }
}

int gl_renderer_dynamic_resolution_ceiling(void)
{
    return g_dyn.on && g_glr.raster_ok ? g_glr.alloc_scale : 0;
}

int gl_renderer_internal_scale_live_capable(void)
{
    const GlRenderer& r = g_glr;
    return r.ctx && r.raster_ok && !r.hiw && !r.cpu_auth_dual ? 1 : 0;
}

int gl_renderer_set_internal_scale_live(int scale)
{
    GlRenderer& r = g_glr;
    if (!r.ctx || !r.raster_ok || r.hiw || r.cpu_auth_dual) return 0;
    const int n = scale < 2 ? 1 : gl_dynres_fit_scale(scale, r.gl_max_dim, r.vram_budget);
    const int old_ceiling = r.alloc_scale;
    if (!old_ceiling && !dyn_resources()) return 0;
    // The ceiling moves before the step, as dyn_apply clamps to it and could not otherwise go
    // higher. Failure or deferral puts the old ceiling back.
    r.alloc_scale = n;
    if (!dyn_apply(n) || r.hr_scale != n) {
        r.alloc_scale = old_ceiling;
        return 0;
    }
    // An older queued step would undo the scale just chosen.
    g_dyn.pending = 0;
    r.req_scale = n;
    return n;
}

int gl_renderer_step_internal_scale_now(int level)
{
    GlRenderer& r = g_glr;
    if (!r.alloc_scale || !r.raster_ok) return 0;
    level = level < 1 ? 1 : level > r.alloc_scale ? r.alloc_scale : level;
    g_dyn.pending = 0;
    return dyn_apply(level) && r.hr_scale == level ? 1 : 0;
}

int gl_renderer_request_internal_scale(int level)
{
    GlRenderer& r = g_glr;
    if (!r.alloc_scale || !r.raster_ok) return 0;
    level = level < 1 ? 1 : level > r.alloc_scale ? r.alloc_scale : level;
    // Asking for the level already in use cancels a queued step. Otherwise the latest request
    // replaces the earlier one.
    g_dyn.pending = level == r.hr_scale ? 0 : level;
    return 1;
}

void gl_renderer_dynres_after_present(void)
{
    if (!g_dyn.pending) return;
    const int level = g_dyn.pending;
    // Cleared before the call, because dyn_apply may queue the level again when a render pass is
    // active.
    g_dyn.pending = 0;
    dyn_apply(level);
}

void gl_renderer_dynres_stats(GlDynresStats* out)
{
    if (!out) return;
    // Counters are copied under the lock; the three fields below are then filled from the current
    // state.
    with_stats([&](GlDynresStats& s) { *out = s; });
    const GlRenderer& r = g_glr;
    out->scale = r.raster_ok ? r.hr_scale : 0;
    out->ceiling = r.raster_ok && g_dyn.on ? r.alloc_scale : 0;
    out->pending = g_dyn.pending;
}

void gl_renderer_fit_wide_aspect(int width, int* num, int* den)
{
    const GlRenderer& r = g_glr;
    const int m = r.gl_max_dim, a = width;
    if (!r.raster_ok || m <= 0 || a <= 0 || !num || !den) return;
    // The larger of current scale and ceiling is used, so the aspect still fits after a step up.
    int s = r.out_scale > r.alloc_scale ? r.out_scale : r.alloc_scale;
    s = s < 1 ? 1 : s;
    // Widest view in VRAM pixels that fits the GPU limit. When even 512 rows do not fit, 1 forces
    // the 4:3 fallback.
    const int limit = m < 512 * s ? 1 : m / s;
    const int n = *num, d = *den;
    int f = a;
    // Widening is added in equal halves on both sides, rounded to the nearest pixel. A width of
    // 640 at 16:9 gives 640 + 2 * 107 = 854; 4:3 or narrower keeps the width.
    if (n >= 1 && d >= 1 && 4 * d < 3 * n) f = a + 2 * (int)((((int64_t)(3 * n - 4 * d)) * a + 4 * d) / (8 * d));
    if (limit >= f) return;
    if (a < limit - 1) {
        // Finds the aspect for a width of limit - 1, where 4 * width to 3 * a is the ratio. With a
        // = 640 and a limit of 682 that is 2724:1920, or 227:160 reduced; the formula above turns
        // it back into 682, which fits.
        int64_t p = 4ll * (limit - 1), q = 3ll * a;
        int64_t x = p, y = q;
        // Euclid's algorithm: x ends as the greatest common divisor, 12 in that example.
        while (y) {
            const int64_t t = x % y;
            x = y, y = t;
        }
        *num = (int)(p / x), *den = (int)(q / x);
    } else {
        *num = 4, *den = 3;
    }
}

int gl_renderer_scale_info(GlScaleInfo* out)
{
    const GlRenderer& r = g_glr;
    if (!out) return r.raster_ok;
    *out = GlScaleInfo{};
    const bool ok = r.raster_ok != 0;
    const int m = r.gl_max_dim;
    int n = m <= 0 && !r.vram_budget ? 32 : gl_dynres_fit_scale(32, m, r.vram_budget);
    // the window's row bound, without its budget condition
    if (m > 0 && m / 512 > n) n = m / 512 < 32 ? m / 512 : 32;
    out->requested = r.req_scale;
    out->current = ok ? r.out_scale : 0;
    out->max_scale = n;
    out->gpu_max_dim = m;
    out->clamp_reason = r.scale_clamp_reason;
    out->alloc_retries = r.scale_alloc_retries;
    out->budget_mib = (int32_t)(r.vram_budget >> 20);
    // Sized from hr_alloc, which can be above hr_scale when a step down kept the larger surface.
    out->surface_w = ok ? 1024 * r.hr_alloc : 0;
    out->surface_h = ok ? 512 * r.hr_alloc : 0;
    if (r.ctx && r.win) psx_sdl_get_window_size_in_pixels(r.win, &out->window_w, &out->window_h);
    out->hr_scale = ok ? r.hr_scale : 0;
    out->hires_window = r.hiw;
    const GlHiw& g = g_glhw;
    if (g.n) {
        // The first tile is the fallback when no tile holds the whole span from last_x0 to
        // last_x1.
        const GlHiwTile* t = &g.t[0];
        for (int i = 0; i < g.n; i++)
            if (g.t[i].x0 <= g.last_x0 && g.t[i].x1 >= g.last_x1) {
                t = &g.t[i];
                break;
            }
        const int a = r.out_scale > 1 ? r.out_scale : 1;
        out->window_x = t->x0;
        out->window_cols = t->x1 - t->x0;
        out->window_px_w = out->window_cols * r.out_scale;
        out->window_px_h = 512 * r.out_scale;
        uint64_t bytes = 0;
        // 4096 is 512 rows of 8 bytes for one column at scale 1. A 512-column tile at scale 4
        // comes to 32 MiB.
        for (int i = 0; i < g.n; i++) bytes += (uint64_t)(g.t[i].x1 - g.t[i].x0) * 4096ull * (uint64_t)(a * a);
        out->tile_mib = (int32_t)(bytes >> 20);
    }
    out->tile_grows = g.grows;
    out->tiles = g.n;
    out->dyn_ceiling = ok ? r.alloc_scale : 0;
    return r.raster_ok;
}
