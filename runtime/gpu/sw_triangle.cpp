// Software back end: flat, Gouraud, textured and shaded-textured triangles.
// One vertex order, one edge arithmetic (32.32 fixed-point edges) and one
// fill rule (top-left: bottom row and right end never drawn) for all four;
// attributes are interpolated in 32-bit floats along the edges and across
// each span. Each draw covers the native, high-resolution and wide targets
// and then consumes the one-shot sub-pixel and perspective hints.
#include <algorithm>

#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"

namespace sw {

namespace {

constexpr int64_t kOne = 4294967296LL;  // 1.0 in 32.32

// Products and sums of the edge arithmetic wrap like 64-bit two's
// complement (unsigned arithmetic, so absurd coordinates stay defined).
inline int64_t wrap_mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }
inline int64_t wrap_add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }

// 32.32 slope of an edge with ye > ys, rounded away from zero.
inline int64_t edge_slope(int xs, int ys, int xe, int ye) {
    const int64_t dx = (int64_t)xe - xs;
    const int64_t dy = (int64_t)ye - ys;
    const int64_t bias = dx > 0 ? dy - 1 : (dx < 0 ? -(dy - 1) : 0);
    return wrap_add(wrap_mul(dx, kOne), bias) / dy;
}

// Column where an edge crosses row y: the smallest integer above the
// fixed-point position minus 2^-21.
inline int edge_x(int xs, int ys, int64_t slope, int y) {
    const int64_t v = wrap_add(wrap_add(wrap_mul(xs, kOne), 0xFFFFF800LL),
                               wrap_mul(slope, (int64_t)y - ys));
    return (int32_t)(v >> 32);
}

inline int clamp31(int v) { return v < 0 ? 0 : (v > 31 ? 31 : v); }

// Sorts three vertex indices by y; equal y values keep their order.
inline void sort_by_y(const int* ys, int o[3]) {
    o[0] = 0;
    o[1] = 1;
    o[2] = 2;
    if (ys[o[1]] < ys[o[0]]) std::swap(o[0], o[1]);
    if (ys[o[2]] < ys[o[1]]) std::swap(o[1], o[2]);
    if (ys[o[1]] < ys[o[0]]) std::swap(o[0], o[1]);
}

// Per row: the long edge (top to bottom) and the short edge (top to middle,
// then middle to bottom) with their parameters along the edge.
struct Row {
    int y;
    int x_long, x_short;
    bool lower;  // short edge is middle -> bottom
};

struct Walk {
    int top, mid, bot;
    int yT, yM, yB;
    int y_first, y_last;
    int64_t s_long, s_upper, s_lower;
    const int* xs;

    // False when no row is drawn.
    bool setup(const RasterTarget& t, const int* x, const int* y) {
        int o[3];
        sort_by_y(y, o);
        top = o[0];
        mid = o[1];
        bot = o[2];
        xs = x;
        yT = y[top];
        yM = y[mid];
        yB = y[bot];
        if (yT == yB) return false;
        y_first = std::max(yT, clip_top(t));
        y_last = std::min(yB - 1, clip_bottom(t));
        if (y_first > y_last) return false;
        s_long = edge_slope(x[top], yT, x[bot], yB);
        s_upper = yM > yT ? edge_slope(x[top], yT, x[mid], yM) : 0;
        s_lower = yB > yM ? edge_slope(x[mid], yM, x[bot], yB) : 0;
        return true;
    }

    Row row(int y) const {
        Row r;
        r.y = y;
        r.lower = y >= yM;
        r.x_long = edge_x(xs[top], yT, s_long, y);
        r.x_short = r.lower ? edge_x(xs[mid], yM, s_lower, y) : edge_x(xs[top], yT, s_upper, y);
        return r;
    }

    float t_long(int y) const { return (float)(y - yT) / (float)(yB - yT); }
    float t_short(int y) const {
        return y < yM ? (float)(y - yT) / (float)(yM - yT) : (float)(y - yM) / (float)(yB - yM);
    }
    // Vertex indices of the short edge's ends on this row.
    int short_from(const Row& r) const { return r.lower ? mid : top; }
    int short_to(const Row& r) const { return r.lower ? bot : mid; }
};

