// The textured batch. Opaque textured primitives of any page, CLUT, depth
// and colour share one batch while the mask flags, filtering and texture
// window stay; a semi-transparent one has a batch of its own. A batch is
// drawn twice per pass: texels by their bit 15, so that only those with it
// set blend and get the mask bit in the stencil.
#include "gpu/vk_tex.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "gpu/vk_geo.h"
#include "gpu/vk_pipeline.h"
#include "gpu/vk_resources.h"
#include "gpu/vk_texel_bounds.h"
#include "gpu/vk_transfer.h"
#include "gpu/vk_wide.h"

namespace {

constexpr uint32_t kVerts = VK_TEX_VERTICES;

struct TexVertex {
    float x, y, u, v, r, g, b, a, page_x, page_y, clut_x, clut_y, depth, raw;
    float u_min, v_min, u_max, v_max, weight;
    int32_t origin[4], grad[4];
};
static_assert(sizeof(TexVertex) == VK_TEX_VERTEX_BYTES, "textured vertex");

// The texel planes of a triangle of integer vertices, as the software
// back end sets them up: gradients 4096 num / area truncated toward zero,
// from vertex 0. Origin x is INT32_MIN when there are none (a degenerate
// triangle).
struct Planes {
    int32_t origin[4], grad[4];
};

int32_t gradient(int64_t num, int64_t area)
{
    // C++ division truncates toward zero
    return (int32_t)(num * 4096 / area);
}

Planes planes_of(const int* x, const int* y, const int* u, const int* v)
{
    const int64_t ex1 = x[1] - x[0], ey1 = y[1] - y[0], ex2 = x[2] - x[0], ey2 = y[2] - y[0];
    const int64_t area = ex1 * ey2 - ex2 * ey1;
    if (!area) return {{INT32_MIN, 0, 0, 0}, {0, 0, 0, 0}};
    const int64_t du1 = u[1] - u[0], du2 = u[2] - u[0], dv1 = v[1] - v[0], dv2 = v[2] - v[0];
    return {{x[0], y[0], u[0], v[0]},
            {gradient(du1 * ey2 - du2 * ey1, area), gradient(du2 * ex1 - du1 * ex2, area),
             gradient(dv1 * ey2 - dv2 * ey1, area), gradient(dv2 * ex1 - dv1 * ex2, area)}};
}

struct TexPush {
    float bias, shift_x, half_width;
    int32_t pass, mask_set, filter, reserved0, reserved1;
    int32_t window[4];
};
static_assert(sizeof(TexPush) == 48, "textured push block");

struct Rgb {
    float r, g, b;
};

Rgb rgb24(uint32_t c)
{
    return {(float)(c & 255) / 255.0f, (float)((c >> 8) & 255) / 255.0f, (float)((c >> 16) & 255) / 255.0f};
}

Rgb modulation() { return {(float)g_vkr.mod_r / 255.0f, (float)g_vkr.mod_g / 255.0f, (float)g_vkr.mod_b / 255.0f}; }

// What a primitive samples: its page and CLUT, in VRAM pixels.
struct Source {
    int page_x, page_y, depth, clut_x, clut_y;
};

Source source_of(int tpage, int clut_x, int clut_y)
{
    const int d = (tpage >> 7) & 3;
    return {(tpage & 15) * 64, (tpage & 16) ? 256 : 0, d == 3 ? 2 : d, clut_x & 0xFFFF, clut_y & 0xFFFF};
}

// The columns [x1, x2] and rows [y1, y2] (wrapping at the VRAM edges)
// meet the pack-dirty box.
bool dirty_meets(int x1, int y1, int x2, int y2)
{
    const VkRenderer& r = g_vkr;
    const auto span = [](int a1, int a2, int b1, int b2, int size) {
        for (int lap = 0; lap < 2; lap++) {
            const int o = lap * size;
            if (a1 - o <= b2 && b1 <= a2 - o) return true;
        }
        return false;
    };
    return r.pack.valid && span(x1, x2, r.pack.x1, r.pack.x2, 1024) && span(y1, y2, r.pack.y1, r.pack.y2, 512);
}

// Step 4: the raw mirror brought up to date where the GPU drew into what
// this primitive samples.
void freshen(const Source& s)
{
    static const int kPageWidth[3] = {64, 128, 256};
    bool stale = dirty_meets(s.page_x, s.page_y, s.page_x + kPageWidth[s.depth] - 1, s.page_y + 255);
    if (!stale && s.depth < 2)
        stale = dirty_meets(s.clut_x & 1023, s.clut_y & 511, (s.clut_x & 1023) + (s.depth ? 255 : 15), s.clut_y & 511);
    if (!stale) return;
    vk_flush_tex_batch();
    vk_pack_flush();
}

// Steps 3-6: what comes before the vertices. False when nothing may be
// appended.
bool begin_primitive(const Source& s, int semi, uint32_t n)
{
    VkRenderer& r = g_vkr;
    vk_flush_geometry();
    vk_flush_cpu_upload();
    freshen(s);
    const int win[4] = {r.tw_mask_x, r.tw_mask_y, r.tw_off_x, r.tw_off_y};
    if (r.tcount && (semi >= 0 || r.tb_semi >= 0 || r.mask_set != r.tb_mask || r.mask_check != r.tb_check ||
                     r.texfilter != r.tb_filter || !std::equal(win, win + 4, r.tb_twin)))
        vk_flush_tex_batch();
    if (r.tbase + r.tcount + n > kVerts) vk_flush_tex_batch();
    if (r.tbase + n > kVerts) vk_gpu_sync_internal();
    if (!r.tcount) {
        r.tb_semi = semi;
        r.tb_mask = r.mask_set;
        r.tb_check = r.mask_check;
        r.tb_filter = r.texfilter;
        std::copy(win, win + 4, r.tb_twin);
    }
    return r.ready && r.tmap;
}

// The common steps of one textured triangle: positions (precise or
// integer), texels, one colour per vertex, bounds given or derived.
void add_triangle(const int* xs, const int* ys, const int* us_in, const int* vs_in, const Rgb* c, const Source& s,
                  int raw, const VkTexBounds* given)
{
    VkRenderer& r = g_vkr;
    float x[3], y[3];
    for (int i = 0; i < 3; i++) {
        x[i] = r.pc_valid ? r.pc_x[i] : (float)xs[i];
        y[i] = r.pc_valid ? r.pc_y[i] : (float)ys[i];
    }
    const int *u = us_in, *v = vs_in;
    const VkTexBounds b = given ? *given : vk_triangle_texel_bounds(x, y, u, v, r.pq_valid != 0);
    // sub-pixel vertices, perspective and rectangles sample by the
    // interpolated coordinates alone
    const Planes pl = given || r.pc_valid || r.pq_valid ? Planes{{INT32_MIN, 0, 0, 0}, {0, 0, 0, 0}}
                                                        : planes_of(xs, ys, u, v);
    TexVertex* out = static_cast<TexVertex*>(r.tmap) + r.tbase + r.tcount;
    for (int i = 0; i < 3; i++) {
        out[i] = {x[i],
                  y[i],
                  (float)u[i],
                  (float)v[i],
                  c[i].r,
                  c[i].g,
                  c[i].b,
                  1.0f,
                  (float)s.page_x,
                  (float)s.page_y,
                  (float)s.clut_x,
                  (float)s.clut_y,
                  (float)s.depth,
                  raw ? 1.0f : 0.0f,
                  (float)b.u_min,
                  (float)b.v_min,
                  (float)b.u_max,
                  (float)b.v_max,
                  r.pq_valid ? r.pq[i] : 0.0f,
                  {pl.origin[0], pl.origin[1], pl.origin[2], pl.origin[3]},
                  {pl.grad[0], pl.grad[1], pl.grad[2], pl.grad[3]}};
    }
    r.tcount += 3;
    // step 8: the box of the integer vertices (one more when precise)
    const int extra = r.pc_valid ? 1 : 0;
    const int x1 = std::max({std::min({xs[0], xs[1], xs[2]}), r.da_x1, 0});
    const int y1 = std::max({std::min({ys[0], ys[1], ys[2]}), r.da_y1, 0});
    const int x2 = std::min({std::max({xs[0], xs[1], xs[2]}) + extra, r.da_x2, 1023});
    const int y2 = std::min({std::max({ys[0], ys[1], ys[2]}) + extra, r.da_y2, 511});
    if (x1 <= x2 && y1 <= y2) vk_pack_merge(x1, y1, x2, y2);
    r.gpu_dirty = 1;
}

void triangle(const GrTriangle* t, const Rgb* c, int raw)
{
    VkRenderer& r = g_vkr;
    const Source s = source_of(t->texpage, t->clut_x, t->clut_y);
    const int semi = r.semi_en ? r.semi_mode : -1;
    if (begin_primitive(s, semi, 3)) add_triangle(t->x, t->y, t->u, t->v, c, s, raw, nullptr);
    r.pc_valid = r.pq_valid = 0;
}

void rect(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y, int tpage)
{
    VkRenderer& r = g_vkr;
    if (w < 1 || h < 1) return;
    const Source s = source_of(tpage, clut_x, clut_y);
    const VkTexBounds b = vk_rect_texel_bounds(u0, u1, v0, v1);
    const Rgb m = modulation();
    const Rgb c[3] = {m, m, m};
    const int semi = r.semi_en ? r.semi_mode : -1;
    // rectangles take no sub-pixel vertices
    const int pc = r.pc_valid;
    r.pc_valid = 0;
    if (begin_primitive(s, semi, 6)) {
        const int xa[3] = {x, x + w, x}, ya[3] = {y, y, y + h}, ua[3] = {u0, u1, u0}, va[3] = {v0, v0, v1};
        const int xb[3] = {x + w, x, x + w}, yb[3] = {y, y + h, y + h}, ub[3] = {u1, u0, u1}, vb[3] = {v0, v1, v1};
        add_triangle(xa, ya, ua, va, c, s, r.mod_raw, &b);
        add_triangle(xb, yb, ub, vb, c, s, r.mod_raw, &b);
    }
    r.pc_valid = pc;
}

void push(VkCommandBuffer cb, TexPush p, int pass)
{
    p.pass = pass;
    vk.CmdPushConstants(cb, g_vkr.pl_tex, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof p, &p);
}

} // namespace

