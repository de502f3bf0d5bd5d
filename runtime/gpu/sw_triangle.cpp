// Software back end: flat, Gouraud, textured and shaded-textured triangles.
// One vertex order, one edge arithmetic (32.32 fixed-point edges, stepped
// row by row) and one fill rule (top-left: bottom row and right end never
// drawn) for all four. Colours and texture coordinates follow the console:
// each is a plane over the triangle with 20.12 fixed-point gradients taken
// once per triangle from the first vertex, rounded at every pixel and
// stepped by one addition per pixel. Each draw covers the native,
// high-resolution and wide targets and then consumes the one-shot
// sub-pixel and perspective hints.
#include <algorithm>

#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "gpu/sw_span.h"

namespace sw {

namespace {

constexpr int64_t kOne = 4294967296LL;  // 1.0 in 32.32
// Coordinates and attributes up to these magnitudes take the exact fast
// arithmetic below; beyond them (never from GP0) the same rules run in
// wrapping 64-bit arithmetic, defined but not meaningful.
constexpr int64_t kSaneCoord = 1 << 24;
constexpr int64_t kSaneAttr = 1 << 16;

// Products and sums that wrap like 64-bit two's complement (unsigned
// arithmetic, so absurd coordinates stay defined).
inline int64_t wrap_mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }
inline int64_t wrap_add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
inline int64_t wrap_sub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }

// n / d truncated toward zero, from a floating-point estimate corrected
// with the exact remainder (d > 0, |n| well inside 2^62).
inline int64_t div_trunc_est(int64_t n, int64_t d, double estimate) {
    int64_t q = (int64_t)estimate;
    int64_t r = n - q * d;
    if (n >= 0) {
        while (r < 0) --q, r += d;
        while (r >= d) ++q, r -= d;
    } else {
        while (r > 0) ++q, r -= d;
        while (r <= -d) --q, r += d;
    }
    return q;
}

// 32.32 slope of an edge with ye > ys, rounded away from zero.
inline int64_t edge_slope(int xs, int ys, int xe, int ye, bool sane) {
    const int64_t dx = (int64_t)xe - xs;
    const int64_t dy = (int64_t)ye - ys;
    if (!sane) {
        const int64_t bias = dx > 0 ? dy - 1 : (dx < 0 ? -(dy - 1) : 0);
        return wrap_add(wrap_mul(dx, kOne), bias) / dy;
    }
    const int64_t n = (dx < 0 ? -dx : dx) * kOne + (dy - 1);
    const int64_t q = div_trunc_est(n, dy, (double)n / (double)dy);
    return dx < 0 ? -q : q;
}

// Edge accumulator at row y: xs + slope (y - ys) minus 2^-21, in 32.32;
// its upper half is the first column at or right of the edge.
inline int64_t edge_start(int xs, int ys, int64_t slope, int y) {
    return wrap_add(wrap_add(wrap_mul(xs, kOne), 0xFFFFF800LL), wrap_mul(slope, (int64_t)y - ys));
}

inline int edge_column(int64_t acc) { return (int32_t)(acc >> 32); }

// Sorts three vertex indices by y; equal y values keep their order.
inline void sort_by_y(const int* ys, int o[3]) {
    o[0] = 0;
    o[1] = 1;
    o[2] = 2;
    if (ys[o[1]] < ys[o[0]]) std::swap(o[0], o[1]);
    if (ys[o[2]] < ys[o[1]]) std::swap(o[1], o[2]);
    if (ys[o[1]] < ys[o[0]]) std::swap(o[0], o[1]);
}

inline bool sane_coords(const int* xs, const int* ys) {
    for (int i = 0; i < 3; ++i)
        if (xs[i] < -kSaneCoord || xs[i] > kSaneCoord || ys[i] < -kSaneCoord || ys[i] > kSaneCoord)
            return false;
    return true;
}