// Columns drawn between the edges: xl .. xr - 1, clipped.
struct Span {
    int xl, xr;     // unclipped ends (left inclusive, right exclusive)
    int x0, x1;     // drawn columns, inclusive; x0 > x1 when none
    bool long_left;
};

inline Span span_of(const RasterTarget& t, const Row& r) {
    Span s;
    s.long_left = r.x_long <= r.x_short;
    s.xl = s.long_left ? r.x_long : r.x_short;
    s.xr = s.long_left ? r.x_short : r.x_long;
    s.x0 = std::max(s.xl, clip_left(t));
    s.x1 = std::min(s.xr - 1, clip_right(t));
    return s;
}

}  // namespace

void raster_flat_triangle(const RasterTarget& t, int x0, int y0, int x1, int y1, int x2, int y2,
                          uint16_t colour) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    Walk w;
    if (!w.setup(t, xs, ys)) return;
    const PixelState ps(t);
    const bool plain = !ps.check && !ps.semi;
    const uint16_t word = (uint16_t)(colour | ps.set);
    for (int y = w.y_first; y <= w.y_last; ++y) {
        const Span s = span_of(t, w.row(y));
        if (s.x0 > s.x1) continue;
        uint16_t* line = t.pixels + (size_t)y * t.stride;
        bool any = false;
        if (plain) {
            std::fill(line + s.x0, line + s.x1 + 1, word);
            any = true;
        } else {
            for (int x = s.x0; x <= s.x1; ++x) any |= ps.put(line + x, colour);
        }
        if (any) mark_row(ps, y);
    }
}

namespace {

// One Gouraud span: channel values of each pixel, then the stores.
template <bool kPlain>
bool gouraud_span(const PixelState& ps, uint16_t* line, const Span& s, const int* L, const int* R) {
    const float dr = (float)(R[0] - L[0]), dg = (float)(R[1] - L[1]), db = (float)(R[2] - L[2]);
    const float width = (float)(s.xr - s.xl);
    bool any = false;
    if (s.x1 - s.x0 < 8) {
        // Short spans: vector set-up would cost more than it saves.
        for (int x = s.x0; x <= s.x1; ++x) {
            const float p = (float)(x - s.xl) / width;
            const int cr = clamp31(L[0] + (int)(dr * p));
            const int cg = clamp31(L[1] + (int)(dg * p));
            const int cb = clamp31(L[2] + (int)(db * p));
            any |= ps.put_as<kPlain>(line + x, (uint16_t)(cr | (cg << 5) | (cb << 10)));
        }
        return any;
    }
    uint16_t colours[kChunk];
    for (int cx = s.x0; cx <= s.x1; cx += kChunk) {
        const int n = std::min(kChunk, s.x1 - cx + 1);
        const int first = cx - s.xl;
        const int lanes = chunk_lanes(n);
        for (int k = 0; k < lanes; ++k) {
            // Channels stay near 0..31 (a few lanes past the span end
            // extrapolate a little): the conversions cannot overflow.
            const float p = (float)(first + k) / width;
            const int cr = clamp31(L[0] + (int)(dr * p));
            const int cg = clamp31(L[1] + (int)(dg * p));
            const int cb = clamp31(L[2] + (int)(db * p));
            colours[k] = (uint16_t)(cr | (cg << 5) | (cb << 10));
        }
        uint16_t* dst = line + cx;
        for (int k = 0; k < n; ++k) any |= ps.put_as<kPlain>(dst + k, colours[k]);
    }
    return any;
}

}  // namespace

