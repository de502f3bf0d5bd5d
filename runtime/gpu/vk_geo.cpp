// The geometry batch: untextured primitives as vertices in the
// mapped vertex buffer, one draw call per run of primitives that share
// semi-transparency and the mask flags. Colours travel as 8-bit channel
// values; the fragment stage keeps their upper five bits, so that what is
// drawn is stored as the uploads store it (a 5-bit value times 8) and the
// blend unit's sums are the console's.
#include "gpu/vk_geo.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "gpu/vk_pipeline.h"
#include "gpu/vk_resources.h"
#include "gpu/vk_tex.h"
#include "gpu/vk_transfer.h"
#include "gpu/vk_wide.h"

namespace {

constexpr uint32_t kVerts = VK_GEO_VERTICES;

// The colour planes of a shaded triangle of integer vertices, as the
// software back end sets them up (see the textured batch's texel planes).
struct Planes {
    int32_t origin[4]; // x, y (INT32_MIN: none), colour 0xBBGGRR, unused
    int32_t grad[6];   // red x, red y, green x, green y, blue x, blue y
};

constexpr Planes kNoPlanes{{INT32_MIN, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};

struct GeoVertex {
    float x, y, r, g, b, a;
    Planes planes;
};
static_assert(sizeof(GeoVertex) == VK_GEO_VERTEX_BYTES, "geometry vertex");

Planes planes_of(const int* x, const int* y, const uint32_t* c)
{
    const int64_t ex1 = x[1] - x[0], ey1 = y[1] - y[0], ex2 = x[2] - x[0], ey2 = y[2] - y[0];
    const int64_t area = ex1 * ey2 - ex2 * ey1;
    if (!area) return kNoPlanes;
    Planes p{{x[0], y[0], (int32_t)(c[0] & 0xFFFFFF), 0}, {}};
    for (int ch = 0; ch < 3; ch++) {
        const int sh = ch * 8;
        const int64_t a0 = (c[0] >> sh) & 255, d1 = (int64_t)((c[1] >> sh) & 255) - a0,
                      d2 = (int64_t)((c[2] >> sh) & 255) - a0;
        // truncated toward zero, as C++ division is
        p.grad[2 * ch] = (int32_t)((d1 * ey2 - d2 * ey1) * 4096 / area);
        p.grad[2 * ch + 1] = (int32_t)((d2 * ex1 - d1 * ex2) * 4096 / area);
    }
    return p;
}

struct Rgb {
    float r, g, b;
};

Rgb rgb15(uint16_t c)
{
    return {(float)((c & 31) * 8) / 255.0f, (float)(((c >> 5) & 31) * 8) / 255.0f,
            (float)(((c >> 10) & 31) * 8) / 255.0f};
}

Rgb rgb24(uint32_t c)
{
    return {(float)(c & 255) / 255.0f, (float)((c >> 8) & 255) / 255.0f, (float)((c >> 16) & 255) / 255.0f};
}

GeoVertex* slot(uint32_t i) { return static_cast<GeoVertex*>(g_vkr.vmap) + i; }

// Steps 1-3 of every primitive: CPU writes and textured work drawn first,
// the batch ended on a change of key. False when nothing may be appended.
bool begin_primitive()
{
    VkRenderer& r = g_vkr;
    vk_flush_cpu_upload();
    vk_flush_tex_batch();
    const int semi = r.semi_en ? r.semi_mode : -1;
    if (r.vcount && (semi != r.geo_semi || r.mask_set != r.geo_mask || r.mask_check != r.geo_check))
        vk_flush_geometry();
    if (!r.vcount) {
        r.geo_semi = semi;
        r.geo_mask = r.mask_set;
        r.geo_check = r.mask_check;
    }
    return r.ready && r.vmap;
}

// Room for n more vertices: the batch drawn when they do not fit behind
// it, the GPU synchronised when they do not fit behind what was drawn.
void room(uint32_t n)
{
    VkRenderer& r = g_vkr;
    if (r.vbase + r.vcount + n > kVerts) vk_flush_geometry();
    if (r.vbase + n > kVerts) vk_gpu_sync_internal();
}

void grow_box(float x, float y)
{
    vk_box_merge(&g_vkr.geo_box, (int)floorf(x), (int)floorf(y), (int)ceilf(x), (int)ceilf(y));
}

void put(float x, float y, Rgb c, const Planes& p = kNoPlanes)
{
    VkRenderer& r = g_vkr;
    *slot(r.vbase + r.vcount++) = {x, y, c.r, c.g, c.b, r.geo_mask ? 1.0f : 0.0f, p};
    grow_box(x, y);
    r.gpu_dirty = 1;
}

// A triangle; shaded ones (colours24) step the software back end's planes
// unless their vertices are sub-pixel.
void triangle(const GrTriangle* t, const Rgb c[3], const uint32_t* colours24)
{
    VkRenderer& r = g_vkr;
    if (begin_primitive()) {
        room(3);
        const Planes p = colours24 && !r.pc_valid ? planes_of(t->x, t->y, colours24) : kNoPlanes;
        for (int i = 0; i < 3; i++) {
            if (r.pc_valid) put(r.pc_x[i], r.pc_y[i], c[i]);
            else put((float)t->x[i], (float)t->y[i], c[i], p);
        }
    }
    r.pc_valid = r.pq_valid = 0;
}

void line(int x0, int y0, Rgb c0, int x1, int y1, Rgb c1)
{
    if (!begin_primitive()) return;
    room(6);
    float q[12];
    vk_line_quad(x0, y0, x1, y1, q);
    // vertices 0, 1, 3 lie at the start (P0 + n, P0 + n, P0 - n)
    static const int at_start[6] = {1, 0, 0, 1, 0, 1};
    for (int i = 0; i < 6; i++) put(q[2 * i], q[2 * i + 1], at_start[i] ? c0 : c1);
}

} // namespace

void vk_line_quad(int x0, int y0, int x1, int y1, float out[12])
{
    const float dx = (float)(x1 - x0), dy = (float)(y1 - y0);
    const float l2 = dx * dx + dy * dy;
    float nx = 0.5f, ny = 0.5f;
    if (l2 > 0.0001f) {
        const float k = 0.5f / sqrtf(l2);
        nx = -dy * k;
        ny = dx * k;
    }
    const float p0x = (float)x0, p0y = (float)y0, p1x = (float)x1, p1y = (float)y1;
    const float v[12] = {p0x + nx, p0y + ny, p1x + nx, p1y + ny, p1x - nx, p1y - ny,
                         p0x + nx, p0y + ny, p1x - nx, p1y - ny, p0x - nx, p0y - ny};
    for (int i = 0; i < 12; i++) out[i] = v[i];
}

void vk_flush_geometry(void)
{
    VkRenderer& r = g_vkr;
    if (!r.vcount || !r.ready) return;
    const uint32_t first = r.vbase, count = r.vcount;
    r.vbase += count;
    r.vcount = 0;
    r.perf.geo++;
    const VkStencilChoice st = vk_stencil_choice(r.geo_mask, r.geo_check);
    const VkPipeline pipe = vk_get_pipeline(VK_KIND_GEO, r.geo_semi < 0 ? 0 : r.geo_semi + 1, st.mode, 0);
    VkCommandBuffer cb = pipe ? vk_work_cb() : VK_NULL_HANDLE;
    if (cb) {
        vk_begin_geo_pass(cb);
        vk_set_vp_scissor(cb);
        vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipe);
        vk.CmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, st.ref);
        const float push[3] = {vk_sample_bias(), 0.0f, 512.0f};
        vk.CmdPushConstants(cb, r.pl_geo, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof push, push);
        const VkDeviceSize offset = 0;
        vk.CmdBindVertexBuffers(cb, 0, 1, &r.vbuf, &offset);
        vk.CmdDraw(cb, count, 1, first, 0);
        vk_end_geo_pass(cb);
        // the same vertices again, shifted, into the wide target
        if (!r.geo_mirror_suppress && vk_wide_pass_begin(cb)) {
            vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipe);
            vk.CmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, st.ref);
            const float wide[3] = {vk_sample_bias(), vk_wide_shift(), vk_wide_half_width()};
            vk.CmdPushConstants(cb, r.pl_geo, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof wide, wide);
            vk.CmdDraw(cb, count, 1, first, 0);
            vk.CmdEndRenderPass(cb);
        }
    }
    r.geo_mirror_suppress = 0;
    // a batch that could not be recorded is dropped: its vertices stay
    // behind vbase until the next synchronisation point
    if (r.geo_box.valid) {
        const int x1 = std::max(r.geo_box.x1, r.da_x1), y1 = std::max(r.geo_box.y1, r.da_y1);
        const int x2 = std::min(r.geo_box.x2, r.da_x2), y2 = std::min(r.geo_box.y2, r.da_y2);
        if (x1 <= x2 && y1 <= y2)
            vk_pack_merge(std::max(x1, 0), std::max(y1, 0), std::min(x2, 1023), std::min(y2, 511));
        r.geo_box.valid = 0;
    }
    r.gpu_dirty = 1;
}

