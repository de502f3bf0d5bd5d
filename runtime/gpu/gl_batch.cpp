// The flat batch, its flush and the flush statistics (see gl_batch.h).
// Untextured and textured primitives never share a flush, so the order of
// submission holds on the surface.
#include "gpu/gl_batch.h"

#include "gpu/gl_post_marks.h"

#include <math.h>
#include <string.h>

#include "gpu/gl_api.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_post_marks.h"
#include "gpu/gl_state.h"
#include "gpu/gl_textured.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_wide.h"

// Untextured primitives gather here under one key (mode, blend, mask, gate, depth, bloom flag)
// until a differing key, a full buffer, an overlap or an outside caller forces a flush. The flush
// draws them in one call and then hands the same vertices to the deferred tile and wide queue. The
// draw area and the mask check are not in the key but are read from g_gld at flush time, so
// whoever changes them must flush first.
GlFlatBatch g_glfb;
GlBatchStats g_glbs;

// Pending vertices are discarded, not drawn.
void gl_batch_reset(void)
{
    g_glfb.n = 0;
    g_glfb.mode = g_glfb.semi = g_glfb.mask = g_glfb.gate = g_glfb.depth = g_glfb.b3d = 0;
    g_glfb.drawn.clear();
    g_gltb.n = g_gltb.any_semi = 0;
    g_gltb.drawn.clear();
    memset(&g_glbs, 0, sizeof g_glbs);
}

// Each half is a 128-slot table with linear probing: id 130 starts at slot 2 and moves on while
// other ids hold the slots. Id 0 marks a free slot, which is why site ids must be non-zero.
void batch_site_note(int id, int textured)
{
    GlBatchSite* half = g_glbs.sites + (textured ? 0 : 128);
    for (int i = 0, k = id & 127; i < 128; i++, k = (k + 1) & 127) {
        if (half[k].id == id) {
            half[k].count++;
            return;
        }
        if (half[k].id == 0) {
            half[k].id = id;
            half[k].count = 1;
            return;
        }
    }
}

uint64_t gl_batch_site_count(int id, int textured)
{
    const GlBatchSite* half = g_glbs.sites + (textured ? 0 : 128);
    for (int i = 0, k = id & 127; i < 128; i++, k = (k + 1) & 127) {
        if (half[k].id == id) return half[k].count;
        // Entries are never removed singly, so a free slot proves that the id was not stored
        // further along.
        if (half[k].id == 0) return 0;
    }
    return 0;
}

bool GlBlendBoxes::overlaps(const GlBox& b) const
{
    if (!b.valid || !all.valid) return false;
    if (b.x1 < all.x0 || b.x0 > all.x1 || b.y1 < all.y0 || b.y0 > all.y1) return false;
    // With the list full, later boxes are recorded only in the enclosing box, so anything that
    // touches it has to count as an overlap. This can cost a needless flush but cannot miss a real
    // overlap.
    if (n >= kGlBlendBoxes) return true;
    for (int i = 0; i < n; i++)
        if (b.x1 >= box[i].x0 && b.x0 <= box[i].x1 && b.y1 >= box[i].y0 && b.y0 <= box[i].y1) return true;
    return false;
}

void GlBlendBoxes::add(const GlBox& b)
{
    if (!b.valid) return;
    all.grow(b.x0, b.y0, b.x1, b.y1);
    if (n < kGlBlendBoxes) box[n++] = b;
}

// Needs at least one vertex. For x from 10.0 to 20.5 the box spans 9 to 21. Vertices wholly
// outside VRAM, say all at x = 1100, give 1099 to 1023, so the box is never grown.
GlBox gl_vertex_box(const float* v, int count, int stride)
{
    float x0 = v[0], x1 = v[0], y0 = v[1], y1 = v[1];
    for (int i = 1; i < count; i++) {
        const float x = v[i * stride], y = v[i * stride + 1];
        x0 = x < x0 ? x : x0, x1 = x > x1 ? x : x1;
        y0 = y < y0 ? y : y0, y1 = y > y1 ? y : y1;
    }
    // samples sit at or just right of integer points: one pixel of slack
    // on each side keeps every covered pixel inside
    GlBox b;
    int bx0 = (int)floorf(x0) - 1, by0 = (int)floorf(y0) - 1, bx1 = (int)floorf(x1) + 1, by1 = (int)floorf(y1) + 1;
    bx0 = bx0 < 0 ? 0 : bx0, by0 = by0 < 0 ? 0 : by0;
    bx1 = bx1 > 1023 ? 1023 : bx1, by1 = by1 > 511 ? 511 : by1;
    if (bx0 <= bx1 && by0 <= by1) b.grow(bx0, by0, bx1, by1);
    return b;
}

