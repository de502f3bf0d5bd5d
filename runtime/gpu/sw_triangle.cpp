// Software back end: the four triangle operations. Each draws its
// triangle on the native, high-resolution and wide targets (vertices mapped
// by scale, sub-pixel hint, wide offset and backdrop stretch) and then
// consumes the one-shot sub-pixel and perspective hints. The rasterisers
// are in sw_tri_fill.cpp and sw_tri_texture.cpp.
#include "gpu/sw_renderer.h"
#include "gpu/sw_tri.h"

namespace sw {

namespace {

// Vertex positions of a triangle on the high-resolution and wide targets.
void map_hr(const int* xs, const int* ys, int* ox, int* oy) {
    const int s = g_sw.scale;
    for (int i = 0; i < 3; ++i) {
        if (g_sw.precise_valid) {
            ox[i] = precise_round((int64_t)s * g_sw.precise_x16[i]);
            oy[i] = precise_round((int64_t)s * g_sw.precise_y16[i]);
        } else {
            ox[i] = s * xs[i];
            oy[i] = s * ys[i];
        }
    }
}

void map_wide(const int* xs, const int* ys, int* ox, int* oy) {
    const int s = g_sw.scale;
    const int d = wide_shift();
    if (g_sw.precise_valid) {
        for (int i = 0; i < 3; ++i) {
            ox[i] = precise_round((int64_t)s * g_sw.precise_x16[i]) + s * d;
            oy[i] = precise_round((int64_t)s * g_sw.precise_y16[i]);
        }
        return;
    }
    const bool stretch = backdrop_stretch_applies();
    for (int i = 0; i < 3; ++i) {
        ox[i] = s * ((stretch ? backdrop_stretch_x(xs[i]) : xs[i]) + d);
        oy[i] = s * ys[i];
    }
}

inline void consume_hints() {
    g_sw.precise_valid = 0;
    g_sw.perspective_valid = 0;
}

// One kind's draw of record g on a target at vertices (x, y). The state
// it reads besides the record (raw texture, perspective hint) stands until
// the triangle's hints are consumed after its last target.
using TriangleDraw = void (*)(const RasterTarget& t, const int* x, const int* y, const GrTriangle* g);

void draw_flat(const RasterTarget& t, const int* x, const int* y, const GrTriangle* g) {
    raster_flat_triangle(t, x, y, (uint16_t)g->c[0]);
}

void draw_gouraud(const RasterTarget& t, const int* x, const int* y, const GrTriangle* g) {
    raster_gouraud_triangle(t, x, y, g->c);
}

void draw_textured(const RasterTarget& t, const int* x, const int* y, const GrTriangle* g) {
    raster_textured_record(t, x, y, g);
}

void draw_shaded_textured(const RasterTarget& t, const int* x, const int* y, const GrTriangle* g) {
    raster_shaded_textured_record(t, x, y, g);
}

// A GP0 packet's: u and v are bytes.
void draw_textured_bytes(const RasterTarget& t, const int* x, const int* y, const GrTriangle* g) {
    raster_textured_bytes_record(t, x, y, g);
}

void draw_shaded_textured_bytes(const RasterTarget& t, const int* x, const int* y, const GrTriangle* g) {
    raster_shaded_textured_bytes_record(t, x, y, g);
}

// The high-resolution and wide targets of one triangle, when either is
// bound. Out of line, so that a draw on the native target alone holds
// nothing across its call.
template <TriangleDraw kDraw>
__attribute__((noinline)) void draw_other_targets(const GrTriangle* g) {
    RasterTarget t;
    int mx[3], my[3];
    if (hr_target(&t)) {
        map_hr(g->x, g->y, mx, my);
        kDraw(t, mx, my, g);
    }
    if (wide_target(&t)) {
        map_wide(g->x, g->y, mx, my);
        kDraw(t, mx, my, g);
    }
}

// The three targets of one triangle, then its hints are spent.
template <TriangleDraw kDraw>
__attribute__((noinline)) void draw_every_target(const GrTriangle* g) {
    kDraw(native_target(), g->x, g->y, g);
    if (g_sw.hr || g_wide_cur) draw_other_targets<kDraw>(g);
    consume_hints();
}

// The same: the native target alone, the common case, holds nothing across
// its draw (its draw binds no other target).
template <TriangleDraw kDraw>
__attribute__((always_inline)) inline void draw_targets(const GrTriangle* g) {
    if (g_sw.hr || g_wide_cur) return draw_every_target<kDraw>(g);
    kDraw(native_target(), g->x, g->y, g);
    consume_hints();
}

template <TriangleDraw kDraw>
__attribute__((noinline)) void draw_filtered(const GrTriangle* g) {
    sw_tri_uv_limits(g->x, g->y, g->u, g->v);
    draw_every_target<kDraw>(g);
}

// A textured kind: nothing for a line (which takes no palette either), the
// filter's texel limits first.
template <TriangleDraw kDraw>
__attribute__((always_inline)) inline void draw_textured_targets(const GrTriangle* g) {
    if (tri_is_line(g->x, g->y)) return consume_hints();
    if (g_sw.texture_filter) return draw_filtered<kDraw>(g);
    draw_targets<kDraw>(g);
}

}  // namespace

// The packets' textured kinds while more than the native target's plain
// form is drawn (packet_others).
void packet_textured_others(const GrTriangle* g) { draw_textured_targets<draw_textured_bytes>(g); }
void packet_shaded_textured_others(const GrTriangle* g) { draw_textured_targets<draw_shaded_textured_bytes>(g); }

}  // namespace sw