// Walks the rows of a triangle on one target and calls span(y, x0, x1) for
// every row with drawn columns x0..x1 (inclusive, clipped).
template <class Span>
void walk(const RasterTarget& t, const int* xs, const int* ys, bool sane, Span&& span) {
    int o[3];
    sort_by_y(ys, o);
    const int xT = xs[o[0]], yT = ys[o[0]];
    const int xM = xs[o[1]], yM = ys[o[1]];
    const int xB = xs[o[2]], yB = ys[o[2]];
    if (yT == yB) return;
    const int first = std::max(yT, clip_top(t));
    const int last = std::min(yB - 1, clip_bottom(t));
    if (first > last) return;
    const int cl = clip_left(t), cr = clip_right(t);
    const int64_t s_long = edge_slope(xT, yT, xB, yB, sane);
    int64_t a_long = edge_start(xT, yT, s_long, first);
    auto rows = [&](int y0, int y1, int64_t a_short, int64_t s_short) {
        for (int y = y0; y <= y1; ++y) {
            const int a = edge_column(a_long), b = edge_column(a_short);
            a_long = wrap_add(a_long, s_long);
            a_short = wrap_add(a_short, s_short);
            const int x0 = std::max(std::min(a, b), cl);
            const int x1 = std::min(std::max(a, b) - 1, cr);
            if (x0 <= x1) span(y, x0, x1);
        }
    };
    const int upper_last = std::min(yM - 1, last);
    if (first <= upper_last) {
        const int64_t s = edge_slope(xT, yT, xM, yM, sane);
        rows(first, upper_last, edge_start(xT, yT, s, first), s);
    }
    const int lower_first = std::max(yM, first);
    if (lower_first <= last) {
        const int64_t s = edge_slope(xM, yM, xB, yB, sane);
        rows(lower_first, last, edge_start(xM, yM, s, lower_first), s);
    }
}

// One attribute as a plane over the triangle, in 20.12 fixed point with the
// rounding half already added: the value at pixel (x, y) is
// base + dx (x - x0) + dy (y - y0), taken modulo 2^32. For every pixel the
// triangle covers the true value fits in 32 bits, so wrapping is exact.
struct Plane {
    uint32_t base, dx, dy;
    int x0, y0;

    uint32_t at(int x, int y) const {
        return base + dx * ((uint32_t)x - (uint32_t)x0) + dy * ((uint32_t)y - (uint32_t)y0);
    }
};

// The gradients of one triangle, in vertex order (vertex 0 is the origin).
struct Solver {
    int x0, y0;
    int64_t ex1, ey1, ex2, ey2, area;
    bool sane;
    double inv_area;

    Solver(const int* xs, const int* ys, bool sane_xy)
        : x0(xs[0]),
          y0(ys[0]),
          ex1(wrap_sub(xs[1], xs[0])),
          ey1(wrap_sub(ys[1], ys[0])),
          ex2(wrap_sub(xs[2], xs[0])),
          ey2(wrap_sub(ys[2], ys[0])),
          area(wrap_sub(wrap_mul(ex1, ey2), wrap_mul(ex2, ey1))),
          sane(sane_xy),
          inv_area(area ? 1.0 / (double)area : 0.0) {}

    // 4096 num / area, truncated toward zero; 0 for a degenerate triangle.
    int64_t gradient(int64_t num) const {
        if (area == 0) return 0;
        if (sane) {
            const int64_t n = num * 4096;
            const double est = (double)n * inv_area;
            return area > 0 ? div_trunc_est(n, area, est) : div_trunc_est(-n, -area, est);
        }
        const int64_t n = wrap_mul(num, 4096);
        if (area == -1) return wrap_sub(0, n);
        return n / area;
    }