namespace {

bool flat_key_differs(int mode, int semi, int mask, int gate, int depth, int b3d)
{
    const GlFlatBatch& b = g_glfb;
    return b.mode != mode || b.semi != semi || b.mask != mask || b.gate != gate || b.depth != depth ||
           b.b3d != b3d;
}

} // namespace

void gl_bind_surface(void)
{
    const GlRenderer& r = g_glr;
    const int s = r.hr_scale;
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.hr_fbo);
    gl.Viewport(0, 0, 1024 * s, 512 * s);
    gl.Enable(GL_SCISSOR_TEST);
    const GlDrawState& d = g_gld;
    const int x1 = d.area_x1 < 0 ? 0 : d.area_x1, y1 = d.area_y1 < 0 ? 0 : d.area_y1;
    const int x2 = d.area_x2 > 1023 ? 1023 : d.area_x2, y2 = d.area_y2 > 511 ? 511 : d.area_y2;
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    // The draw area is inclusive, hence the + 1 above: 0 to 319 at scale 2 is 640 wide. An
    // inverted area becomes size 0, which draws nothing, because GL rejects a negative scissor
    // size.
    gl.Scissor(x1 * s, y1 * s, (w > 0 ? w : 0) * s, (h > 0 ? h : 0) * s);
}

void gl_unbind_all(void)
{
    gl_blend_off();
    gl_stencil_off();
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void flush_flat_batch(int site)
{
    GlFlatBatch& b = g_glfb;
    if (!b.n) return;
    batch_site_note(site, 0);
    g_glbs.flat_flushes++;
    const int n = b.n;
    // Emptied before any drawing, so a nested flush would return at once. The vertices stay in b.v
    // and are read until the end of this function, so nothing may be appended meanwhile.
    b.n = 0;
    const GlBox under = b.drawn.all;
    b.drawn.clear();
    if (!g_glr.raster_ok) return;
    const GlWidePass wide = gl_wide_pass_prepare(GL_WIDE_FLAT, b.v, n, kGlFlatFloats, b.semi >= 0, b.gate, b.depth);
    const GlHiwPass tiles = gl_hiw_pass_prepare(b.v, n, kGlFlatFloats, b.semi >= 0, b.depth);
    // Must precede the draw: blending reads the pixels below from this copy. The box was saved in
    // under because the drawn set is already cleared.
    if (b.semi >= 0) gl_blend_snapshot(under);
    gl_bind_surface();
    gl_blend_off();
    apply_mask_rule(b.mask, g_gld.mask_check);
    // A line one VRAM pixel thick covers hr_scale pixels of the surface.
    if (b.mode == GL_FLAT_LINES) gl.LineWidth((float)g_glr.hr_scale);
    gl.UseProgram(g_glr.p.geo);
    gl.Uniform1i(g_glr.p.geo_uBlend, b.semi);
    depth_apply_ex(b.depth, g_glr.p.geo_uZbias);
    gl.BindVertexArray(g_glr.geo_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, g_glr.geo_vbo);
    gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * kGlFlatFloats * 4, b.v, GL_STREAM_DRAW);
    gl.DrawArrays(b.mode == GL_FLAT_LINES ? GL_LINES : GL_TRIANGLES, 0, n);
    g_glbs.flat_draws++;
    depth_restore_ex(b.depth, n, g_glr.p.geo_uZbias, -1);
    gl_post_marks_flat(n, b.semi, b.b3d, b.mode == GL_FLAT_LINES);
    gl_unbind_all();
    GlHqEntry e{};
    e.kind = GL_WIDE_FLAT;
    e.primitive = b.mode == GL_FLAT_LINES ? GL_LINES : GL_TRIANGLES;
    e.blend = b.semi;
    e.set_mask = b.mask, e.check_mask = g_gld.mask_check;
    e.count = n;
    e.tiles = tiles, e.wide = wide;
    gl_hq_submit(e, b.v);
}