void raster_gouraud_triangle(const RasterTarget& t, int x0, int y0, uint16_t c0, int x1, int y1,
                             uint16_t c1, int x2, int y2, uint16_t c2) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const uint16_t cs[3] = {c0, c1, c2};
    int ch[3][3];
    for (int i = 0; i < 3; ++i) {
        ch[i][0] = cs[i] & 31;
        ch[i][1] = (cs[i] >> 5) & 31;
        ch[i][2] = (cs[i] >> 10) & 31;
    }
    Walk w;
    if (!w.setup(t, xs, ys)) return;
    const PixelState ps(t);
    with_pipeline(ps, [&]<bool kPlain>() {
        for (int y = w.y_first; y <= w.y_last; ++y) {
            const Row r = w.row(y);
            const Span s = span_of(t, r);
            if (s.x0 > s.x1) continue;
            // Edge channel values, truncated to integers.
            const float tl = w.t_long(y), ts = w.t_short(y);
            const int sp = w.short_from(r), sq = w.short_to(r);
            int el[3], es[3];
            for (int c = 0; c < 3; ++c) {
                el[c] = ch[w.top][c] + (int)((float)(ch[w.bot][c] - ch[w.top][c]) * tl);
                es[c] = ch[sp][c] + (int)((float)(ch[sq][c] - ch[sp][c]) * ts);
            }
            uint16_t* line = t.pixels + (size_t)y * t.stride;
            if (gouraud_span<kPlain>(ps, line, s, s.long_left ? el : es, s.long_left ? es : el))
                mark_row(ps, y);
        }
    });
}

