// Textured triangles and sprites on the GL surface (see gl_textured.h).
// Texture coordinates follow the console's stepping: a triangle's are
// planes with gradients truncated to 1/4096 from vertex 0, a sprite's
// step one texel per pixel (or u0 + trunc(du j / w) when stretched), each
// placed for GL's sample point (gl_sample.h) so that the floor of the
// interpolated value is the console's texel. Blends run in the program
// per texel (STP set), so one batch holds every blend mode.
#include "gpu/gl_textured.h"
#include "gpu/gl_projected.h"

#include <math.h>
#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_banks.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_post.h"
#include "gpu/gl_post_marks.h"
#include "gpu/gl_sample.h"
#include "gpu/gl_state.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_hd_cache.h"
#include "gpu/gl_wide.h"
#include "gpu/gr_neighbours.h"
#include "gpu/sw_renderer.h"

GlTexBatch g_gltb;

namespace {

// The 256-texel rule: an axis keeps its low 8 bits only when both ends lie
// in one block of 256.
void fold_axis(int* lo, int* hi)
{
    if ((*lo >> 8) == (*hi >> 8)) {
        *lo &= 0xFF;
        *hi &= 0xFF;
    } else {
        *lo = 0;
        *hi = 255;
    }
}

void rect_axis(int a, int b, int* lo_out, int* hi_out)
{
    int lo = a < b ? a : b, hi = a < b ? b : a;
    if (b > a && lo < hi) --hi;
    if (b < a && lo < hi) ++lo;
    fold_axis(&lo, &hi);
    *lo_out = lo;
    *hi_out = hi;
}

struct Page {
    int x, y, depth;
};

Page decode_page(int word)
{
    Page p;
    p.x = (word & 0xF) * 64;
    p.y = ((word >> 4) & 1) * 256;
    p.depth = (word >> 7) & 3;
    if (p.depth == 3) p.depth = 2;
    return p;
}

// Per-primitive values every vertex of it carries.
struct TexPrim {
    Page page;
    int clut_x, clut_y, raw;
    GlUvLimits limits;
    int semi_code; // 0 opaque, else blend mode + 1, plus 8 when dithered
    uint32_t twin;
    int filter; // mode 0..3, plus 16 for the footprint average
    unsigned hd_tex = 0; // the replacement texture, 0 none
    float hd_rect[4] = {0, 0, 0, 0}; // the page texels it stretches over
    int hd_mode = 0;
};

void put_vertex(float* o, float x, float y, float u, float v, uint32_t rgb, const TexPrim& p)
{
    memset(o, 0, kGlTexFloats * sizeof(float));
    o[0] = x, o[1] = y, o[2] = u, o[3] = v;
    o[4] = (float)(rgb & 0xFF) / 255.0f;
    o[5] = (float)((rgb >> 8) & 0xFF) / 255.0f;
    o[6] = (float)((rgb >> 16) & 0xFF) / 255.0f;
    o[7] = 1.0f;
    o[8] = (float)p.page.x, o[9] = (float)p.page.y;
    o[10] = (float)p.clut_x, o[11] = (float)p.clut_y;
    o[12] = (float)p.page.depth;
    o[13] = (float)p.raw;
    for (int i = 0; i < 4; i++) o[14 + i] = (float)p.limits.lim[i];
    o[18] = (float)p.semi_code;
    o[19] = 0.0f; // affine
    o[20] = (float)p.twin;
    o[21] = p.hd_rect[0], o[22] = p.hd_rect[1], o[23] = p.hd_rect[2], o[24] = p.hd_rect[3];
    o[25] = (float)p.hd_mode;
    o[26] = (float)p.filter;
}

uint32_t window_word()
{
    const GlDrawState& d = g_gld;
    return (uint32_t)d.tw_mask_x | (uint32_t)d.tw_mask_y << 5 | (uint32_t)d.tw_off_x << 10 |
           (uint32_t)d.tw_off_y << 15;
}

TexPrim prim_values(int texpage, int clut_x, int clut_y, int raw, bool may_dither)
{
    const GlDrawState& d = g_gld;
    TexPrim p;
    p.page = decode_page(texpage);
    p.clut_x = clut_x & 0xFFFF;
    p.clut_y = clut_y & 0xFFFF;
    p.raw = raw ? 1 : 0;
    p.semi_code = d.semi_en ? d.semi_mode + 1 : 0;
    if (may_dither && !raw && d.dither_mode && d.dither_bit) p.semi_code += 8;
    p.twin = window_word();
    p.filter = 0;
    return p;
}

// A bank's images are drawn as they are. The footprint filters need the
// derivatives of a projected primitive: a plain 2D one steps whole texels
// (or is a sprite), where the stable footprint gives nothing over nearest
// and the average only blurs.
int filter_value(bool projected)
{
    if (gl_selected_bank_tex()) return 0;
    const int mode = g_gld.tex_filter & 3;
    if (projected) return mode + (g_gld.tex_lod ? 16 : 0);
    return mode == 2 ? 0 : mode;
}

// The texture session's replacement for the primitive's texels (which
// also offers the draw to its dumper): the image is uploaded to the GL
// cache, or found there, and sampled in place of VRAM.
void replace_texture(TexPrim& p, int texpage)
{
    const GrTextureHooks* t = g_gr_textures;
    if (t == &gr_no_textures || !t->active() || gl_selected_bank_tex()) return;
    GpuHdDrawQuery q{texpage, p.clut_x, p.clut_y, p.limits.lim[0], p.limits.lim[1], p.limits.lim[2],
                     p.limits.lim[3], p.twin, (p.semi_code & 7) != 0};
    GpuHdImage im{};
    if (t->acquire_gl_image(&q, &im)) {
        const unsigned tex = hd_gl_texture(im, g_glr.gl_max_dim, &im);
        if (tex) {
            p.hd_tex = tex;
            p.hd_rect[0] = im.src_x, p.hd_rect[1] = im.src_y, p.hd_rect[2] = im.src_w, p.hd_rect[3] = im.src_h;
            p.hd_mode = im.mode;
            im.drawn = 1;
        }
    }
    t->release_gl_image(&im);
}

// Everything a textured primitive does before its vertices go in. With a
// texture bank selected only a live palette reads VRAM.
void begin_primitive(const TexPrim& p)
{
    flush_flat_batch(GL_SITE_FLAT_BEFORE_TEX);
    flush_cpu_upload();
    if (!gl_selected_bank_tex())
        gl_flush_pack_if_sampling(p.page.x, p.page.y, p.page.depth, p.clut_x, p.clut_y);
    else if (gl_selected_bank_live_clut())
        gl_flush_pack_if_sampling(-1, p.page.y, p.page.depth, p.clut_x, p.clut_y);
}

void add_vertices(const float* v, int count, bool semi, int depth, int b3d, unsigned hd_tex)
{
    GlTexBatch& b = g_gltb;
    GlTexKey k{};
    k.hd_tex = hd_tex;
    k.blend = -1; // blends are per vertex
    k.mask = g_gld.mask_set;
    k.depth = depth;
    k.bank_tex = gl_selected_bank_tex();
    k.bank_live_clut = gl_selected_bank_live_clut();
    k.filter = (int)v[26];
    k.gate = gl_wide_prim_gate(v, count, kGlTexFloats, 1);
    k.b3d = b3d;
    if (b.n && gl_tex_batch_break(b.key, k, g_gld.mask_check, g_gld.twin_batching, g_glpost.bcls_on) >= 0)
        flush_tex_batch(GL_SITE_FLAT_KEY);
    if (b.n > kGlBatchVertices - count) flush_tex_batch(GL_SITE_FLAT_FULL);
    const GlBox box = gl_vertex_box(v, count, kGlTexFloats);
    // a blend reads the pixels under it from the copy taken before the
    // batch; with check-mask on and set-mask off the mask bits a texel's
    // STP writes reach the stencil only after the batch: either way an
    // overlap with what the batch drew must wait for it
    const bool reads_under = semi || (g_gld.mask_check && !g_gld.mask_set) || depth == 1;
    if (b.n && reads_under && b.drawn.overlaps(box)) flush_tex_batch(GL_SITE_TEX_OVERLAP);
    b.key = k;
    b.drawn.add(box);
    if (semi) b.any_semi = 1;
    memcpy(b.v + (size_t)b.n * kGlTexFloats, v, (size_t)count * kGlTexFloats * sizeof(float));
    b.n += count;
}

void draw_pass(int n, int semipass)
{
    gl.Uniform1i(g_glr.p.uSemipass, semipass);
    gl.DrawArrays(GL_TRIANGLES, 0, n);
}

} // namespace

