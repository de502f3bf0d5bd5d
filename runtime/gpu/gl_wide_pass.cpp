// The second pass of every batch into the current native-wide target, and
// the full-row rectangle (see gl_wide.h). The batch's program, vertex array
// and buffer stay bound from its VRAM draw; the pass moves the target,
// viewport, scissor and x mapping, then puts the mapping back.
#include <math.h>

#include "gpu/gl_api.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_perf.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"
#include "gpu/gr_neighbours.h"
#include "gpu/ws_engine.h"

namespace {

float stretch_x(float x, float s, float c)
{
    if (s >= 0.0f) return (x - c) * s + c;
    const float k = -s, h = (float)g_glw.w * 0.5f / k, l = c - h, r = c + h;
    if (x < l) return l + (x - l) * k;
    if (x > r) return r + (x - r) * k;
    return x;
}

// The band of canvas columns [x, x + w) and the draw area's rows.
void band_of(GlWidePass* p, int x, int w)
{
    const int y1 = g_gld.area_y1, y2 = g_gld.area_y2;
    const int y = y1 > 0 ? y1 : 0;
    int h = y2 >= 512 ? 512 - y : y2 - y + 1;
    p->band_x = x, p->band_w = w > 0 ? w : 0;
    p->band_y = y, p->band_h = h > 0 ? h : 0;
}

} // namespace

GlWidePass gl_wide_pass_prepare(int kind, const float* v, int n, int stride, int blends, int gate, int depth)
{
    GlWidePass p{};
    GlWide& g = g_glw;
    if (!g.cur || g.suppress || g.ablate == 1 || n <= 0) return p;
    // a depth-only batch (the PGXP depth clear) writes no colour or stencil
    if (depth != 2) gl_wide_stencil_ready();
    float lo = v[0], hi = v[0], ylo = v[1], yhi = v[1];
    for (int i = 1; i < n; i++) {
        const float x = v[i * stride], y = v[i * stride + 1];
        lo = x < lo ? x : lo, hi = x > hi ? x : hi;
        ylo = y < ylo ? y : ylo, yhi = y > yhi ? y : yhi;
    }
    const bool may_skip = depth != 2 && (kind == GL_WIDE_FLAT ? !g_ws_bd_stretch_on : gate == 0);
    if (may_skip && gl_wide_centre_copy_allowed() &&
        mirror_x_center_only((int)floorf(lo), (int)ceilf(hi)))
        return p;
    p.kind = kind;
    p.xoff = g.view_shift + g.off - g.cur_base;
    wide_bd_scale(gate, &p.scale, &p.centre);
    const float a = stretch_x(lo, p.scale, p.centre), b = stretch_x(hi, p.scale, p.centre);
    lo = a < b ? a : b, hi = a < b ? b : a;
    p.x0 = p.xoff + (int)floorf(lo) - 2, p.x1 = p.xoff + (int)ceilf(hi) + 3;
    p.y0 = (int)floorf(ylo) - 2, p.y1 = (int)ceilf(yhi) + 3;
    const int slot = gl_wide_slot_of(g.cur);
    if (!g_gld.mask_check && depth != 2) wst_add(slot, p.x0, p.y0, p.x1, p.y1);
    p.fbo = g.cur;
    p.blends = blends;
    p.depth = depth;
    band_of(&p, g.pad_left, g.w - g.pad_left - g.pad_right);
    p.run = 1;
    return p;
}