    // Attribute values a0, a1, a2 at the vertices; sane_attr when all lie
    // within kSaneAttr.
    Plane plane(int a0, int a1, int a2, bool sane_attr) const {
        const bool exact = sane && sane_attr;
        const int64_t d1 = (int64_t)a1 - a0, d2 = (int64_t)a2 - a0;
        Plane p;
        if (exact) {
            p.dx = (uint32_t)gradient(d1 * ey2 - d2 * ey1);
            p.dy = (uint32_t)gradient(d2 * ex1 - d1 * ex2);
        } else {
            const Solver wide = with_sane(false);
            p.dx = (uint32_t)wide.gradient(wrap_sub(wrap_mul(d1, ey2), wrap_mul(d2, ey1)));
            p.dy = (uint32_t)wide.gradient(wrap_sub(wrap_mul(d2, ex1), wrap_mul(d1, ex2)));
        }
        p.base = (uint32_t)a0 * 4096u + 2048u;
        p.x0 = x0;
        p.y0 = y0;
        return p;
    }

    Solver with_sane(bool s) const {
        Solver c = *this;
        c.sane = s;
        return c;
    }
};

inline bool sane_attr(int a0, int a1, int a2) {
    return a0 >= -kSaneAttr && a0 <= kSaneAttr && a1 >= -kSaneAttr && a1 <= kSaneAttr &&
           a2 >= -kSaneAttr && a2 <= kSaneAttr;
}

// A colour channel of 8 bits reduced to the 5 the VRAM holds.
inline uint16_t channel5(uint32_t v) {
    const int32_t c = (int32_t)v >> 15;  // (v >> 12) clamped to 0..255, then >> 3
    return (uint16_t)(c < 0 ? 0 : (c > 31 ? 31 : c));
}

inline int texcoord(uint32_t v) { return (int)((v >> 12) & 0xFF); }

inline uint16_t* row_ptr(const RasterTarget& t, int y) { return t.pixels + (size_t)y * t.stride; }

}  // namespace

void raster_flat_triangle(const RasterTarget& t, int x0, int y0, int x1, int y1, int x2, int y2,
                          uint16_t colour) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const PixelState ps(t);
    const bool sane = sane_coords(xs, ys);
    if (ps.plain()) {
        const uint16_t word = (uint16_t)(colour | ps.set);
        walk(t, xs, ys, sane, [&](int y, int a, int b) {
            std::fill(row_ptr(t, y) + a, row_ptr(t, y) + b + 1, word);
            mark_row(ps, y);
        });
        return;
    }
    const SpanStore store = span_store(ps, false);
    uint16_t colours[kChunk];
    std::fill(colours, colours + kChunk, colour);
    walk(t, xs, ys, sane, [&](int y, int a, int b) {
        uint16_t* line = row_ptr(t, y);
        bool any = false;
        for (int x = a; x <= b; x += kChunk)
            any |= store(line + x, colours, nullptr, std::min(kChunk, b - x + 1), ps.set);
        if (any) mark_row(ps, y);
    });
}

void raster_gouraud_triangle(const RasterTarget& t, int x0, int y0, uint32_t c0, int x1, int y1,
                             uint32_t c1, int x2, int y2, uint32_t c2) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const bool sane = sane_coords(xs, ys);
    const Solver solver(xs, ys, sane);
    Plane pl[3];
    for (int c = 0; c < 3; ++c) {
        const int sh = 8 * c;
        pl[c] = solver.plane((int)((c0 >> sh) & 0xFF), (int)((c1 >> sh) & 0xFF), (int)((c2 >> sh) & 0xFF),
                             true);
    }
    const PixelState ps(t);
    const SpanStore store = span_store(ps, false);
    const bool plain = ps.plain();
    const uint16_t set = ps.set;
    uint16_t colours[kChunk];
    walk(t, xs, ys, sane, [&](int y, int a, int b) {
        uint32_t r = pl[0].at(a, y), g = pl[1].at(a, y), bl = pl[2].at(a, y);
        const uint32_t dr = pl[0].dx, dg = pl[1].dx, db = pl[2].dx;
        uint16_t* line = row_ptr(t, y);
        if (plain) {
            uint16_t* dst = line + a;
            const int n = b - a + 1;
            for (int k = 0; k < n; ++k) {
                dst[k] = (uint16_t)(channel5(r) | (channel5(g) << 5) | (channel5(bl) << 10) | set);
                r += dr;
                g += dg;
                bl += db;
            }
            mark_row(ps, y);
            return;
        }
        bool any = false;
        for (int x = a; x <= b; x += kChunk) {
            const int n = std::min(kChunk, b - x + 1);
            for (int k = 0; k < n; ++k) {
                colours[k] = (uint16_t)(channel5(r) | (channel5(g) << 5) | (channel5(bl) << 10));
                r += dr;
                g += dg;
                bl += db;
            }
            any |= store(line + x, colours, nullptr, n, set);
        }
        if (any) mark_row(ps, y);
    });
}