namespace {

// Attributes of a textured vertex; r, g, b are modulation factors (shaded kind).
struct TexVertex {
    int u, v, r, g, b;
    float q, uq, vq;
};

struct EdgeAttr {
    float u, v, q, uq, vq, r, g, b;
};

inline EdgeAttr edge_attr(const TexVertex& p, const TexVertex& q, float t, bool shaded,
                          bool persp) {
    EdgeAttr e;
    e.u = p.u + (float)(q.u - p.u) * t;
    e.v = p.v + (float)(q.v - p.v) * t;
    if (persp) {
        e.q = p.q + (q.q - p.q) * t;
        e.uq = p.uq + (q.uq - p.uq) * t;
        e.vq = p.vq + (q.vq - p.vq) * t;
    } else {
        e.q = e.uq = e.vq = 0.0f;
    }
    if (shaded) {
        e.r = p.r + (float)(q.r - p.r) * t;
        e.g = p.g + (float)(q.g - p.g) * t;
        e.b = p.b + (float)(q.b - p.b) * t;
    } else {
        e.r = e.g = e.b = 0.0f;
    }
    return e;
}

// The common case: affine, unfiltered, texel coordinates of ordinary size.
// Per chunk: texel coordinates (and factors) of every pixel, then fetches
// and stores.
template <bool kShaded, int kDepth, bool kPlain>
bool textured_span(const TexSource& src, const PixelState& ps, const RasterTarget& t, int y,
                   const Span& s, const EdgeAttr& L, const EdgeAttr& R, bool raw, int mr, int mg,
                   int mb) {
    uint16_t* line = t.pixels + (size_t)y * t.stride;
    const float du = R.u - L.u, dv = R.v - L.v;
    const float dr = R.r - L.r, dg = R.g - L.g, db = R.b - L.b;
    const float width = (float)(s.xr - s.xl);
    // Factors of 16 leave texels as they are.
    const bool as_is = raw || (!kShaded && mr == 16 && mg == 16 && mb == 16);
    bool any = false;
    int at[kChunk], shift[kChunk];
    uint16_t fr[kChunk], fg[kChunk], fb[kChunk];
    TexelChunk tc;
    if (s.x1 - s.x0 < 8) {
        // Short spans: vector set-up would cost more than it saves.
        for (int x = s.x0; x <= s.x1; ++x) {
            const float p = (float)(x - s.xl) / width;
            int sh;
            const int at1 = src.where<kDepth>((int)(L.u + du * p) & 0xFF, (int)(L.v + dv * p) & 0xFF, &sh);
            const uint16_t texel = src.read<kDepth>(at1, sh);
            if (texel == 0) continue;
            uint16_t colour;
            if (as_is)
                colour = texel & 0x7FFF;
            else if constexpr (kShaded)
                colour = modulate(texel, (int)std::min(std::max(L.r + dr * p, 0.0f), 31.0f),
                                  (int)std::min(std::max(L.g + dg * p, 0.0f), 31.0f),
                                  (int)std::min(std::max(L.b + db * p, 0.0f), 31.0f));
            else
                colour = modulate(texel, mr, mg, mb);
            any |= ps.put_textured_as<kPlain>(line + x, colour, texel);
        }
        return any;
    }
    for (int cx = s.x0; cx <= s.x1; cx += kChunk) {
        const int n = std::min(kChunk, s.x1 - cx + 1);
        const int first = cx - s.xl;
        const int lanes = chunk_lanes(n);
        for (int k = 0; k < lanes; ++k) {
            // Attributes below 2^24 in magnitude: even the lanes past the
            // span end convert without overflow.
            const float p = (float)(first + k) / width;
            const int u = (int)(L.u + du * p) & 0xFF;
            const int v = (int)(L.v + dv * p) & 0xFF;
            at[k] = src.where<kDepth>(u, v, &shift[k]);
            if constexpr (kShaded) {
                // Clamped before the conversion: the same as after it, in
                // operations every SIMD level has.
                fr[k] = (uint16_t)(int)std::min(std::max(L.r + dr * p, 0.0f), 31.0f);
                fg[k] = (uint16_t)(int)std::min(std::max(L.g + dg * p, 0.0f), 31.0f);
                fb[k] = (uint16_t)(int)std::min(std::max(L.b + db * p, 0.0f), 31.0f);
            }
        }
        uint16_t* dst = line + cx;
        if (src.disjoint(t, y, cx, cx + n - 1)) {
            // No store of this span can change a texel it reads.
            for (int k = 0; k < n; ++k) tc.texel[k] = src.read<kDepth>(at[k], shift[k]);
            for (int k = n; k < lanes; ++k) tc.texel[k] = 0;
            tc.colours<kShaded>(lanes, as_is, fr, fg, fb, mr, mg, mb);
            any |= tc.store<kPlain>(ps, dst, n);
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
            any |= ps.put_textured_as<kPlain>(dst + k, colour, texel);
        }
    }
    return any;
}

// Attribute magnitudes below which every interpolated value converts to int
// without overflow.
inline bool small_attributes(const TexVertex* tv) {
    for (int i = 0; i < 3; ++i)
        if (tv[i].u < -(1 << 24) || tv[i].u > (1 << 24) || tv[i].v < -(1 << 24) || tv[i].v > (1 << 24))
            return false;
    return true;
}

template <bool kShaded>
void raster_textured(const RasterTarget& t, const int* xs, const int* ys, const TexVertex* tv,
                     int clut_x, int clut_y, int texpage, bool raw, bool persp) {
    Walk w;
    if (!w.setup(t, xs, ys)) return;
    const PixelState ps(t);
    if (!persp && !g_texture_filter && small_attributes(tv)) {
        const TexSource src(texpage, clut_x, clut_y);
        const int mr = g_mod_r, mg = g_mod_g, mb = g_mod_b;
        with_depth(src, [&]<int kDepth>() {
            with_pipeline(ps, [&]<bool kPlain>() {
                for (int y = w.y_first; y <= w.y_last; ++y) {
                    const Row r = w.row(y);
                    const Span s = span_of(t, r);
                    if (s.x0 > s.x1) continue;
                    const float tl = w.t_long(y), ts = w.t_short(y);
                    const EdgeAttr el = edge_attr(tv[w.top], tv[w.bot], tl, kShaded, false);
                    const EdgeAttr es =
                        edge_attr(tv[w.short_from(r)], tv[w.short_to(r)], ts, kShaded, false);
                    if (textured_span<kShaded, kDepth, kPlain>(src, ps, t, y, s, s.long_left ? el : es,
                                                               s.long_left ? es : el, raw, mr, mg, mb))
                        mark_row(ps, y);
                }
            });
        });
        return;
    }
    // Perspective, filtering or huge coordinates: pixel by pixel with the
    // checked conversions.
    const bool filter = g_texture_filter != 0;
    const float a = bilinear_offset(t.scale);
    const int mr = g_mod_r, mg = g_mod_g, mb = g_mod_b;
    for (int y = w.y_first; y <= w.y_last; ++y) {
        const Row r = w.row(y);
        const Span s = span_of(t, r);
        if (s.x0 > s.x1) continue;
        const float tl = w.t_long(y), ts = w.t_short(y);
        const EdgeAttr el = edge_attr(tv[w.top], tv[w.bot], tl, kShaded, persp);
        const EdgeAttr es = edge_attr(tv[w.short_from(r)], tv[w.short_to(r)], ts, kShaded, persp);
        const EdgeAttr& L = s.long_left ? el : es;
        const EdgeAttr& R = s.long_left ? es : el;
        const float width = (float)(s.xr - s.xl);
        uint16_t* line = t.pixels + (size_t)y * t.stride;
        bool any = false;
        for (int x = s.x0; x <= s.x1; ++x) {
            const float p = (float)(x - s.xl) / width;
            float u = L.u + (R.u - L.u) * p;
            float v = L.v + (R.v - L.v) * p;
            if (persp) {
                const float q = L.q + (R.q - L.q) * p;
                if (q > 1e-12f) {
                    u = (L.uq + (R.uq - L.uq) * p) / q;
                    v = (L.vq + (R.vq - L.vq) * p) / q;
                }
            }
            const uint16_t texel =
                filter ? texel_fetch_bilinear(u + a, v + a, texpage, clut_x, clut_y)
                       : texel_fetch(ftoi(u) & 0xFF, ftoi(v) & 0xFF, texpage, clut_x, clut_y);
            if (texel == 0) continue;
            uint16_t colour;
            if (raw) {
                colour = texel & 0x7FFF;
            } else if (kShaded) {
                colour = modulate(texel, clamp31(ftoi(L.r + (R.r - L.r) * p)),
                                  clamp31(ftoi(L.g + (R.g - L.g) * p)),
                                  clamp31(ftoi(L.b + (R.b - L.b) * p)));
            } else {
                colour = modulate(texel, mr, mg, mb);
            }
            any |= ps.put_textured(line + x, colour, texel);
        }
        if (any) mark_row(ps, y);
    }
}

inline void fill_perspective(TexVertex* tv, bool persp, const float* q) {
    for (int i = 0; i < 3; ++i) {
        tv[i].q = persp ? q[i] : 0.0f;
        tv[i].uq = persp ? (float)tv[i].u * q[i] : 0.0f;
        tv[i].vq = persp ? (float)tv[i].v * q[i] : 0.0f;
    }
}

}  // namespace