void gl_wide_pass_draw(const GlWidePass& p, int n, int primitive, int mask, int check)
{
    if (!p.run) return;
    g_gl_perf_mirror_passes++;
    GlWide& g = g_glw;
    const GlRenderer& r = g_glr;
    const int a = r.out_scale;
    // what a blended batch reads: the surface as the batches before it
    // left it
    if (p.blends) gl_wide_copy_to_back(p.fbo, p.x0, p.y0, p.x1, p.y1);
    if (g.ablate != 3) gl.BindFramebuffer(GL_FRAMEBUFFER, p.fbo);
    // a power-of-two half-extent keeps the mapping as exact as on VRAM: the
    // viewport reaches past the canvas, which clips the rest
    int half = 512;
    while (2 * half < g.w) half *= 2;
    gl.Viewport(0, 0, a * 2 * half, a * 512);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(p.band_x * a, p.band_y * a, p.band_w * a, p.band_h * a);
    const bool flat = p.kind == GL_WIDE_FLAT;
    const int uxoff = flat ? r.p.geo_uXoff : r.p.tex_uXoff, uxhalf = flat ? r.p.geo_uXhalf : r.p.tex_uXhalf;
    const int uxscale = flat ? r.p.geo_uXscale : r.p.tex_uXscale;
    const int uxcenter = flat ? r.p.geo_uXcenter : r.p.tex_uXcenter;
    int& band_loc = flat ? g.geo_uXband : g.tex_uXband;
    if (band_loc == -2) band_loc = gl.GetUniformLocation(flat ? r.p.geo : r.p.tex, "u_xband");
    // the canvas is at the output scale; in the high-resolution window the
    // VRAM surface's pixel centre is not its own
    const int ushift = flat ? r.p.geo_uShift : r.p.tex_uShift;
    if (r.hiw) gl.Uniform1f(ushift, r.shift_hi);
    gl.Uniform1f(uxoff, (float)p.xoff);
    gl.Uniform1f(uxhalf, (float)half);
    gl.Uniform1f(band_loc, (float)g.w * 0.5f);
    gl.Uniform1f(uxscale, p.scale);
    gl.Uniform1f(uxcenter, p.centre);
    gl.ActiveTexture(GL_TEXTURE3);
    gl.BindTexture(GL_TEXTURE_2D, g.back_tex);
    gl.ActiveTexture(GL_TEXTURE0);
    apply_mask_rule(mask, check);
    const int zbias = flat ? r.p.geo_uZbias : r.p.tex_uZbias;
    depth_apply_ex(p.depth, zbias);
    if (g.ablate != 2) gl.DrawArrays((GLenum)primitive, 0, n);
    depth_restore_ex(p.depth, g.ablate != 2 ? n : 0, zbias, flat ? -1 : r.p.uSemipass);
    if (r.hiw) gl.Uniform1f(ushift, r.shift_hr);
    gl.Uniform1f(uxoff, 0.0f);
    gl.Uniform1f(uxhalf, 512.0f);
    gl.Uniform1f(band_loc, 0.0f);
    gl.Uniform1f(uxscale, 1.0f);
    gl.Uniform1f(uxcenter, 0.0f);
    if (g.ablate != 3) gl.BindFramebuffer(GL_FRAMEBUFFER, r.hr_fbo);
    // a texel's STP is its mask bit: under check-mask the stencil follows
    // at once, as on the VRAM surface
    if (!flat && !mask && check && p.depth != 2) gl_wide_stencil_box(gl_wide_slot_of(p.fbo), p.x0, p.y0, p.x1, p.y1);
}

int gl_wide_full_row_covers(int x, int w)
{
    const GlWide& g = g_glw;
    const int n = g.w - 2 * g.off;
    return g.cur && !g.suppress && g.ablate != 1 && n > 0 && x <= g.cur_base && x + w - g.cur_base >= n;
}

void gl_wide_full_row(int y, int h, const float* v, int blend, int mask)
{
    GlWide& g = g_glw;
    const GlRenderer& r = g_glr;
    if (!r.raster_ok || h <= 0) return;
    hiw_flush_queue();
    // canvas columns 0 .. w as VRAM columns under the pass's mapping
    const float x0 = (float)(g.cur_base - g.off - g.view_shift), x1 = x0 + (float)g.w;
    const float y0 = (float)y, y1 = (float)(y + h);
    const float corner[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x0, y1}, {x1, y1}};
    float q[36];
    for (int i = 0; i < 6; i++) {
        for (int k = 0; k < 6; k++) q[i * 6 + k] = v[k];
        q[i * 6] = corner[i][0], q[i * 6 + 1] = corner[i][1];
    }
    const int check = g_gld.mask_check;
    const GlWidePass p = gl_wide_pass_prepare(GL_WIDE_FLAT, q, 6, 6, blend >= 0, 0, 0);
    if (!p.run) return;
    gl_blend_off();
    gl.UseProgram(r.p.geo);
    gl.Uniform1i(r.p.geo_uBlend, blend);
    gl.BindVertexArray(r.geo_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, r.geo_vbo);
    gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)sizeof q, q, GL_STREAM_DRAW);
    gl_wide_pass_draw(p, 6, GL_TRIANGLES, mask, check);
    gl_blend_off();
    gl_stencil_off();
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}
