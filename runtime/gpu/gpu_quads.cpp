// Four-vertex polygons: split into (P0, P1, P2) and (P1, P2, P3) as the
// console does (the first vertex of each triangle is the origin of its
// colour and texture gradients), with the rectangle fast paths of flat and
// textured quads.
#include "gpu/gpu_internal.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_steps.h"

namespace gpu {

// Each handler here turns the packet in fifo.gp0_cmd_buf into renderer calls. The vertices are
// decoded, tested against the size limit, moved by the widescreen steps, shifted by the drawing
// offset and tested against the draw area, in that order, so the limit is judged on the packet's
// own coordinates. What survives is drawn as one rectangle where a handler has such a path,
// otherwise as up to two triangles. A non-null plain supplies the decoded vertices and skips the
// widescreen steps. The textured handlers also update the shared texture page.
int32_t sq_cap_armed, sq_cap_count;
ShadedQuadRecord sq_cap_buf[32];

namespace {

// Vertices stay in packet order throughout. drop_a stands for the triangle of vertices 0, 1, 2 and
// drop_b for that of 1, 2, 3; one can be set while the other half is still drawn.
struct Quad {
    int32_t xs[4], ys[4];
    bool drop_a, drop_b;
};

// The four vertices, decoded here or taken from the short path.
void vertices(Quad& q, const int vi[4], const PlainPolygon* plain) {
    // These coordinates come without the drawing offset, like the decoded ones, because place()
    // adds it on both paths.
    if (plain) {
        for (int k = 0; k < 4; ++k) {
            q.xs[k] = plain->xs[k];
            q.ys[k] = plain->ys[k];
        }
        return;
    }
    for (int k = 0; k < 4; ++k) parse_vertex(fifo.gp0_cmd_buf[vi[k]], &q.xs[k], &q.ys[k]);
}

// Tests both triangles; false when both drop.
bool size_limit(Quad& q) {
    // Vertex 1 is implied in the test, so (0, 2) checks vertices 0, 1, 2 and (2, 3) checks 2, 1,
    // 3. That is the second triangle in another order, which does not change its span. An x span
    // of 1023 passes; 1024 is rejected unless the widescreen row keeps it.
    q.drop_a = gpu_triangle_rejected(q.xs, q.ys, 0, 2) != 0;
    q.drop_b = gpu_triangle_rejected(q.xs, q.ys, 2, 3) != 0;
    return !(q.drop_a && q.drop_b);
}

bool decode(Quad& q, const int vi[4], const PlainPolygon* plain) {
    vertices(q, vi, plain);
    return size_limit(q);
}

// HUD shift, offset and draw-area test of the four-vertex box; false when out.
bool place(Quad& q, bool hud_shift = true) {
    // The shift must come before the draw-area test below, which has to see the final positions.
    if (hud_shift) g_gpu_ws->nw_hud_shift_vertices(q.xs, 4);
    for (int k = 0; k < 4; ++k) {
        q.xs[k] += draw_offset_x;
        q.ys[k] += draw_offset_y;
    }
    return !draw_area_out_bbox(q.xs, q.ys, 4);
}

// Expects the order top-left, top-right, bottom-left, bottom-right. Mirrored boxes and boxes of
// zero width or height pass too, so callers must handle direction and empty sizes. The order
// (0,0), (0,8), (8,0), (8,8) fails, since x[0] is 0 and x[2] is 8.
bool is_rect(const int32_t* x, const int32_t* y) {
    return x[0] == x[2] && x[1] == x[3] && y[0] == y[1] && y[2] == y[3];
}

int semi_of() { return (int)((fifo.gp0_cmd_buf[0] >> 25) & 1); }

// The record of the quad's triangle from vertex a (0 or 1): its vertices,
// and its texels or colours where the kind has them.
void corner_vertices(GrTriangle* t, const Quad& q, int a) {
    for (int k = 0; k < 3; ++k) {
        t->x[k] = q.xs[a + k];
        t->y[k] = q.ys[a + k];
    }
}
void corner_texels(GrTriangle* t, const int* u, const int* v, int a) {
    for (int k = 0; k < 3; ++k) {
        t->u[k] = u[a + k];
        t->v[k] = v[a + k];
    }
}
void corner_colours(GrTriangle* t, const uint32_t* c, int a) {
    for (int k = 0; k < 3; ++k) t->c[k] = c[a + k];
}

}  // namespace

void gp0_exec_mono_quad(const PlainPolygon* plain) {
    static const int kV[4] = {1, 2, 3, 4};
    const uint16_t colour = rgb24_to_15(fifo.gp0_cmd_buf[0]);
    Quad q;
    if (!decode(q, kV, plain)) return;
    if (!plain && is_rect(q.xs, q.ys) &&
        ws_draw_divider(q.xs[0], q.ys[0], q.xs[1], q.ys[2], fifo.gp0_cmd_buf[0] & 0xFFFFFF, semi_of(), false))
        return;
    // A zero answer from the row also turns off the backdrop stretch and the HUD shift further
    // down.
    const bool more = plain || ws_place_mono_quad(q.xs, q.ys, fifo.gp0_cmd_buf[0] & 0xFFFFFF, semi_of());
    // A full-display axis-aligned rectangle goes as one rectangle.
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    const int32_t H = info.visible_height ? info.visible_height : 240;
    // Compared before the drawing offset is added: on a 320 by 240 display, corners (0,0) and
    // (320,240) qualify, while a right edge at 319 does not. This path returns before place(), so
    // it adds the offset itself and makes no draw-area test.
    if (is_rect(q.xs, q.ys) && q.xs[0] <= 0 && q.xs[1] >= info.width && q.ys[0] <= 0 && q.ys[2] >= H) {
        int32_t x = q.xs[0], w = q.xs[1] - q.xs[0];
        const int32_t h = q.ys[2] - q.ys[0];
        ws_widen_full_screen(&x, &w, q.ys[2]);
        gr_set_semi_transparency(semi_of(), semi_transparency);
        gr_draw_flat_rect(x + draw_offset_x, q.ys[0] + draw_offset_y, w, h, colour);
        return;
    }
    if (more && !plain) g_gpu_ws->nw_backdrop_stretch_quad(q.xs, q.ys);
    if (!place(q, more && !plain)) return;
    gr_set_semi_transparency(semi_of(), semi_transparency);
    if (semi_of()) {
        // The offset is already in these coordinates, so the rectangle is drawn without adding it
        // again. The far edges are exclusive: x from 10 to 50 gives a width of 40.
        int32_t minx = q.xs[0], maxx = q.xs[0], miny = q.ys[0], maxy = q.ys[0];
        for (int k = 1; k < 4; ++k) {
            minx = q.xs[k] < minx ? q.xs[k] : minx;
            maxx = q.xs[k] > maxx ? q.xs[k] : maxx;
            miny = q.ys[k] < miny ? q.ys[k] : miny;
            maxy = q.ys[k] > maxy ? q.ys[k] : maxy;
        }
        bool axis = true;
        for (int k = 0; k < 4; ++k)
            axis = axis && (q.xs[k] == minx || q.xs[k] == maxx) && (q.ys[k] == miny || q.ys[k] == maxy);
        if (axis && maxx > minx && maxy > miny) {
            gr_draw_flat_rect(minx, miny, maxx - minx, maxy - miny, colour);
            return;
        }
    }
    GrTriangle t;
    // A flat triangle gets its 15-bit colour in c[0] alone, unlike the shaded kinds, which put
    // 24-bit colours in all three entries.
    t.c[0] = colour;
    if (!q.drop_a) {
        prepare_precise_triangle(1, 2, 3, q.xs, q.ys);
        corner_vertices(&t, q, 0);
        gr_flat_triangle(&t);
    }
    if (!q.drop_b) {
        prepare_precise_triangle(2, 3, 4, q.xs + 1, q.ys + 1);
        corner_vertices(&t, q, 1);
        gr_flat_triangle(&t);
    }
}

void gp0_exec_textured_quad(const PlainPolygon* plain) {
    // A non-zero answer ends the handler before apply_texpage, so this handler leaves the current
    // page as it was.
    if (!plain && g_gpu_ws->native_wide_projective_draw()) return;
    static const int kV[4] = {1, 3, 5, 7};
    const uint32_t* b = fifo.gp0_cmd_buf;
    int u[4], v[4];
    for (int k = 0; k < 4; ++k) {
        u[k] = (int)(b[kV[k] + 1] & 0xFF);
        v[k] = (int)((b[kV[k] + 1] >> 8) & 0xFF);
    }
    // The palette half-word sits above the first vertex's texel coordinates. Its low 6 bits count
    // steps of 16 pixels and the next 9 are the line: 0x7812 gives x 18 * 16 = 288 and y 480.
    const int cx = (int)(((b[2] >> 16) & 0x3F) * 16), cy = (int)((b[2] >> 22) & 0x1FF);
    const uint32_t page = b[4] >> 16;
    Quad q;
    vertices(q, kV, plain);
    // Done before the size limit can return, so a polygon that is dropped still changes the page
    // for later primitives. It also sets the blend mode that gr_set_semi_transparency is given
    // below.
    apply_texpage(page);
    if (!size_limit(q)) return;
    if (!plain) ws_place_textured_quad(q.xs, q.ys);
    if (!place(q, !plain)) return;
    gr_set_color_modulation((int)(b[0] & 0xFF), (int)((b[0] >> 8) & 0xFF), (int)((b[0] >> 16) & 0xFF),
                            (int)((b[0] >> 24) & 1));
    gr_set_semi_transparency(semi_of(), semi_transparency);
    const int tp = (int)(page & 0x1FF);
    if (is_rect(q.xs, q.ys) && u[2] == u[0] && u[3] == u[1] && v[1] == v[0] && v[3] == v[2]) {
        const int32_t W = q.xs[1] > q.xs[0] ? q.xs[1] - q.xs[0] : q.xs[0] - q.xs[1];
        const int32_t H = q.ys[2] > q.ys[0] ? q.ys[2] - q.ys[0] : q.ys[0] - q.ys[2];
        const bool x_fwd = q.xs[0] < q.xs[1], y_fwd = q.ys[0] < q.ys[2];
        // Texels are paired with the left and top edges, whichever way the quad runs. With x from
        // 100 down to 68 and u from 0 to 32, W is 32, lu is 32 and ru is 0: a backwards span of
        // -32.
        const int lu = x_fwd ? u[0] : u[1], ru = x_fwd ? u[1] : u[0];
        const int tv = y_fwd ? v[0] : v[2], bv = y_fwd ? v[2] : v[0];
        // Only a whole number of texels per pixel along each axis (none,
        // one, two, ..., forwards or backwards): there the two triangles'
        // texture planes have exact gradients and read what the rectangle
        // reads. Any other box goes as the triangles, whose rounding (and
        // the gradient each takes from its own first vertex) it would not
        // give.
        if (W && H && (ru - lu) % W == 0 && (bv - tv) % H == 0) {
            // W and H are tested first because they divide. With W 32, a texel span of 64 passes
            // and is drawn scaled, while 31 leaves a remainder and goes as triangles. Only a
            // forward span equal to the size on both axes takes the unscaled call, so the mirrored
            // -32 is scaled too.
            const int32_t x = x_fwd ? q.xs[0] : q.xs[1], y = y_fwd ? q.ys[0] : q.ys[2];
            if (ru - lu == W && bv - tv == H)
                gr_draw_textured_rect(x, y, W, H, lu, tv, cx, cy, tp);
            else
                gr_draw_textured_rect_scaled(x, y, W, H, lu, tv, ru, bv, cx, cy, tp);
            return;
        }
    }
    GrTriangle t;
    t.clut_x = cx;
    t.clut_y = cy;
    t.texpage = tp;
    if (!q.drop_a) {
        prepare_precise_triangle(1, 3, 5, q.xs, q.ys);
        prepare_texture_triangle(1, 3, 5);
        corner_vertices(&t, q, 0);
        corner_texels(&t, u, v, 0);
        gr_textured_triangle(&t);
    }
    // The record is reused: palette and page stay from above, and only the per-vertex fields are
    // rewritten.
    if (!q.drop_b) {
        prepare_precise_triangle(3, 5, 7, q.xs + 1, q.ys + 1);
        prepare_texture_triangle(3, 5, 7);
        corner_vertices(&t, q, 1);
        corner_texels(&t, u, v, 1);
        gr_textured_triangle(&t);
    }
}

void gp0_exec_shaded_quad(const PlainPolygon* plain) {
    static const int kV[4] = {1, 3, 5, 7};
    static const int kC[4] = {0, 2, 4, 6};
    const uint32_t* b = fifo.gp0_cmd_buf;
    Quad q;
    if (!decode(q, kV, plain)) return;
    // The row's answer decides whether place() applies the HUD shift; the short path never shifts.
    const bool shift = !plain && ws_place_shaded_quad(q.xs, q.ys);
    if (!place(q, shift)) return;
    // Captures final positions, after placement and offset, of quads that pass the draw-area test,
    // including those with one half dropped. Capture stops at 32 records, the size of the buffer.
    if (sq_cap_armed && sq_cap_count < 32) {
        ShadedQuadRecord& r = sq_cap_buf[sq_cap_count++];
        for (int k = 0; k < 4; ++k) {
            r.x[k] = q.xs[k];
            r.y[k] = q.ys[k];
            r.c[k] = b[kC[k]] & 0xFFFFFF;
        }
    }
    gr_set_semi_transparency(semi_of(), semi_transparency);
    uint32_t c[4];
    // The mask matters for the first colour, whose top byte is the command number.
    for (int k = 0; k < 4; ++k) c[k] = b[kC[k]] & 0xFFFFFF;
    GrTriangle t;
    if (!q.drop_a) {
        prepare_precise_triangle(1, 3, 5, q.xs, q.ys);
        corner_vertices(&t, q, 0);
        corner_colours(&t, c, 0);
        gr_gouraud_triangle(&t);
    }
    if (!q.drop_b) {
        prepare_precise_triangle(3, 5, 7, q.xs + 1, q.ys + 1);
        corner_vertices(&t, q, 1);
        corner_colours(&t, c, 1);
        gr_gouraud_triangle(&t);
    }
}

void gp0_exec_shaded_textured_quad(const PlainPolygon* plain) {
    if (!plain && g_gpu_ws->native_wide_projective_draw()) return;
    static const int kV[4] = {1, 4, 7, 10};
    static const int kC[4] = {0, 3, 6, 9};
    const uint32_t* b = fifo.gp0_cmd_buf;
    int u[4], v[4];
    uint32_t c[4];
    for (int k = 0; k < 4; ++k) {
        u[k] = (int)(b[kV[k] + 1] & 0xFF);
        v[k] = (int)((b[kV[k] + 1] >> 8) & 0xFF);
        c[k] = b[kC[k]] & 0xFFFFFF;
    }
    const int cx = (int)(((b[2] >> 16) & 0x3F) * 16), cy = (int)((b[2] >> 22) & 0x1FF);
    // Vertices are three words apart here (colour, position, texels), so the page is in the upper
    // half of word 5, the second vertex's texel word.
    const uint32_t page = b[5] >> 16;
    Quad q;
    vertices(q, kV, plain);
    apply_texpage(page);
    if (!size_limit(q)) return;
    if (!plain) ws_place_shaded_textured_quad(q.xs, q.ys);
    if (!place(q, !plain)) return;
    gr_set_semi_transparency(semi_of(), semi_transparency);
    const int tp = (int)(page & 0x1FF), raw = (int)((b[0] >> 24) & 1);
    GrTriangle t;
    t.clut_x = cx;
    t.clut_y = cy;
    t.texpage = tp;
    // The raw bit travels in the record, and the colours are per vertex, so this handler sets no
    // colour modulation as the flat textured quad does.
    t.raw = raw;
    if (!q.drop_a) {
        prepare_precise_triangle(1, 4, 7, q.xs, q.ys);
        prepare_texture_triangle(1, 4, 7);
        corner_vertices(&t, q, 0);
        corner_texels(&t, u, v, 0);
        corner_colours(&t, c, 0);
        gr_shaded_textured_triangle(&t);
    }
    if (!q.drop_b) {
        prepare_precise_triangle(4, 7, 10, q.xs + 1, q.ys + 1);
        prepare_texture_triangle(4, 7, 10);
        corner_vertices(&t, q, 1);
        corner_texels(&t, u, v, 1);
        corner_colours(&t, c, 1);
        gr_shaded_textured_triangle(&t);
    }
}

}  // namespace gpu