void vk_flush_tex_batch(void)
{
    VkRenderer& r = g_vkr;
    if (!r.tcount || !r.ready) return;
    const uint32_t first = r.tbase, count = r.tcount;
    r.tbase += count;
    r.tcount = 0;
    r.perf.tex++;
    const bool semi = r.tb_semi >= 0;
    const VkStencilChoice st1 = vk_stencil_choice(r.tb_mask, r.tb_check);
    const int st2 = r.tb_check ? 2 : 0;
    const uint32_t ref2 = r.tb_check ? 0u : 1u;
    const VkPipeline p1 = vk_get_pipeline(VK_KIND_TEX, 0, st1.mode, 0);
    const VkPipeline p2 = vk_get_pipeline(VK_KIND_TEX, semi ? r.tb_semi + 1 : 0, st2, semi ? 0 : 1);
    VkCommandBuffer cb = p1 && p2 ? vk_work_cb() : VK_NULL_HANDLE;
    // a batch that cannot be recorded is dropped; its vertices stay behind
    // tbase until the next synchronisation point
    if (!cb) return;
    vk_img_to(cb, r.raw.image, &r.raw.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    vk_begin_geo_pass(cb);
    vk_set_vp_scissor(cb);
    vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, r.pl_tex, 0, 1, &r.ds_tex, 0, nullptr);
    const VkDeviceSize offset = 0;
    vk.CmdBindVertexBuffers(cb, 0, 1, &r.tbuf, &offset);
    const TexPush p{vk_sample_bias(), 0.0f, 512.0f, 0, r.tb_mask, r.tb_filter, 0, 0,
                    {r.tb_twin[0], r.tb_twin[1], r.tb_twin[2], r.tb_twin[3]}};
    const auto two_draws = [&](const TexPush& q) {
        vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, p1);
        vk.CmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, st1.ref);
        push(cb, q, semi ? 1 : 0);
        vk.CmdDraw(cb, count, 1, first, 0);
        vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, p2);
        vk.CmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, ref2);
        push(cb, q, 2);
        vk.CmdDraw(cb, count, 1, first, 0);
    };
    two_draws(p);
    vk_end_geo_pass(cb);
    // the same again, shifted, into the wide target
    if (vk_wide_pass_begin(cb)) {
        TexPush q = p;
        q.shift_x = vk_wide_shift();
        q.half_width = vk_wide_half_width();
        two_draws(q);
        vk.CmdEndRenderPass(cb);
    }
    r.gpu_dirty = 1;
}

void vkb_draw_textured_triangle(const GrTriangle* t)
{
    const Rgb m = modulation();
    const Rgb c[3] = {m, m, m};
    triangle(t, c, g_vkr.mod_raw);
}

void vkb_draw_shaded_textured_triangle(const GrTriangle* t)
{
    const Rgb c[3] = {rgb24(t->c[0]), rgb24(t->c[1]), rgb24(t->c[2])};
    triangle(t, c, t->raw);
}

void vkb_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int tpage)
{
    rect(x, y, w, h, u, v, u + w, v + h, clut_x, clut_y, tpage);
}

void vkb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x,
                                   int clut_y, int tpage)
{
    rect(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, tpage);
}
