// High-resolution window tiles (see gl_hires.h): placement and merging
// under the GPU's limit and the budget, initial content, the per-batch
// pass into the tiles, refreshes from the 1x surface and stencils.
#include "gpu/gl_hires.h"

#include <math.h>
#include <stdio.h>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_fill_copy.h"
#include "gpu/gl_present.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_state.h"
#include "platform/psx_sdl_display.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_pgxp.h"

// Keeps full-resolution copies of the displayed VRAM columns in step with the 1x surface.
// hiw_ensure finds, merges or allocates a tile for a column range; batches, uploads, fills and
// copies are then repeated in each tile they meet, clipped to its columns. The tiles and two
// scratch surfaces live in g_glhw. A tile's stencil bit 0 mirrors its alpha, the mask bit; where a
// batch breaks that without needing it at once, stale is set and gl_hiw_rebuild_stencils repairs
// it later. Queued batches are flushed before tiles are made, cleared or copied into, so that
// drawing order holds.
GlHiw g_glhw;

// Forgets the GL names without deleting the objects; free_tile is what releases those of a tile.
void gl_hiw_reset(void) { g_glhw = GlHiw{}; }

namespace {

// Never below 1, so an unset output scale cannot give tiles of size zero.
int scale() { return g_glr.out_scale > 1 ? g_glr.out_scale : 1; }

// Grows with the square of the scale: 320 columns at scale 4 count 320 x 16 x 4096 bytes, which is
// 20 MiB.
uint64_t tile_bytes(int x0, int x1)
{
    const uint64_t a = (uint64_t)scale();
    return (uint64_t)(x1 - x0) * a * a * 4096ull;
}

// Skips names that are 0, so a half-built tile can be passed, and clears the record so that a
// second call deletes nothing.
void free_tile(GlHiwTile& t)
{
    if (t.fbo) gl.DeleteFramebuffers(1, &t.fbo);
    if (t.tex) gl.DeleteTextures(1, &t.tex);
    if (t.rb) gl.DeleteRenderbuffers(1, &t.rb);
    t = GlHiwTile{};
}

// The shared copy of a tile under a blended batch, as large as any tile.
bool ensure_back(int w, int h)
{
    GlHiw& g = g_glhw;
    return grow_rgba8_target(&g.back_tex, &g.back_fbo, &g.back_w, &g.back_h, w, h);
}

// Stencil bit 0 of a tile over tile pixels [px, px + pw) x [py, py + ph)
// made the mirror of its alpha.
void stencil_from_alpha(const GlHiwTile& t, int px, int py, int pw, int ph)
{
    const int a = scale(), tw = (t.x1 - t.x0) * a;
    if (pw <= 0 || ph <= 0 || !ensure_back(tw, 512 * a)) return;
    gl_stencil_from_alpha_on(t.fbo, g_glhw.back_fbo, g_glhw.back_tex, tw, 512 * a, px, py, pw, ph);
}

// Both ranges are half-open, so neighbours such as [0, 64) and [64, 128) do not overlap.
bool overlaps(const GlHiwTile& t, int x0, int x1) { return t.x0 < x1 && x0 < t.x1; }

} // namespace