GlUvLimits gl_rect_uv_limits(int u0, int v0, int u1, int v1)
{
    GlUvLimits l;
    rect_axis(u0, u1, &l.lim[0], &l.lim[2]);
    rect_axis(v0, v1, &l.lim[1], &l.lim[3]);
    return l;
}

GlUvLimits gl_tri_uv_limits(const int* xs, const int* ys, const int* us, const int* vs)
{
    GlUvLimits l;
    sw_uv_limits_of(xs, ys, us, vs, 1, l.lim);
    return l;
}

void gl_textured_triangle(const GrTriangle* t, const uint32_t* colours, int raw)
{
    TexPrim p = prim_values(t->texpage, t->clut_x, t->clut_y, raw, true);
    int us[3], vs[3];
    for (int i = 0; i < 3; i++) us[i] = t->u[i] & 0xFFFF, vs[i] = t->v[i] & 0xFFFF;
    p.limits = gl_tri_uv_limits(t->x, t->y, us, vs);
    p.filter = filter_value(g_glpx.pc_valid || g_glpx.pq_valid);
    replace_texture(p, t->texpage);
    begin_primitive(p);
    int x0 = t->x[0], x1 = x0, y0 = t->y[0], y1 = y0;
    for (int i = 1; i < 3; i++) {
        x0 = t->x[i] < x0 ? t->x[i] : x0, x1 = t->x[i] > x1 ? t->x[i] : x1;
        y0 = t->y[i] < y0 ? t->y[i] : y0, y1 = t->y[i] > y1 ? t->y[i] : y1;
    }
    gl_note_draw_box(x0, y0, x1, y1);
    g_gld.scene_prims_tex++;

    // u, v and the modulation colour as the console's planes; the colour
    // goes in as its plane value / 255
    double uv[2][3], col[3][3];
    gl_plane_at_vertices(t->x, t->y, us, uv[0]);
    gl_plane_at_vertices(t->x, t->y, vs, uv[1]);
    for (int c = 0; c < 3; c++) {
        int a[3];
        for (int i = 0; i < 3; i++) a[i] = (int)((colours[i] >> (8 * c)) & 0xFF);
        gl_plane_at_vertices(t->x, t->y, a, col[c]);
    }
    float v[3 * kGlTexFloats];
    for (int i = 0; i < 3; i++) {
        float* o = v + i * kGlTexFloats;
        put_vertex(o, (float)t->x[i], (float)t->y[i], (float)uv[0][i], (float)uv[1][i], 0, p);
        for (int c = 0; c < 3; c++) o[4 + c] = (float)(col[c][i] / 255.0);
    }
    gl_projected_apply(v, kGlTexFloats);
    const int depth = pgxp_prepare_triangle(v, kGlTexFloats, 4, 2, p.semi_code ? (p.semi_code & 7) - 1 : -1,
                                            g_glr.hr_scale);
    add_vertices(v, 3, p.semi_code != 0, depth, g_glpx.pz_valid ? 1 : 0, p.hd_tex);
}