namespace {

// A textured triangle's attributes on one target: texture coordinates and,
// for the shaded kind, the three colour channels.
struct TexPlanes {
    Plane u, v, r, g, b;
};

// The fast form: affine, unfiltered. Per chunk of a span, the texel
// addresses and factors of every pixel, then the fetches, colours and the
// store.
template <bool kShaded, int kDepth>
void textured_spans(const RasterTarget& t, const int* xs, const int* ys, bool sane, const TexPlanes& pl,
                    const TexSource& src, bool raw) {
    const PixelState ps(t);
    const SpanStore store = span_store(ps, true);
    const int mr = g_mod_r, mg = g_mod_g, mb = g_mod_b;
    // Factors of 16 leave texels as they are.
    const bool as_is = raw || (!kShaded && mr == 16 && mg == 16 && mb == 16);
    // When no store can reach the page or CLUT, a chunk reads all its
    // texels before it stores; otherwise pixel by pixel.
    const int bx0 = std::min({xs[0], xs[1], xs[2]}), bx1 = std::max({xs[0], xs[1], xs[2]});
    const int by0 = std::min({ys[0], ys[1], ys[2]}), by1 = std::max({ys[0], ys[1], ys[2]});
    const bool apart = src.disjoint_box(t, by0, by1, bx0, bx1);
    int at[kChunk], shift[kChunk];
    uint16_t fr[kChunk], fg[kChunk], fb[kChunk];
    TexelChunk tc;
    walk(t, xs, ys, sane, [&](int y, int a, int b) {
        uint32_t u = pl.u.at(a, y), v = pl.v.at(a, y);
        uint32_t r = 0, g = 0, bl = 0;
        if constexpr (kShaded) {
            r = pl.r.at(a, y);
            g = pl.g.at(a, y);
            bl = pl.b.at(a, y);
        }
        uint16_t* line = row_ptr(t, y);
        bool any = false;
        for (int x = a; x <= b; x += kChunk) {
            const int n = std::min(kChunk, b - x + 1);
            for (int k = 0; k < n; ++k) {
                at[k] = src.where<kDepth>(texcoord(u), texcoord(v), &shift[k]);
                u += pl.u.dx;
                v += pl.v.dx;
                if constexpr (kShaded) {
                    fr[k] = channel5(r);
                    fg[k] = channel5(g);
                    fb[k] = channel5(bl);
                    r += pl.r.dx;
                    g += pl.g.dx;
                    bl += pl.b.dx;
                }
            }
            if (apart) {
                for (int k = 0; k < n; ++k) tc.texel[k] = src.read<kDepth>(at[k], shift[k]);
                tc.colours<kShaded>(n, as_is, fr, fg, fb, mr, mg, mb);
                any |= store(line + x, tc.colour, tc.texel, n, ps.set);
                continue;
            }
            for (int k = 0; k < n; ++k) {
                const uint16_t texel = src.read<kDepth>(at[k], shift[k]);
                if (texel == 0) continue;
                uint16_t colour;
                if (as_is)
                    colour = texel & 0x7FFF;
                else if constexpr (kShaded)
                    colour = modulate(texel, fr[k], fg[k], fb[k]);
                else
                    colour = modulate(texel, mr, mg, mb);
                any |= ps.put_textured(line + x + k, colour, texel);
            }
        }
        if (any) mark_row(ps, y);
    });
}

// Perspective or filtering: pixel by pixel, each attribute evaluated at the
// pixel on its own. Perspective-correct coordinates are float planes of
// q, u q and v q; equal weights change nothing and keep the affine values.
void textured_pixels(const RasterTarget& t, const int* xs, const int* ys, bool sane, const TexPlanes& pl,
                     bool shaded, int clut_x, int clut_y, int texpage, bool raw, bool persp,
                     const float* q, const int* us, const int* vs) {
    const PixelState ps(t);
    const bool filter = g_texture_filter != 0;
    const float a = bilinear_offset(t.scale);
    const int mr = g_mod_r, mg = g_mod_g, mb = g_mod_b;
    if (persp && q[0] == q[1] && q[1] == q[2]) persp = false;
    // Float planes for perspective: value at (x, y) = f0 + fx (x - x0) + fy (y - y0).
    struct FPlane {
        float f0, fx, fy;
    } fq{}, fu{}, fv{};
    if (persp) {
        const double ex1 = (double)xs[1] - xs[0], ey1 = (double)ys[1] - ys[0];
        const double ex2 = (double)xs[2] - xs[0], ey2 = (double)ys[2] - ys[0];
        const double area = ex1 * ey2 - ex2 * ey1;
        auto fplane = [&](double a0, double a1, double a2) {
            const double d1 = a1 - a0, d2 = a2 - a0;
            return FPlane{(float)a0, (float)((d1 * ey2 - d2 * ey1) / area),
                          (float)((d2 * ex1 - d1 * ex2) / area)};
        };
        fq = fplane(q[0], q[1], q[2]);
        fu = fplane((double)us[0] * q[0], (double)us[1] * q[1], (double)us[2] * q[2]);
        fv = fplane((double)vs[0] * q[0], (double)vs[1] * q[1], (double)vs[2] * q[2]);
    }
    walk(t, xs, ys, sane, [&](int y, int x0, int x1) {
        uint16_t* line = row_ptr(t, y);
        const float dy = (float)(y - ys[0]);
        bool any = false;
        for (int x = x0; x <= x1; ++x) {
            const uint32_t ufix = pl.u.at(x, y), vfix = pl.v.at(x, y);
            // Continuous coordinates: the plane without its rounding half.
            float u = (float)(int32_t)(ufix - 2048u) * (1.0f / 4096.0f);
            float v = (float)(int32_t)(vfix - 2048u) * (1.0f / 4096.0f);
            bool affine = true;
            if (persp) {
                const float dx = (float)(x - xs[0]);
                const float qq = fq.f0 + fq.fx * dx + fq.fy * dy;
                if (qq > 1e-12f) {
                    u = (fu.f0 + fu.fx * dx + fu.fy * dy) / qq;
                    v = (fv.f0 + fv.fx * dx + fv.fy * dy) / qq;
                    affine = false;
                }
            }
            uint16_t texel;
            if (filter)
                texel = texel_fetch_bilinear(u + a, v + a, texpage, clut_x, clut_y);
            else if (affine)
                texel = texel_fetch(texcoord(ufix), texcoord(vfix), texpage, clut_x, clut_y);
            else
                texel = texel_fetch(ftoi(floorf(u + 0.5f)) & 0xFF, ftoi(floorf(v + 0.5f)) & 0xFF, texpage,
                                    clut_x, clut_y);
            if (texel == 0) continue;
            uint16_t colour;
            if (raw)
                colour = texel & 0x7FFF;
            else if (shaded)
                colour = modulate(texel, channel5(pl.r.at(x, y)), channel5(pl.g.at(x, y)),
                                  channel5(pl.b.at(x, y)));
            else
                colour = modulate(texel, mr, mg, mb);
            any |= ps.put_textured(line + x, colour, texel);
        }
        if (any) mark_row(ps, y);
    });
}

void raster_textured(const RasterTarget& t, const int* xs, const int* ys, const int* us, const int* vs,
                     const uint32_t* cs, bool shaded, int clut_x, int clut_y, int texpage, bool raw,
                     bool persp, const float* q) {
    const bool sane = sane_coords(xs, ys);
    const Solver solver(xs, ys, sane);
    TexPlanes pl;
    pl.u = solver.plane(us[0], us[1], us[2], sane_attr(us[0], us[1], us[2]));
    pl.v = solver.plane(vs[0], vs[1], vs[2], sane_attr(vs[0], vs[1], vs[2]));
    const bool colours = shaded && !raw;
    if (colours) {
        pl.r = solver.plane((int)(cs[0] & 0xFF), (int)(cs[1] & 0xFF), (int)(cs[2] & 0xFF), true);
        pl.g = solver.plane((int)((cs[0] >> 8) & 0xFF), (int)((cs[1] >> 8) & 0xFF), (int)((cs[2] >> 8) & 0xFF),
                            true);
        pl.b = solver.plane((int)((cs[0] >> 16) & 0xFF), (int)((cs[1] >> 16) & 0xFF),
                            (int)((cs[2] >> 16) & 0xFF), true);
    }
    if (persp || g_texture_filter) {
        textured_pixels(t, xs, ys, sane, pl, colours, clut_x, clut_y, texpage, raw, persp, q, us, vs);
        return;
    }
    const TexSource src(texpage, clut_x, clut_y);
    with_depth(src, [&]<int kDepth>() {
        if (colours)
            textured_spans<true, kDepth>(t, xs, ys, sane, pl, src, raw);
        else
            textured_spans<false, kDepth>(t, xs, ys, sane, pl, src, raw);
    });
}

}  // namespace