// Bit i of replace stands for g.t[i]. The new tile is built and filled before any old one is
// freed, so a refusal leaves the existing tiles as they were and hiw_ensure can try a smaller
// range. The result points into g.t, whose slots move on the next successful call, so it must not
// be held across one.
const GlHiwTile* hiw_alloc_tile(int x0, int x1, unsigned replace)
{
    GlHiw& g = g_glhw;
    const GlRenderer& r = g_glr;
    const int a = scale();
    // The budget is judged on what remains afterwards: the new tile plus those not replaced.
    uint64_t sum = tile_bytes(x0, x1);
    int others = 0;
    for (int i = 0; i < g.n; i++)
        if (!(replace & (1u << i))) sum += tile_bytes(g.t[i].x0, g.t[i].x1), others++;
    // The new tile needs a slot of its own, so at most three others may stay.
    if (others > kGlHiwTiles - 1) return nullptr;
    const int w = (x1 - x0) * a, h = 512 * a;
    // A limit or budget of 0 means unknown or none here, and its test is skipped.
    if (r.gl_max_dim > 0 && (w > r.gl_max_dim || h > r.gl_max_dim)) return nullptr;
    if (r.vram_budget && sum > r.vram_budget) return nullptr;
    // Old errors are drained so that the check below reports this allocation only.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    GlHiwTile nt{x0, x1, 0, 0, 0};
    make_rgba8_texture(&nt.tex, w, h);
    gl.GenRenderbuffers(1, &nt.rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, nt.rb);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    if (gl.GetError() != GL_NO_ERROR || !make_fbo(&nt.fbo, nt.tex, nt.rb)) {
        free_tile(nt);
        if (!g.refused_logged)
            printf("kelvanite: GL high-resolution window %dx%d failed to allocate; that display presents at 1x\n", w,
                   h);
        // Shared with the message in hiw_ensure, so one refusal is printed until the record is
        // reset.
        g.refused_logged = 1;
        return nullptr;
    }
    // the 1x picture first, then what the old tiles hold at full detail
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.hr_fbo);
    // The scissor test would clip the blits, so it is turned off; the depth clear further down
    // relies on that too.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, nt.fbo);
    gl.Disable(GL_SCISSOR_TEST);
    const int hs = r.hr_scale;
    gl.BlitFramebuffer(x0 * hs, 0, x1 * hs, 512 * hs, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    for (int i = 0; i < g.n; i++) {
        const GlHiwTile& o = g.t[i];
        // Only the shared columns are copied. With an old tile [0, 320) and a new one [0, 640),
        // columns 0 to 319 get their full detail back and 320 to 639 keep the enlarged 1x picture.
        const int c0 = o.x0 > x0 ? o.x0 : x0, c1 = o.x1 < x1 ? o.x1 : x1;
        if (c0 >= c1) continue;
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, o.fbo);
        gl.BlitFramebuffer((c0 - o.x0) * a, 0, (c1 - o.x0) * a, h, (c0 - x0) * a, 0, (c1 - x0) * a, h,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // far depth (the default clear value) for the PGXP depth test
    gl.BindFramebuffer(GL_FRAMEBUFFER, nt.fbo);
    // A clear obeys the depth write mask, so with writes off it would leave the new buffer's depth
    // undefined.
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Closes the gaps in place. k never passes i, so no tile is overwritten before it has been
    // moved or freed.
    int k = 0;
    for (int i = 0; i < g.n; i++) {
        if (replace & (1u << i))
            free_tile(g.t[i]);
        else
            g.t[k++] = g.t[i];
    }
    // These slots are cleared without deleting anything: their tiles were either freed above or
    // moved down, and the moved record now owns the names.
    for (int i = k; i < kGlHiwTiles; i++) g.t[i] = GlHiwTile{};
    g.t[k] = nt;
    g.n = k + 1;
    g.grows++;
    // The blits carried colour alone, so the new stencil has no contents until it is derived from
    // alpha.
    stencil_from_alpha(g.t[k], 0, 0, w, h);
    printf("kelvanite: GL high-resolution window x=[%d,%d) at %dx: %dx%d (%llu MiB; %d tile%s)\n", x0, x1, a, w, h,
           (unsigned long long)(tile_bytes(x0, x1) >> 20), g.n, g.n == 1 ? "" : "s");
    fflush(stdout);
    return &g.t[k];
}

// Tries the cheapest answer first: a tile that already covers the range, then one tile over
// everything held so far, then a merge with just the tiles it overlaps, then a separate tile. Each
// step is tried only when the ones before it were refused.
const GlHiwTile* hiw_ensure(int x0, int x1)
{
    GlHiw& g = g_glhw;
    if (x0 < 0) x0 = 0;
    if (x1 > 1024) x1 = 1024;
    if (x0 >= x1) return nullptr;
    // Waiting batches are drawn first, so a tile returned for reading shows them and a merge
    // copies their result.
    hiw_flush_queue();
    // Widened to multiples of 64: [100, 420) becomes [64, 448). The clamps above keep x0 from
    // being negative, where division would round the wrong way, and ax1 within 1024.
    const int ax0 = x0 / 64 * 64, ax1 = (x1 + 63) / 64 * 64;
    if (g.n == 0) {
        if (const GlHiwTile* t = hiw_alloc_tile(ax0, ax1, 0)) return t;
    } else {
        for (int i = 0; i < g.n; i++)
            if (g.t[i].x0 <= x0 && g.t[i].x1 >= x1) return &g.t[i];
        // The span may bridge columns that no tile holds: with a tile [0, 320), a request for
        // [512, 832) first tries [0, 832).
        int h0 = ax0, h1 = ax1;
        for (int i = 0; i < g.n; i++) h0 = g.t[i].x0 < h0 ? g.t[i].x0 : h0, h1 = g.t[i].x1 > h1 ? g.t[i].x1 : h1;
        // Sets one bit per existing tile, so three tiles give 7 and all are replaced.
        if (const GlHiwTile* t = hiw_alloc_tile(h0, h1, (1u << g.n) - 1)) return t;
        unsigned over = 0;
        int m0 = ax0, m1 = ax1;
        for (int i = 0; i < g.n; i++)
            if (overlaps(g.t[i], ax0, ax1)) {
                over |= 1u << i;
                m0 = g.t[i].x0 < m0 ? g.t[i].x0 : m0, m1 = g.t[i].x1 > m1 ? g.t[i].x1 : m1;
            }
        // If every tile overlaps, this merge would be the same span that was just refused, so it
        // is not tried twice.
        if (over && over != (1u << g.n) - 1)
            if (const GlHiwTile* t = hiw_alloc_tile(m0, m1, over)) return t;
        if (const GlHiwTile* t = hiw_alloc_tile(ax0, ax1, 0)) return t;
    }
    if (!g.refused_logged) {
        printf("kelvanite: GL high-resolution window [%d,%d) at %dx does not fit beside %d tile%s (GPU limit %d, %llu "
               "MiB budget); that display presents at 1x\n",
               ax0, ax1, scale(), g.n, g.n == 1 ? "" : "s", g_glr.gl_max_dim,
               (unsigned long long)(g_glr.vram_budget >> 20));
        fflush(stdout);
        g.refused_logged = 1;
    }
    return nullptr;
}

// Works out the VRAM box a batch can touch, from vertices that are stride floats apart with x and
// y first. run stays 0 when there are no tiles, no vertices or nothing inside the draw area, and
// gl_hiw_pass_draw then does nothing.
GlHiwPass gl_hiw_pass_prepare(const float* v, int n, int stride, int blends, int depth)
{
    GlHiwPass p{};
    const GlHiw& g = g_glhw;
    if (!g_glr.hiw || !g.n || n <= 0) return p;
    float lo = v[0], hi = v[0], ylo = v[1], yhi = v[1];
    for (int i = 1; i < n; i++) {
        const float x = v[i * stride], y = v[i * stride + 1];
        lo = x < lo ? x : lo, hi = x > hi ? x : hi;
        ylo = y < ylo ? y : ylo, yhi = y > yhi ? y : yhi;
    }
    const GlDrawState& d = g_gld;
    // The box is half-open and padded beyond the outermost vertices, then cut to the draw area,
    // whose far edges are inclusive. Vertices from x 10.5 to 20.2 give [9, 23); a draw area ending
    // at column 15 cuts that to [9, 16).
    p.x0 = (int)floorf(lo) - 1, p.x1 = (int)ceilf(hi) + 2, p.y0 = (int)floorf(ylo) - 1, p.y1 = (int)ceilf(yhi) + 2;
    p.x0 = p.x0 > d.area_x1 ? p.x0 : d.area_x1, p.x1 = p.x1 < d.area_x2 + 1 ? p.x1 : d.area_x2 + 1;
    p.y0 = p.y0 > d.area_y1 ? p.y0 : d.area_y1, p.y1 = p.y1 < d.area_y2 + 1 ? p.y1 : d.area_y2 + 1;
    p.x0 = p.x0 < 0 ? 0 : p.x0, p.y0 = p.y0 < 0 ? 0 : p.y0;
    p.x1 = p.x1 > 1024 ? 1024 : p.x1, p.y1 = p.y1 > 512 ? 512 : p.y1;
    if (p.x0 >= p.x1 || p.y0 >= p.y1) return p;
    p.blends = blends;
    p.depth = depth;
    p.run = 1;
    return p;
}

// Repeats the batch once per tile its box meets, using the program and vertex data the caller has
// bound. The uniforms changed for a tile are shared with the 1x draw, so the shift and x offset
// are put back after each one.
void gl_hiw_pass_draw(const GlHiwPass& p, int flat, int n, int primitive, int mask, int check)
{
    if (!p.run) return;
    GlHiw& g = g_glhw;
    const GlRenderer& r = g_glr;
    const int a = scale();
    const int ushift = flat ? r.p.geo_uShift : r.p.tex_uShift, uxoff = flat ? r.p.geo_uXoff : r.p.tex_uXoff;
    const int uxhalf = flat ? r.p.geo_uXhalf : r.p.tex_uXhalf;
    for (int i = 0; i < g.n; i++) {
        const GlHiwTile& t = g.t[i];
        const int c0 = p.x0 > t.x0 ? p.x0 : t.x0, c1 = p.x1 < t.x1 ? p.x1 : t.x1;
        if (c0 >= c1) continue;
        const int tw = (t.x1 - t.x0) * a;
        const int sx = (c0 - t.x0) * a, sy = p.y0 * a, sw = (c1 - c0) * a, sh = (p.y1 - p.y0) * a;
        // Sampling a texture while drawing into it is undefined in GL, so a blended batch reads
        // what lies beneath it from a copy on unit 3. Only the box is copied, to the same
        // position, so tile coordinates serve for both.
        if (p.blends && ensure_back(tw, 512 * a)) {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, g.back_fbo);
            gl.Disable(GL_SCISSOR_TEST);
            gl.BlitFramebuffer(sx, sy, sx + sw, sy + sh, sx, sy, sx + sw, sy + sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            gl.ActiveTexture(GL_TEXTURE3);
            gl.BindTexture(GL_TEXTURE_2D, g.back_tex);
            gl.ActiveTexture(GL_TEXTURE0);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        // 512 as the half-extent keeps the mapping exact; the viewport's
        // part past the tile is clipped
        gl.Viewport(0, 0, 1024 * a, 512 * a);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(sx, sy, sw, sh);
        gl.Uniform1f(ushift, r.shift_hi);
        // Moves the tile's first column to pixel 0: in a tile starting at 320, column 330 lands at
        // pixel 10 * a, which agrees with the scissor box above.
        gl.Uniform1f(uxoff, (float)-t.x0);
        gl.Uniform1f(uxhalf, 512.0f);
        apply_mask_rule(mask, check);
        const int zbias = flat ? r.p.geo_uZbias : r.p.tex_uZbias;
        depth_apply_ex(p.depth, zbias);
        gl.DrawArrays((GLenum)primitive, 0, n);
        depth_restore_ex(p.depth, n, zbias, flat ? -1 : r.p.uSemipass);
        gl.Uniform1f(ushift, r.shift_hr);
        gl.Uniform1f(uxoff, 0.0f);
        // A textured batch without forced masking writes an alpha that varies by texel, while a
        // draw's stencil reference is one value, so the stencil must be derived afterwards.
        // Depth-only batches are left out.
        if (!flat && !mask && p.depth != 2) {
            // a texel's STP is its mask bit: the stencil follows it
            if (check) {
                // With the mask check on, the stencil must be right before the next test, so it is
                // rebuilt now, for the box alone. That rebuild uses its own program and bindings,
                // so the batch's are saved here and restored after it; tex_vao and tex_vbo are the
                // right ones because this branch is for textured batches.
                GLint prog = 0, unit0 = 0;
                gl.GetIntegerv(GL_CURRENT_PROGRAM, &prog);
                gl.ActiveTexture(GL_TEXTURE0);
                gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &unit0);
                stencil_from_alpha(t, sx, sy, sw, sh);
                gl.UseProgram((GLuint)prog);
                gl.BindVertexArray(r.tex_vao);
                gl.BindBuffer(GL_ARRAY_BUFFER, r.tex_vbo);
                gl.ActiveTexture(GL_TEXTURE0);
                gl.BindTexture(GL_TEXTURE_2D, (GLuint)unit0);
            } else {
                // Nothing tests the stencil in this batch, so the cost of a rebuild is put off
                // until gl_hiw_rebuild_stencils is called.
                g.stale = 1;
            }
        }
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.hr_fbo);
}

// Replaces any full-resolution detail in the rectangle with enlarged 1x pixels. Columns are
// clipped to each tile, but nothing wraps and rows are used as given, so the rectangle must lie
// within VRAM.
void gl_hiw_refresh(int x, int y, int w, int h)
{
    const GlHiw& g = g_glhw;
    const GlRenderer& r = g_glr;
    if (!r.hiw || !g.n || w <= 0 || h <= 0) return;
    const int a = scale(), hs = r.hr_scale;
    for (int i = 0; i < g.n; i++) {
        const GlHiwTile& t = g.t[i];
        const int c0 = x > t.x0 ? x : t.x0, c1 = x + w < t.x1 ? x + w : t.x1;
        if (c0 >= c1) continue;
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.hr_fbo);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
        gl.Disable(GL_SCISSOR_TEST);
        gl.BlitFramebuffer(c0 * hs, y * hs, c1 * hs, (y + h) * hs, (c0 - t.x0) * a, y * a, (c1 - t.x0) * a,
                           (y + h) * a, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The blit moved colour and alpha only; without this, the mask test would go by the bits
        // that were there before.
        stencil_from_alpha(t, (c0 - t.x0) * a, y * a, (c1 - c0) * a, h * a);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void hiw_clear_rect(int x, int y, int w, int h, float cr, float cg, float cb)
{
    const GlHiw& g = g_glhw;
    if (!g_glr.hiw || !g.n || w < 1 || h < 1) return;
    // Batches queued before the fill must land before it, or they would later be drawn over the
    // cleared area.
    hiw_flush_queue();
    const int a = scale();
    for (int i = 0; i < g.n; i++) {
        const GlHiwTile& t = g.t[i];
        const int c0 = x > t.x0 ? x : t.x0, c1 = x + w < t.x1 ? x + w : t.x1;
        if (c0 >= c1) continue;
        gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        gl.Viewport(0, 0, (t.x1 - t.x0) * a, 512 * a);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor((c0 - t.x0) * a, y * a, (c1 - c0) * a, h * a);
        // Alpha and stencil are cleared to 0 together, so the mirror holds and no rebuild is
        // needed. The stencil write mask is opened first because a clear obeys it.
        gl.ClearColor(cr, cg, cb, 0.0f);
        gl.ClearStencil(0);
        gl.StencilMask(0xFF);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    gl.ClearColor(0, 0, 0, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

namespace {

bool ensure_copy(int w, int h)
{
    GlHiw& g = g_glhw;
    return grow_rgba8_target(&g.copy_tex, &g.copy_fbo, &g.copy_w, &g.copy_h, w, h);
}

// Source columns [x0, x1) of rows [y, y + rows) at full resolution onto
// the copy texture at (ox, oy) in VRAM units: from the tile holding each
// run of columns, else from the 1x surface.
void snap_columns(int x0, int x1, int y, int rows, int ox, int oy)
{
    const GlHiw& g = g_glhw;
    const GlRenderer& r = g_glr;
    const int a = scale(), hs = r.hr_scale;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, g.copy_fbo);
    // Walks the range in runs, each read from a single source. With tiles [0, 320) and [512, 832),
    // the range [300, 600) splits into 300 to 320 from the first tile, 320 to 512 from the 1x
    // surface and 512 to 600 from the second tile.
    for (int c = x0; c < x1;) {
        const GlHiwTile* in = nullptr;
        int next = x1;
        for (int i = 0; i < g.n; i++) {
            // Where tiles overlap, the last one holding column c is used. next is the nearest tile
            // start to the right, where a run from the 1x surface has to stop.
            if (g.t[i].x0 <= c && c < g.t[i].x1) in = &g.t[i];
            else if (g.t[i].x0 > c && g.t[i].x0 < next) next = g.t[i].x0;
        }
        // Always beyond c, since a tile holding c ends after it and next starts after it, so the
        // loop advances.
        const int e = in ? (in->x1 < x1 ? in->x1 : x1) : next;
        const int dx0 = (ox + c - x0) * a, dx1 = (ox + e - x0) * a;
        if (in) {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, in->fbo);
            gl.BlitFramebuffer((c - in->x0) * a, y * a, (e - in->x0) * a, (y + rows) * a, dx0, oy * a, dx1,
                               (oy + rows) * a, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        } else {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.hr_fbo);
            gl.BlitFramebuffer(c * hs, y * hs, e * hs, (y + rows) * hs, dx0, oy * a, dx1, (oy + rows) * a,
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        c = e;
    }
}

} // namespace

// Gathers the whole source band into the copy texture, then draws it into the tiles. It has to run
// before the 1x copy of the same band, because columns outside the tiles are read from the 1x
// surface.
void gl_hiw_copy_band(int sx, int sy, int dx, int dy, int w, int oy, int rows)
{
    GlHiw& g = g_glhw;
    const GlRenderer& r = g_glr;
    if (!r.hiw || !g.n || w < 1 || rows < 1) return;
    hiw_flush_queue();
    const int a = scale();
    if (!ensure_copy(w * a, rows * a)) return;
    // The draws below test the destination's stencil, so a stale one must be repaired first.
    if (g_gld.mask_check) gl_hiw_rebuild_stencils();
    GlVramSeg src[4], dst[4];
    const int ns = gl_vram_split(sx, sy + oy, w, rows, src);
    gl.Disable(GL_SCISSOR_TEST);
    // Every source piece is taken before any tile is written, so source and destination may lie in
    // the same tile.
    for (int i = 0; i < ns; i++) snap_columns(src[i].x, src[i].x + src[i].w, src[i].y, src[i].h, src[i].ox, src[i].oy);
    const int nd = gl_vram_split(dx, dy + oy, w, rows, dst);
    gl_blend_off();
    gl.UseProgram(r.p.blit_hi);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, g.copy_tex);
    gl.Uniform1i(r.p.uBhSrc, 0);
    gl.Uniform1i(r.p.uBhMaskset, g_gld.mask_set);
    gl.Uniform1i(r.p.uBhSrcDiv, 1);
    gl.Uniform1f(r.p.uBhShift, r.shift_hi);
    gl.BindVertexArray(r.blit_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, r.blit_vbo);
    for (int k = 0; k < g.n; k++) {
        const GlHiwTile& t = g.t[k];
        bool bound = false;
        for (int i = 0; i < nd; i++) {
            const GlVramSeg& d = dst[i];
            const int c0 = d.x > t.x0 ? d.x : t.x0, c1 = d.x + d.w < t.x1 ? d.x + d.w : t.x1;
            if (c0 >= c1) continue;
            // Set up at the first segment that meets the tile and shared by the rest, so a tile
            // the copy misses costs no state changes.
            if (!bound) {
                gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
                gl.Viewport(0, 0, (t.x1 - t.x0) * a, 512 * a);
                gl.Enable(GL_SCISSOR_TEST);
                gl.Uniform1f(r.p.uBhXoff, (float)-t.x0);
                // Half the tile's width, to match the viewport just set, which spans this tile and
                // not all 1024 columns.
                gl.Uniform1f(r.p.uBhXhalf, (float)(t.x1 - t.x0) * 0.5f);
                bound = true;
            }
            gl.Scissor((c0 - t.x0) * a, d.y * a, (c1 - c0) * a, d.h * a);
            // Takes a tile pixel to its place in the copy texture. With a tile at 320 and a
            // segment at 300 with ox 0, the offset is 20 * a: column 330 is tile pixel 10 * a and
            // reads texel 30 * a, 30 columns into the copy.
            gl.Uniform2i(r.p.uBhSrcOff, (t.x0 - d.x + d.ox) * a, (d.oy - d.y) * a);
            // a pixel wider than the segment: the scissor cuts it exactly
            gl_blit_quad(c0 - 1, d.y - 1, c1 + 1, d.y + d.h + 1);
            // Two passes, as in copy_band, because one draw writes one stencil value: the first
            // uses the current set-mask bit, the second forces the bit on for pixels whose source
            // already carries it.
            apply_mask_rule(g_gld.mask_set, g_gld.mask_check);
            gl.Uniform1i(r.p.uBhPass, 1);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
            apply_mask_rule(1, g_gld.mask_check);
            gl.Uniform1i(r.p.uBhPass, 2);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
    }
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl_unbind_all();
}

void gl_hiw_rebuild_stencils(void)
{
    GlHiw& g = g_glhw;
    // The flush comes before the test because a queued batch can itself set stale when it is
    // drawn.
    hiw_flush_queue();
    if (!g.stale) return;
    const int a = scale();
    for (int i = 0; i < g.n; i++) stencil_from_alpha(g.t[i], 0, 0, (g.t[i].x1 - g.t[i].x0) * a, 512 * a);
    g.stale = 0;
}

// Writes w and h first, so each early return leaves the unreduced size.
void hiw_capture_size(int w, int h, int force_4_3, int* out_w, int* out_h)
{
    *out_w = w, *out_h = h;
    int ww = 0, wh = 0;
    if (!g_glr.hiw || !g_glr.win || !psx_sdl_get_window_size_in_pixels(g_glr.win, &ww, &wh) || ww < 1 || wh < 1)
        return;
    const int num = force_4_3 ? 4 : g_glp.aspect_num, den = force_4_3 ? 3 : g_glp.aspect_den;
    if (num < 1 || den < 1) return;
    // Fits the aspect to the window's width, then to its height if that is too tall. At 4:3 a
    // 1920x1080 window gives 1920x1440, then 1440x1080, so a 2560x1920 picture is kept at
    // 1440x1080. The 64-bit products keep large sizes from overflowing.
    int fw = ww, fh = (int)((int64_t)ww * den / num);
    if (fh > wh) fh = wh, fw = (int)((int64_t)wh * num / den);
    if ((int64_t)fw * fh < (int64_t)w * h) *out_w = fw, *out_h = fh;
}

const GlHiwTile* gl_hiw_for_read(int x, int w)
{
    if (!g_glr.hiw) return nullptr;
    // The span is recorded as asked, before clamping and even if no tile can be made for it.
    g_glhw.last_x0 = x, g_glhw.last_x1 = x + w;
    return hiw_ensure(x, x + w);
}