void gl_textured_rect(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                      int texpage)
{
    if (w <= 0 || h <= 0) return;
    const GlDrawState& d = g_gld;
    TexPrim p = prim_values(texpage, clut_x, clut_y, d.mod_raw, false);
    u0 &= 0xFFFF, v0 &= 0xFFFF, u1 &= 0xFFFF, v1 &= 0xFFFF;
    p.limits = gl_rect_uv_limits(u0, v0, u1, v1);
    p.filter = filter_value(false);
    replace_texture(p, texpage);
    begin_primitive(p);
    gl_note_draw_box(x, y, x + w - 1, y + h - 1);
    g_gld.scene_prims_tex++;
    // At sample j (+ the sample offset) the value is a0 + d j / n + c: c
    // just above 0 floors to a0 + floor(d j / n); a mirrored axis (d < 0)
    // takes c just below 1, which floors to a0 - floor(|d| j / n).
    auto ends = [](int a, int b, int n, float sample, float* ea, float* eb) {
        const double d = (double)(b - a);
        const double c = d < 0 ? 1.0 - 1.0 / 2048.0 : 1.0 / 2048.0;
        const double back = d * sample / n;
        *ea = (float)(a + c - back);
        *eb = (float)(b + c - back);
    };
    float ua, ub, va, vb;
    ends(u0, u1, w, kGlSampleX, &ua, &ub);
    ends(v0, v1, h, kGlSampleY, &va, &vb);
    const uint32_t rgb = (uint32_t)d.mod_r | (uint32_t)d.mod_g << 8 | (uint32_t)d.mod_b << 16;
    const float fx0 = (float)x, fy0 = (float)y, fx1 = (float)(x + w), fy1 = (float)(y + h);
    float v[6 * kGlTexFloats];
    put_vertex(v, fx0, fy0, ua, va, rgb, p);
    put_vertex(v + kGlTexFloats, fx1, fy0, ub, va, rgb, p);
    put_vertex(v + 2 * kGlTexFloats, fx0, fy1, ua, vb, rgb, p);
    put_vertex(v + 3 * kGlTexFloats, fx1, fy0, ub, va, rgb, p);
    put_vertex(v + 4 * kGlTexFloats, fx0, fy1, ua, vb, rgb, p);
    put_vertex(v + 5 * kGlTexFloats, fx1, fy1, ub, vb, rgb, p);
    add_vertices(v, 6, p.semi_code != 0, 0, 0, p.hd_tex);
}