void raster_textured_triangle(const RasterTarget& t, int x0, int y0, int u0, int v0, int x1,
                              int y1, int u1, int v1, int x2, int y2, int u2, int v2, int clut_x,
                              int clut_y, int texpage, bool persp, float q0, float q1, float q2) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    const float q[3] = {q0, q1, q2};
    raster_textured(t, xs, ys, us, vs, nullptr, false, clut_x, clut_y, texpage, g_raw_texture != 0, persp,
                    q);
}

void raster_shaded_textured_triangle(const RasterTarget& t, int x0, int y0, int u0, int v0,
                                     uint32_t c0, int x1, int y1, int u1, int v1, uint32_t c1,
                                     int x2, int y2, int u2, int v2, uint32_t c2, int clut_x,
                                     int clut_y, int texpage, int raw, bool persp, float q0,
                                     float q1, float q2) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    const uint32_t cs[3] = {c0, c1, c2};
    const float q[3] = {q0, q1, q2};
    raster_textured(t, xs, ys, us, vs, cs, true, clut_x, clut_y, texpage, raw != 0, persp, q);
}

namespace {

// Vertex positions of a triangle on the high-resolution and wide targets.
void map_hr(const int* xs, const int* ys, int* ox, int* oy) {
    const int s = g_scale;
    for (int i = 0; i < 3; ++i) {
        if (g_precise_valid) {
            ox[i] = precise_round((int64_t)s * g_precise_x16[i]);
            oy[i] = precise_round((int64_t)s * g_precise_y16[i]);
        } else {
            ox[i] = s * xs[i];
            oy[i] = s * ys[i];
        }
    }
}

void map_wide(const int* xs, const int* ys, int* ox, int* oy) {
    const int s = g_scale;
    const int d = wide_shift();
    if (g_precise_valid) {
        for (int i = 0; i < 3; ++i) {
            ox[i] = precise_round((int64_t)s * g_precise_x16[i]) + s * d;
            oy[i] = precise_round((int64_t)s * g_precise_y16[i]);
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
    g_precise_valid = 0;
    g_perspective_valid = 0;
}

inline bool collinear(int x0, int y0, int x1, int y1, int x2, int y2) {
    return (int64_t)(x1 - x0) * (y2 - y0) == (int64_t)(x2 - x0) * (y1 - y0);
}

// The three targets of one triangle: draw(target, xs, ys).
template <class Draw>
void for_each_target(const int* xs, const int* ys, Draw&& draw) {
    draw(native_target(), xs, ys);
    RasterTarget t;
    int mx[3], my[3];
    if (hr_target(&t)) {
        map_hr(xs, ys, mx, my);
        draw(t, mx, my);
    }
    if (wide_target(&t)) {
        map_wide(xs, ys, mx, my);
        draw(t, mx, my);
    }
}

}  // namespace

}  // namespace sw

using namespace sw;

extern "C" {

void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    for_each_target(xs, ys, [&](const RasterTarget& t, const int* x, const int* y) {
        raster_flat_triangle(t, x[0], y[0], x[1], y[1], x[2], y[2], colour);
    });
    consume_hints();
}

void sw_draw_gouraud_triangle(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1, int x2,
                              int y2, uint32_t c2) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    for_each_target(xs, ys, [&](const RasterTarget& t, const int* x, const int* y) {
        raster_gouraud_triangle(t, x[0], y[0], c0, x[1], y[1], c1, x[2], y[2], c2);
    });
    consume_hints();
}