using namespace sw;

extern "C" {

void sw_flat_triangle(const GrTriangle* g) { draw_targets<draw_flat>(g); }

void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour) {
    const GrTriangle t = gr_flat_record(x0, y0, x1, y1, x2, y2, colour);
    sw_flat_triangle(&t);
}

void sw_gouraud_triangle(const GrTriangle* g) { draw_targets<draw_gouraud>(g); }

void sw_draw_gouraud_triangle(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1, int x2,
                              int y2, uint32_t c2) {
    const GrTriangle t = gr_gouraud_record(x0, y0, c0, x1, y1, c1, x2, y2, c2);
    sw_gouraud_triangle(&t);
}

void sw_textured_triangle(const GrTriangle* g) {
    draw_textured_targets<draw_textured>(g);
}

void sw_shaded_textured_triangle(const GrTriangle* g) {
    draw_textured_targets<draw_shaded_textured>(g);
}

void sw_packet_flat_triangle(const GrTriangle* g, int semi, int mode) {
    packet_blend(semi, mode);
    draw_targets<draw_flat>(g);
}

void sw_packet_gouraud_triangle(const GrTriangle* g, int semi, int mode) {
    packet_blend(semi, mode);
    draw_targets<draw_gouraud>(g);
}

void sw_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                               int texpage) {
    const GrTriangle t =
        gr_textured_record(x0, y0, u0, v0, 0, x1, y1, u1, v1, 0, x2, y2, u2, v2, 0, clut_x, clut_y, texpage, 0);
    sw_textured_triangle(&t);
}

void sw_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1,
                                      int u1, int v1, uint32_t c1, int x2, int y2, int u2, int v2,
                                      uint32_t c2, int clut_x, int clut_y, int texpage, int raw) {
    const GrTriangle t =
        gr_textured_record(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x, clut_y, texpage, raw);
    sw_shaded_textured_triangle(&t);
}

void sw_tri_uv_limits(const int* xs, const int* ys, const int* us, const int* vs) {
    sw_uv_limits_of(xs, ys, us, vs, !g_sw.perspective_valid, g_sw.uv_lim);
}

void sw_uv_limits_of(const int* xs, const int* ys, const int* us, const int* vs, int affine, int* lim) {
    int u_lo = std::min({us[0], us[1], us[2]}), u_hi = std::max({us[0], us[1], us[2]});
    int v_lo = std::min({vs[0], vs[1], vs[2]}), v_hi = std::max({vs[0], vs[1], vs[2]});
    const int area = (ys[2] - ys[0]) * (xs[1] - xs[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
    if (affine && area != 0) {
        // A coordinate that changes along one screen axis only ends one
        // texel short of its far vertex: no pixel centre reaches it.
        auto narrow = [&](const int* a, int* lo, int* hi) {
            const int gx = a[0] * (ys[1] - ys[2]) + a[1] * (ys[2] - ys[0]) + a[2] * (ys[0] - ys[1]);
            const int gy = a[0] * (xs[2] - xs[1]) + a[1] * (xs[0] - xs[2]) + a[2] * (xs[1] - xs[0]);
            if ((gx != 0) == (gy != 0)) return;
            int g = gx != 0 ? gx : gy;
            if (area < 0) g = -g;
            if (g > 0 && *lo < *hi) --*hi;
            if (g < 0 && *lo < *hi) ++*lo;
        };
        narrow(us, &u_lo, &u_hi);
        narrow(vs, &v_lo, &v_hi);
    }
    uv_fold_axis(&u_lo, &u_hi);
    uv_fold_axis(&v_lo, &v_hi);
    lim[0] = u_lo;
    lim[1] = v_lo;
    lim[2] = u_hi;
    lim[3] = v_hi;
}

}  // extern "C"