void flush_tex_batch(int site)
{
    GlTexBatch& b = g_gltb;
    if (!b.n) return;
    batch_site_note(site, 1);
    g_glbs.total++;
    const int n = b.n;
    const bool semi = b.any_semi != 0;
    const GlBox under = b.drawn.all;
    b.n = 0;
    b.any_semi = 0;
    b.drawn.clear();
    GlRenderer& r = g_glr;
    if (!r.raster_ok) return;
    const GlWidePass wide = gl_wide_pass_prepare(GL_WIDE_TEX, b.v, n, kGlTexFloats, semi, b.key.gate, b.key.depth);
    const GlHiwPass tiles = gl_hiw_pass_prepare(b.v, n, kGlTexFloats, semi, b.key.depth);
    if (semi) gl_blend_snapshot(under);
    gl_bind_surface();
    gl_blend_off();
    gl.UseProgram(r.p.tex);
    gl.Uniform1i(r.p.uMaskset, b.key.mask);
    gl.Uniform1i(r.p.tex_uBcls, 0);
    // texels from the bank when one is selected; its palette from VRAM
    // when live
    const unsigned bank = b.key.bank_tex;
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, bank && !b.key.bank_live_clut ? bank : r.raw_tex);
    gl.ActiveTexture(GL_TEXTURE2);
    gl.BindTexture(GL_TEXTURE_2D, b.key.hd_tex);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, bank ? bank : r.raw_tex);
    gl.BindVertexArray(r.tex_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, r.tex_vbo);
    gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * kGlTexFloats * 4, b.v, GL_STREAM_DRAW);
    const int check = g_gld.mask_check;
    apply_mask_rule(b.key.mask, check);
    depth_apply_ex(b.key.depth, r.p.tex_uZbias);
    draw_pass(n, 0);
    depth_restore_ex(b.key.depth, n, r.p.tex_uZbias, r.p.uSemipass);
    gl.Uniform1i(r.p.uSemipass, 0);
    gl_post_marks_tex(n, semi, b.key.b3d);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE2);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl_unbind_all();
    GlHqEntry e{};
    e.kind = GL_WIDE_TEX;
    e.primitive = GL_TRIANGLES;
    e.blend = semi ? 1 : -1;
    e.set_mask = b.key.mask, e.check_mask = check;
    e.texture = bank ? bank : r.raw_tex;
    e.palette = bank && !b.key.bank_live_clut ? bank : r.raw_tex;
    e.hd_texture = b.key.hd_tex;
    e.count = n;
    e.tiles = tiles, e.wide = wide;
    gl_hq_submit(e, b.v);
    // without set-mask a texel's STP bit is its mask bit: with check-mask
    // on the stencil mirror follows the written alpha at once, with it off
    // it is rebuilt when check-mask turns on
    if (!b.key.mask) {
        if (check) {
            gl_stencil_from_alpha(under);
        } else {
            r.stencil_stale.grow(under.x0, under.y0, under.x1, under.y1);
            r.stencil_valid = 0;
        }
    }
}