void gl_flush_batches(int site)
{
    flush_flat_batch(site);
    flush_tex_batch(site);
}

void gl_flush_all(int site)
{
    // Flushing a batch can itself submit deferred draws, so the queue is emptied last.
    gl_flush_batches(site);
    hiw_flush_queue();
}

void gl_flat_add_triangle(const float* v, int semi, int mask, int gate, int depth, int b3d)
{
    GlFlatBatch& b = g_glfb;
    if (b.n && flat_key_differs(GL_FLAT_TRIANGLES, semi, mask, gate, depth, b3d)) flush_flat_batch(GL_SITE_FLAT_KEY);
    // At 8187 vertices three more still fit exactly; at 8190 the batch goes out first.
    if (b.n > kGlBatchVertices - 3) flush_flat_batch(GL_SITE_FLAT_FULL);
    // a depth-tested triangle meets only the depth of earlier batches
    if (semi >= 0 || depth == 1) {
        const GlBox box = gl_vertex_box(v, 3, kGlFlatFloats);
        // A flush here also clears the drawn set, so the box added next starts a new one. Opaque
        // triangles with another depth mode skip the test, as submission order within one draw
        // call already settles them.
        if (b.n && b.drawn.overlaps(box)) flush_flat_batch(GL_SITE_FLAT_OVERLAP);
        b.drawn.add(box);
    }
    b.mode = GL_FLAT_TRIANGLES;
    b.semi = semi;
    b.mask = mask;
    b.gate = gate;
    b.depth = depth;
    b.b3d = b3d;
    memcpy(b.v + b.n * kGlFlatFloats, v, 3 * kGlFlatFloats * sizeof(float));
    b.n += 3;
}

// The count selects the mode: 2 vertices are a GL line, otherwise they are triangles, as with the
// six from line_to_quad.
void gl_flat_add_line(const float* v, int count, int semi, int mask)
{
    GlFlatBatch& b = g_glfb;
    const int mode = count == 2 ? GL_FLAT_LINES : GL_FLAT_TRIANGLES;
    // lines carry gate 0 and depth mode 0; their bloom flag is neither
    // compared nor changed
    if (b.n && (b.mode != mode || b.semi != semi || b.mask != mask || b.gate != 0 || b.depth != 0))
        flush_flat_batch(GL_SITE_LINE_KEY);
    if (b.n > kGlBatchVertices - count) flush_flat_batch(GL_SITE_LINE_FULL);
    if (semi >= 0) {
        const GlBox box = gl_vertex_box(v, count, kGlFlatFloats);
        if (b.n && b.drawn.overlaps(box)) flush_flat_batch(GL_SITE_FLAT_OVERLAP);
        b.drawn.add(box);
    }
    // Only an empty batch takes bloom flag 0 from a line. A line quad joining waiting triangles is
    // drawn under their flag.
    if (!b.n) b.b3d = 0;
    b.mode = mode;
    b.semi = semi;
    b.mask = mask;
    b.gate = 0;
    b.depth = 0;
    memcpy(b.v + b.n * kGlFlatFloats, v, (size_t)count * kGlFlatFloats * sizeof(float));
    b.n += count;
}

// The first difference found decides the reason, so the order of the tests shapes the statistics:
// a change of both blend and mask reports 1. A next primitive marked alone breaks even when the
// keys are equal.
int gl_tex_batch_break(const GlTexKey& p, const GlTexKey& n, int check_mask, int twin_batching, int bloom_on)
{
    if (p.bank_tex != n.bank_tex || p.bank_live_clut != n.bank_live_clut || p.hd_tex != n.hd_tex || n.alone) return 0;
    if (p.blend != n.blend) return 1;
    if (p.mask != n.mask) return 2;
    if (check_mask) {
        if (p.filter != n.filter) return 3;
        if (p.gate != n.gate) return 4;
        if (p.twin != n.twin) return 5;
    } else {
        // Without the mask check a differing filter does not break the batch, and a differing
        // texture window does so only when twin_batching is off.
        if (p.gate != n.gate) return 4;
        if (p.twin != n.twin && !twin_batching) return 5;
    }
    if (p.depth != n.depth || (bloom_on && p.b3d != n.b3d)) return 7;
    return -1;
}