void sw_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                               int texpage) {
    if (!collinear(x0, y0, x1, y1, x2, y2)) {
        const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
        if (g_texture_filter) {
            const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
            sw_tri_uv_limits(xs, ys, us, vs);
        }
        const bool persp = g_perspective_valid != 0;
        const float* q = g_perspective_q;
        for_each_target(xs, ys, [&](const RasterTarget& t, const int* x, const int* y) {
            raster_textured_triangle(t, x[0], y[0], u0, v0, x[1], y[1], u1, v1, x[2], y[2], u2, v2,
                                     clut_x, clut_y, texpage, persp, q[0], q[1], q[2]);
        });
    }
    consume_hints();
}

void sw_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1,
                                      int u1, int v1, uint32_t c1, int x2, int y2, int u2, int v2,
                                      uint32_t c2, int clut_x, int clut_y, int texpage, int raw) {
    if (!collinear(x0, y0, x1, y1, x2, y2)) {
        const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
        if (g_texture_filter) {
            const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
            sw_tri_uv_limits(xs, ys, us, vs);
        }
        const bool persp = g_perspective_valid != 0;
        const float* q = g_perspective_q;
        for_each_target(xs, ys, [&](const RasterTarget& t, const int* x, const int* y) {
            raster_shaded_textured_triangle(t, x[0], y[0], u0, v0, c0, x[1], y[1], u1, v1, c1,
                                            x[2], y[2], u2, v2, c2, clut_x, clut_y, texpage, raw,
                                            persp, q[0], q[1], q[2]);
        });
    }
    consume_hints();
}

void sw_tri_uv_limits(const int* xs, const int* ys, const int* us, const int* vs) {
    int u_lo = std::min({us[0], us[1], us[2]}), u_hi = std::max({us[0], us[1], us[2]});
    int v_lo = std::min({vs[0], vs[1], vs[2]}), v_hi = std::max({vs[0], vs[1], vs[2]});
    const int area = (ys[2] - ys[0]) * (xs[1] - xs[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
    if (!g_perspective_valid && area != 0) {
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
    g_uv_lim[0] = u_lo;
    g_uv_lim[1] = v_lo;
    g_uv_lim[2] = u_hi;
    g_uv_lim[3] = v_hi;
}

}  // extern "C"