void raster_textured_triangle(const RasterTarget& t, int x0, int y0, int u0, int v0, int x1,
                              int y1, int u1, int v1, int x2, int y2, int u2, int v2, int clut_x,
                              int clut_y, int texpage, bool persp, float q0, float q1, float q2) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    TexVertex tv[3] = {{u0, v0, 0, 0, 0, 0, 0, 0}, {u1, v1, 0, 0, 0, 0, 0, 0},
                       {u2, v2, 0, 0, 0, 0, 0, 0}};
    const float q[3] = {q0, q1, q2};
    fill_perspective(tv, persp, q);
    raster_textured<false>(t, xs, ys, tv, clut_x, clut_y, texpage, g_raw_texture != 0, persp);
}

void raster_shaded_textured_triangle(const RasterTarget& t, int x0, int y0, int u0, int v0,
                                     uint32_t c0, int x1, int y1, int u1, int v1, uint32_t c1,
                                     int x2, int y2, int u2, int v2, uint32_t c2, int clut_x,
                                     int clut_y, int texpage, int raw, bool persp, float q0,
                                     float q1, float q2) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const uint32_t cs[3] = {c0, c1, c2};
    const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    TexVertex tv[3];
    for (int i = 0; i < 3; ++i) {
        tv[i].u = us[i];
        tv[i].v = vs[i];
        tv[i].r = (int)((cs[i] >> 3) & 0x1F);
        tv[i].g = (int)((cs[i] >> 11) & 0x1F);
        tv[i].b = (int)((cs[i] >> 19) & 0x1F);
    }
    const float q[3] = {q0, q1, q2};
    fill_perspective(tv, persp, q);
    raster_textured<true>(t, xs, ys, tv, clut_x, clut_y, texpage, raw != 0, persp);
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

void sw_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                              int y2, uint16_t c2) {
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