void vkb_draw_flat_triangle(const GrTriangle* t)
{
    const Rgb c = rgb15((uint16_t)t->c[0]);
    const Rgb cs[3] = {c, c, c};
    triangle(t, cs, nullptr);
}

void vkb_draw_gouraud_triangle(const GrTriangle* t)
{
    const Rgb cs[3] = {rgb24(t->c[0]), rgb24(t->c[1]), rgb24(t->c[2])};
    triangle(t, cs, t->c);
}

namespace {

void rect_vertices(float x0, float y0, float x1, float y1, Rgb c)
{
    put(x0, y0, c), put(x1, y0, c), put(x1, y1, c);
    put(x0, y0, c), put(x1, y1, c), put(x0, y1, c);
}

// A rectangle over the whole displayed width of the wide target's 4:3
// area covers the whole surface (margins too): drawn there on its own.
bool covers_wide_width(int x, int w)
{
    const VkRenderer& r = g_vkr;
    const int w43 = r.wide_w - 2 * r.wide_off;
    return r.wide_cur >= 0 && w43 >= 1 && x <= r.wide_cur_base && x + w - r.wide_cur_base >= w43;
}

void wide_width_rect(int y, int h, Rgb c)
{
    VkRenderer& r = g_vkr;
    room(6);
    const uint32_t first = r.vbase;
    const float W = (float)r.wide_w, y0 = (float)y, y1 = (float)(y + h);
    const GeoVertex v[6] = {{0, y0, c.r, c.g, c.b, r.geo_mask ? 1.0f : 0.0f, kNoPlanes},
                            {W, y0, c.r, c.g, c.b, r.geo_mask ? 1.0f : 0.0f, kNoPlanes},
                            {W, y1, c.r, c.g, c.b, r.geo_mask ? 1.0f : 0.0f, kNoPlanes},
                            {0, y0, c.r, c.g, c.b, r.geo_mask ? 1.0f : 0.0f, kNoPlanes},
                            {W, y1, c.r, c.g, c.b, r.geo_mask ? 1.0f : 0.0f, kNoPlanes},
                            {0, y1, c.r, c.g, c.b, r.geo_mask ? 1.0f : 0.0f, kNoPlanes}};
    for (int i = 0; i < 6; i++) *slot(first + (uint32_t)i) = v[i];
    r.vbase += 6;
    const VkStencilChoice st = vk_stencil_choice(r.mask_set, r.mask_check);
    const VkPipeline pipe = vk_get_pipeline(VK_KIND_GEO, vk_blend_type(r.semi_en, r.semi_mode), st.mode, 0);
    VkCommandBuffer cb = pipe ? vk_work_cb() : VK_NULL_HANDLE;
    if (!cb || !vk_wide_pass_begin(cb)) return;
    vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipe);
    vk.CmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, st.ref);
    const float push[3] = {vk_sample_bias(), 0.0f, vk_wide_half_width()};
    vk.CmdPushConstants(cb, r.pl_geo, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof push, push);
    const VkDeviceSize offset = 0;
    vk.CmdBindVertexBuffers(cb, 0, 1, &r.vbuf, &offset);
    vk.CmdDraw(cb, 6, 1, first, 0);
    vk.CmdEndRenderPass(cb);
    r.work_pending = 1;
}

} // namespace

void vkb_draw_flat_rect(int x, int y, int w, int h, uint16_t colour)
{
    VkRenderer& r = g_vkr;
    const Rgb c = rgb15(colour);
    const bool wide = covers_wide_width(x, w);
    if (wide) {
        vk_flush_tex_batch();
        vk_flush_geometry();
    }
    if (!begin_primitive()) return;
    room(6);
    if (wide) r.geo_mirror_suppress = 1;
    rect_vertices((float)x, (float)y, (float)(x + w), (float)(y + h), c);
    if (!wide) return;
    vk_flush_geometry();
    if (r.wide_cur >= 0 && r.ready) wide_width_rect(y, h, c);
}

void vkb_draw_line(int x0, int y0, int x1, int y1, uint16_t colour)
{
    const Rgb c = rgb15(colour);
    line(x0, y0, c, x1, y1, c);
}

void vkb_draw_shaded_line(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1)
{
    line(x0, y0, rgb24(c0), x1, y1, rgb24(c1));
}
