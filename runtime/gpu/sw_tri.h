// Triangle set-up of the software back end, shared by its rasterisers: the
// exact fixed-point divisions (small triangles by a reciprocal table and one
// shared reciprocal of the area), the edge walk (32.32 edges stepped row by
// row, top-left fill rule), the attribute planes with 20.12 gradients taken
// from the first vertex, the packed form that steps up to three planes
// with one addition (or eight pixels of them at once in 16-bit lanes), and
// the one-pass set-up of small triangles that takes only the cheap
// divisions (in 32 bits for those at most eight columns wide), with its
// gradients four or eight at once and the eight-pixel blocks' row spans
// for AVX2 hosts.
// Only the sw_*.cpp units include this.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "gpu/render_backend.h"
#include "gpu/sw_internal.h"

namespace sw {

constexpr int64_t kEdgeOne = 4294967296LL;  // 1.0 in 32.32
// Coordinates and attributes up to these magnitudes take the exact fast
// arithmetic; beyond them (never from GP0) the same rules run in wrapping
// 64-bit arithmetic, defined but not meaningful.
constexpr int64_t kSaneCoord = 1 << 24;
constexpr int64_t kSaneAttr = 1 << 16;
// Coordinates small enough for the packed form.
constexpr int kPackCoord = 1 << 14;
// Gouraud triangles narrower than this take SmallTri's set-up.
constexpr int kSmallWidth = 16;

// Products and sums that wrap like 64-bit two's complement.
inline int64_t wrap_mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }
inline int64_t wrap_add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
inline int64_t wrap_sub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }

// n / d truncated toward zero (d > 0, |n| well inside 2^62), from a
// floating-point estimate corrected with the exact remainder.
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

// Reciprocals ceil(2^64 / d) of the edge heights 2..kRecipRows-1: for
// n d < 2^64 the upper half of n times it is n / d truncated, exactly
// (the excess n e / 2^64 d, e < d, stays below the smallest remainder
// step 1 / d). Entries 0 and 1 are unused.
constexpr int kRecipRows = 1024;
struct RecipTable {
    uint64_t v[kRecipRows];
    constexpr RecipTable() : v() {
        for (int d = 2; d < kRecipRows; ++d) v[d] = (uint64_t)((((unsigned __int128)1 << 64) + d - 1) / d);
    }
};
inline constexpr RecipTable kRecip;

// n / d truncated for 0 <= n < 2^48 and 1 <= d < kRecipRows.
inline int64_t div_small(uint64_t n, int64_t d) {
    if (d == 1) return (int64_t)n;
    return (int64_t)(((unsigned __int128)n * kRecip.v[d]) >> 64);
}

// 32.32 slope of an edge with ye > ys, rounded away from zero.
inline int64_t edge_slope(int xs, int ys, int xe, int ye, bool sane, bool small) {
    const int64_t dx = (int64_t)xe - xs;
    const int64_t dy = (int64_t)ye - ys;
    if (!sane) {
        const int64_t bias = dx > 0 ? dy - 1 : (dx < 0 ? -(dy - 1) : 0);
        return wrap_add(wrap_mul(dx, kEdgeOne), bias) / dy;
    }
    const int64_t n = (dx < 0 ? -dx : dx) * kEdgeOne + (dy - 1);
    // Small coordinates: |dx| below 2^15, so n below 2^48 and n dy below 2^58.
    const int64_t q = small && dy < kRecipRows ? div_small((uint64_t)n, dy)
                                               : div_trunc_est(n, dy, (double)n / (double)dy);
    return dx < 0 ? -q : q;
}

// Edge accumulator at row y: xs + slope (y - ys) minus 2^-21, in 32.32;
// its upper half is the first column at or right of the edge.
inline int64_t edge_start(int xs, int ys, int64_t slope, int y) {
    return wrap_add(wrap_add(wrap_mul(xs, kEdgeOne), 0xFFFFF800LL), wrap_mul(slope, (int64_t)y - ys));
}

// One triangle on one target: its vertices in command order, sorted by y,
// and the rows and columns the target lets it draw.
struct Tri {
    int xs[3], ys[3];
    int top, mid, bot;  // vertex indices by y (equal y keep their order)
    int xT, yT, xM, yM;  // the top and middle vertices
    int first, last;    // drawn rows, inclusive
    int cl, cr;         // writable columns, inclusive
    bool sane;          // coordinates within kSaneCoord
    bool small;         // coordinates within kPackCoord
    int64_t s_long, s_upper, s_lower;  // 32.32 slopes: top-bottom, top-middle, middle-bottom

    // False when no row is drawn.
    bool setup(const RasterTarget& t, const int* x, const int* y) {
        const int x0 = x[0], x1 = x[1], x2 = x[2], y0 = y[0], y1 = y[1], y2 = y[2];
        xs[0] = x0, xs[1] = x1, xs[2] = x2;
        ys[0] = y0, ys[1] = y1, ys[2] = y2;
        // Vertex order by y with the values beside the indices: equal y
        // keep their order.
        int it = 0, im = 1, ib = 2, yt = y0, ym = y1, yb = y2;
        if (ym < yt) std::swap(it, im), std::swap(yt, ym);
        if (yb < ym) std::swap(im, ib), std::swap(ym, yb);
        if (ym < yt) std::swap(it, im), std::swap(yt, ym);
        top = it, mid = im, bot = ib;
        if (yt == yb) return false;
        first = std::max(yt, clip_top(t));
        last = std::min(yb - 1, clip_bottom(t));
        if (first > last) return false;
        cl = clip_left(t);
        cr = clip_right(t);
        // yt and yb bound the y values; x by its own three.
        const int lo = std::min({x0, x1, x2, yt}), hi = std::max({x0, x1, x2, yb});
        sane = lo >= -kSaneCoord && hi <= kSaneCoord;
        small = lo >= -kPackCoord && hi <= kPackCoord;
        const int xt = xs[it], xm = xs[im], xb = xs[ib];
        xT = xt, yT = yt, xM = xm, yM = ym;
        // All three up front: their divisions overlap with the rest of the
        // set-up instead of each waiting at the start of its half.
        s_long = edge_slope(xt, yt, xb, yb, sane, small);
        s_upper = ym > yt ? edge_slope(xt, yt, xm, ym, sane, small) : 0;
        s_lower = yb > ym ? edge_slope(xm, ym, xb, yb, sane, small) : 0;
        return true;
    }
    int rows() const { return ys[bot] - ys[top]; }
};

// Calls span(y, line, x0, x1) for every row with drawn columns x0..x1
// (inclusive, clipped); line is the target's row y. kCompact: the rows of
// both halves from one loop, so a large span body is laid down once instead
// of once per half (cheaper where the body outweighs the extra test per
// row: the shaded textured spans). kAll: every row first .. last, also those
// with nothing to draw (x0 > x1), for spans that step values per row. E is
// Tri or SmallTri.
template <bool kCompact = false, bool kAll = false, class E, class Span>
__attribute__((always_inline)) inline void walk(const RasterTarget& t, const E& tri, Span&& span) {
    static_assert(!(kCompact && kAll), "the compact form skips empty rows");
    const int xT = tri.xT, yT = tri.yT, xM = tri.xM, yM = tri.yM;
    const int cl = tri.cl, cr = tri.cr;
    const size_t stride = t.stride;
    const int64_t s_long = tri.s_long;
    int64_t a_long = edge_start(xT, yT, s_long, tri.first);
    uint16_t* line = t.pixels + (size_t)tri.first * stride;
    if constexpr (kCompact) {
        // The short edge switches to the lower one at the middle row.
        const bool upper = tri.first < yM;
        int64_t s_short = upper ? tri.s_upper : tri.s_lower;
        int64_t a_short = upper ? edge_start(xT, yT, s_short, tri.first) : edge_start(xM, yM, s_short, tri.first);
        const int turn = upper ? yM : tri.last + 1;
        for (int y = tri.first; y <= tri.last; ++y, line += stride) {
            if (y == turn) {
                s_short = tri.s_lower;
                a_short = edge_start(xM, yM, s_short, y);
            }
            const int e0 = (int32_t)(a_long >> 32), e1 = (int32_t)(a_short >> 32);
            a_long = wrap_add(a_long, s_long);
            a_short = wrap_add(a_short, s_short);
            const int a = std::max(std::min(e0, e1), cl);
            const int b = std::min(std::max(e0, e1) - 1, cr);
            if (a <= b) span(y, line, a, b);
        }
    } else {
        auto rows = [&](int y0, int y1, int64_t a_short, int64_t s_short) __attribute__((always_inline)) {
            for (int y = y0; y <= y1; ++y, line += stride) {
                int a = (int32_t)(a_long >> 32), b = (int32_t)(a_short >> 32);
                a_long = wrap_add(a_long, s_long);
                a_short = wrap_add(a_short, s_short);
                if (a > b) std::swap(a, b);
                a = std::max(a, cl);
                b = std::min(b - 1, cr);
                if (kAll || a <= b) span(y, line, a, b);
            }
        };
        const int upper_last = std::min(yM - 1, tri.last);
        if (tri.first <= upper_last)
            rows(tri.first, upper_last, edge_start(xT, yT, tri.s_upper, tri.first), tri.s_upper);
        const int lower_first = std::max(yM, tri.first);
        if (lower_first <= tri.last)
            rows(lower_first, tri.last, edge_start(xM, yM, tri.s_lower, lower_first), tri.s_lower);
    }
}

// One attribute as a plane over the triangle, in 20.12 fixed point with the
// rounding half already added: the value at pixel (x, y) is
// base + gx (x - x0) + gy (y - y0). at() takes it modulo 2^32: for every
// pixel the triangle covers the true value fits in 32 bits, so wrapping is
// exact.
struct Plane {
    int64_t base, gx, gy;
    int x0, y0;
    bool exact;  // gradients computed without wrapping

    uint32_t at(int x, int y) const {
        return (uint32_t)base + (uint32_t)gx * ((uint32_t)x - (uint32_t)x0) +
               (uint32_t)gy * ((uint32_t)y - (uint32_t)y0);
    }
    uint32_t dx() const { return (uint32_t)gx; }

    // The plane of attribute value a0 at vertex (x0, y0) with the given
    // gradients.
    static Plane make(int a0, int64_t gx, int64_t gy, int x0, int y0, bool exact) {
        return Plane{(int64_t)a0 * 4096 + 2048, gx, gy, x0, y0, exact};
    }
};

inline bool sane_attr(int a0, int a1, int a2) {
    const int lo = a0 < a1 ? (a0 < a2 ? a0 : a2) : (a1 < a2 ? a1 : a2);
    const int hi = a0 > a1 ? (a0 > a2 ? a0 : a2) : (a1 > a2 ? a1 : a2);
    return lo >= -kSaneAttr && hi <= kSaneAttr;
}

inline bool in_0_255(int a0, int a1, int a2) { return ((unsigned)a0 | (unsigned)a1 | (unsigned)a2) <= 255u; }

inline int64_t abs_gx(const Plane& p) { return p.gx < 0 ? -p.gx : p.gx; }

// 4096 num / area, truncated toward zero, from half_inv_area = 0.5 / area:
// (2n + sign n) / 2 area lies at least 0.5 / |area| inside the unit interval
// that n / area truncates to, and with |n| below 2^46 the double product
// errs by less than 2^-7 / |area|: truncating it needs no correction.
inline int64_t gradient_small(int64_t num, double half_inv_area) {
    const int64_t m = num * 8192 + ((num >> 63) | 1);
    return (int64_t)((double)m * half_inv_area);
}

// The gradients of one triangle, in vertex order (vertex 0 is the origin).
struct Solver {
    int x0, y0;
    int64_t ex1, ey1, ex2, ey2, area;
    int64_t area_abs;  // |area|; the numerators take its sign instead
    bool negative;
    bool sane, small;
    int64_t rows1;  // rows the triangle spans, plus one
    double inv_area_abs;
    double half_inv_area;  // 0.5 / area, signed

    explicit Solver(const Tri& t)
        : x0(t.xs[0]),
          y0(t.ys[0]),
          ex1(wrap_sub(t.xs[1], t.xs[0])),
          ey1(wrap_sub(t.ys[1], t.ys[0])),
          ex2(wrap_sub(t.xs[2], t.xs[0])),
          ey2(wrap_sub(t.ys[2], t.ys[0])),
          area(wrap_sub(wrap_mul(ex1, ey2), wrap_mul(ex2, ey1))),
          area_abs(area < 0 ? wrap_sub(0, area) : area),
          negative(area < 0),
          sane(t.sane),
          small(t.small),
          rows1((int64_t)t.rows() + 1),
          inv_area_abs(area ? 1.0 / (double)area_abs : 0.0),
          half_inv_area(area ? (negative ? -0.5 : 0.5) * inv_area_abs : 0.0) {}

    // 4096 num / area, truncated toward zero; 0 for a degenerate triangle.
    __attribute__((always_inline)) int64_t gradient(int64_t num, bool exact) const {
        if (area == 0) return 0;
        if (exact) {
            if (small) return gradient_small(num, half_inv_area);
            const int64_t n = negative ? -num * 4096 : num * 4096;
            return div_trunc_est(n, area_abs, (double)n * inv_area_abs);
        }
        const int64_t n = wrap_mul(num, 4096);
        if (area == -1) return wrap_sub(0, n);
        return n / area;
    }

    // The plane through attribute values a0, a1, a2 at the vertices.
    __attribute__((always_inline)) Plane plane(int a0, int a1, int a2, bool sane_attrs) const {
        const bool exact = sane && sane_attrs;
        const int64_t d1 = (int64_t)a1 - a0, d2 = (int64_t)a2 - a0;
        if (exact)
            return Plane::make(a0, gradient(d1 * ey2 - d2 * ey1, true), gradient(d2 * ex1 - d1 * ex2, true), x0, y0,
                               true);
        return Plane::make(a0, gradient(wrap_sub(wrap_mul(d1, ey2), wrap_mul(d2, ey1)), false),
                           gradient(wrap_sub(wrap_mul(d2, ex1), wrap_mul(d1, ex2)), false), x0, y0, false);
    }

    // fits() for planes whose vertex values all lie in 0..255, decided for
    // all of them at once from the largest |gx|: at the vertices each value
    // is 4096 a + 2048 off by less than |ex| + |ey| (the truncation of the
    // gradients), so reach + slack below 2048 keeps every one inside.
    bool all_fit_0_255(int64_t max_abs_gx) const {
        if (!small || area == 0) return false;
        const int64_t r1 = (ex1 < 0 ? -ex1 : ex1) + (ey1 < 0 ? -ey1 : ey1);
        const int64_t r2 = (ex2 < 0 ? -ex2 : ex2) + (ey2 < 0 ? -ey2 : ey2);
        const int64_t slack = ((max_abs_gx * rows1) >> 32) + (max_abs_gx >> 21) + 2;
        return std::max(r1, r2) + slack < 2048;
    }

    // True when the plane stays within 0 .. 2^20 - 1 (its 8-bit value
    // 0..255: no clamp, no wrap) on every pixel the walk can draw. The plane
    // is linear, so over the triangle it lies between its values at the
    // vertices; a drawn pixel may sit up to rows 2^-32 + 2^-21 of a column
    // outside the exact edge (edge slopes are rounded), which adds at most
    // |gx| times that.
    bool fits(const Plane& p) const {
        if (!p.exact || !small) return false;
        const int64_t v1 = p.base + p.gx * ex1 + p.gy * ey1;
        const int64_t v2 = p.base + p.gx * ex2 + p.gy * ey2;
        const int64_t lo = std::min({p.base, v1, v2}), hi = std::max({p.base, v1, v2});
        const int64_t g = p.gx < 0 ? -p.gx : p.gx;
        const int64_t slack = ((g * rows1) >> 32) + (g >> 21) + 2;
        return lo >= slack && hi + slack < ((int64_t)1 << 20);
    }
};

// The set-up of a small triangle in one pass: the edge walk of Tri and the
// gradients of Solver for coordinates within kPackCoord and fewer than
// kRecipRows rows, where both take their cheap divisions, without the
// tests and stored fields the general forms need. Same results, bit for bit.
struct SmallTri {
    int xT, yT, xM, yM;
    int first, last;  // drawn rows, inclusive
    int cl, cr;       // writable columns, inclusive
    int64_t s_long, s_upper, s_lower;
    int x0, y0;  // vertex 0: the planes' origin
    int64_t ex1, ey1, ex2, ey2;
    int64_t reach;  // the larger |ex| + |ey| of vertices 1 and 2
    int64_t rows1;
    double half_inv_area;

    // 1: ready to draw; 0: nothing to draw; -1: not small or no area (the
    // general form decides).
    __attribute__((always_inline)) int setup(const RasterTarget& t, const int* x, const int* y) {
        return setup(t, x, y, std::min({x[0], x[1], x[2]}), std::max({x[0], x[1], x[2]}));
    }

    // The same where the caller already has the least and greatest x.
    __attribute__((always_inline)) int setup(const RasterTarget& t, const int* x, const int* y, int x_lo, int x_hi) {
        const int xa = x[0], xb = x[1], xc = x[2], ya = y[0], yb = y[1], yc = y[2];
        int it = 0, im = 1, ib = 2, yt = ya, ym = yb, ybot = yc;
        if (ym < yt) std::swap(it, im), std::swap(yt, ym);
        if (ybot < ym) std::swap(im, ib), std::swap(ym, ybot);
        if (ym < yt) std::swap(it, im), std::swap(yt, ym);
        if (yt == ybot) return 0;
        const int lo = std::min(x_lo, yt), hi = std::max(x_hi, ybot);
        if (lo < -kPackCoord || hi > kPackCoord || ybot - yt >= kRecipRows) return -1;
        ex1 = (int64_t)xb - xa;
        ey1 = (int64_t)yb - ya;
        ex2 = (int64_t)xc - xa;
        ey2 = (int64_t)yc - ya;
        const int64_t area = ex1 * ey2 - ex2 * ey1;
        if (area == 0) return -1;
        first = std::max(yt, clip_top(t));
        last = std::min(ybot - 1, clip_bottom(t));
        if (first > last) return 0;
        cl = clip_left(t);
        cr = clip_right(t);
        const int xs[3] = {xa, xb, xc};
        xT = xs[it], yT = yt, xM = xs[im], yM = ym;
        const int xB = xs[ib];
        s_long = edge_slope(xT, yT, xB, ybot, true, true);
        s_upper = ym > yt ? edge_slope(xT, yT, xM, ym, true, true) : 0;
        s_lower = ybot > ym ? edge_slope(xM, ym, xB, ybot, true, true) : 0;
        x0 = xa;
        y0 = ya;
        reach = std::max((ex1 < 0 ? -ex1 : ex1) + (ey1 < 0 ? -ey1 : ey1), (ex2 < 0 ? -ex2 : ex2) + (ey2 < 0 ? -ey2 : ey2));
        rows1 = (int64_t)(ybot - yt) + 1;
        const double inv = 1.0 / (double)(area < 0 ? -area : area);
        half_inv_area = (area < 0 ? -0.5 : 0.5) * inv;
        return 1;
    }

    // Solver::plane for attributes within kSaneAttr.
    __attribute__((always_inline)) Plane plane(int a0, int a1, int a2) const {
        const int64_t d1 = (int64_t)a1 - a0, d2 = (int64_t)a2 - a0;
        return Plane::make(a0, gradient_small(d1 * ey2 - d2 * ey1, half_inv_area),
                           gradient_small(d2 * ex1 - d1 * ex2, half_inv_area), x0, y0, true);
    }

    // Solver::all_fit_0_255.
    bool all_fit_0_255(int64_t max_abs_gx) const {
        const int64_t slack = ((max_abs_gx * rows1) >> 32) + (max_abs_gx >> 21) + 2;
        return reach + slack < 2048;
    }
};

// SmallTri's set-up for triangles at most eight columns wide (bx0 .. bx1,
// bx0 >= 0), as the eight-pixel blocks take them: with x that close and
// fewer than kRecipRows rows every difference and product fits in 32 bits
// and every edge's height is in the reciprocal table, and the vertices are
// sorted with their values rather than by index. Same results, bit for bit.
struct NarrowTri {
    int xT, yT, xM, yM, xB, yB;  // the top, middle and bottom vertices
    int first, last;  // drawn rows, inclusive
    int cl, cr;       // writable columns, inclusive
    int64_t s_long, s_upper, s_lower;
    int x0, y0;  // vertex 0: the planes' origin
    int ex1, ey1, ex2, ey2;
    int reach;  // the larger |ex| + |ey| of vertices 1 and 2
    int rows1;
    double half_inv_area;

    // The narrow blocks' colour range test: SmallTri::all_fit_0_255 with
    // its reach bounded by 8 + rows (no vertex is more than eight columns
    // or the triangle's rows from vertex 0), for the largest |gx| g of the
    // colour planes: a larger reach only leaves more to the other forms.
    static constexpr bool colours_fit(int64_t g, int rows1) {
        return rows1 + 7 + ((g * rows1) >> 32) + (g >> 21) + 2 < 2048;
    }
    // The largest |gx| a plane of bytes can have: its numerator is the
    // three vertices' values weighted by y differences that sum to zero,
    // the positive ones to the rows spanned (below kRecipRows), so |n| <=
    // 255 (kRecipRows - 1); |area| >= 1, and the rounding adds less than
    // one. The test grows with g and rows1, so it holds for every narrow
    // triangle's colours (static_assert below): the blocks make none.
    static constexpr int64_t kByteGx = 4096LL * 255 * (kRecipRows - 1) + 1;

    // edge_slope for 1 <= dy < kRecipRows and |dx| below 2^15.
    static int64_t slope(int dx, int dy) {
        const uint64_t n = ((uint64_t)(uint32_t)(dx < 0 ? -dx : dx) << 32) + (uint32_t)(dy - 1);
        const int64_t q = dy == 1 ? (int64_t)n : (int64_t)(((unsigned __int128)n * kRecip.v[dy]) >> 64);
        return dx < 0 ? -q : q;
    }

    // SmallTri::setup: 1 ready to draw, 0 nothing to draw, -1 the general
    // form decides. lanes (NarrowLanes): the sorted x and y as vectors too,
    // loaded whole and put in order by the swaps' shuffles.
    __attribute__((always_inline)) int setup(const RasterTarget& t, const int* x, const int* y, int bx0, int bx1,
                                             __m128i* lanes = nullptr) {
        const int xa = x[0], xb = x[1], xc = x[2], ya = y[0], yb = y[1], yc = y[2];
        // Equal y keep their order, as SmallTri's index sort has them.
        int xt = xa, yt = ya, xm = xb, ym = yb, xl = xc, yl = yc;
        __m128i xv = _mm_setzero_si128(), yv = xv;
        if (lanes) {
            xv = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)x), _mm_cvtsi32_si128(x[2]));
            yv = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)y), _mm_cvtsi32_si128(y[2]));
        }
        if (ym < yt) {
            std::swap(xt, xm), std::swap(yt, ym);
            if (lanes) xv = _mm_shuffle_epi32(xv, 0xE1), yv = _mm_shuffle_epi32(yv, 0xE1);
        }
        if (yl < ym) {
            std::swap(xm, xl), std::swap(ym, yl);
            if (lanes) xv = _mm_shuffle_epi32(xv, 0xD8), yv = _mm_shuffle_epi32(yv, 0xD8);
        }
        if (ym < yt) {
            std::swap(xt, xm), std::swap(yt, ym);
            if (lanes) xv = _mm_shuffle_epi32(xv, 0xE1), yv = _mm_shuffle_epi32(yv, 0xE1);
        }
        if (lanes) lanes[0] = xv, lanes[1] = yv;
        if (yt == yl) return 0;
        // bx0 >= 0 bounds the least x; the rows test bounds yl - yt.
        if (yt < -kPackCoord || std::max(bx1, yl) > kPackCoord || yl - yt >= kRecipRows) return -1;
        ex1 = xb - xa;
        ey1 = yb - ya;
        ex2 = xc - xa;
        ey2 = yc - ya;
        const int area = ex1 * ey2 - ex2 * ey1;
        if (area == 0) return -1;
        first = std::max(yt, clip_top(t));
        last = std::min(yl - 1, clip_bottom(t));
        if (first > last) return 0;
        cl = clip_left(t);
        cr = clip_right(t);
        xT = xt, yT = yt, xM = xm, yM = ym, xB = xl, yB = yl;
        s_long = slope(xl - xt, yl - yt);
        s_upper = ym > yt ? slope(xm - xt, ym - yt) : 0;
        s_lower = yl > ym ? slope(xl - xm, yl - ym) : 0;
        x0 = xa;
        y0 = ya;
        reach = std::max((ex1 < 0 ? -ex1 : ex1) + (ey1 < 0 ? -ey1 : ey1), (ex2 < 0 ? -ex2 : ex2) + (ey2 < 0 ? -ey2 : ey2));
        rows1 = yl - yt + 1;
        // The same double as SmallTri's signed half over |area|: rounding
        // to nearest is the same either side of zero.
        half_inv_area = 0.5 / (double)area;
        return 1;
    }

    // SmallTri::all_fit_0_255.
    bool all_fit_0_255(int64_t max_abs_gx) const {
        const int64_t slack = ((max_abs_gx * rows1) >> 32) + (max_abs_gx >> 21) + 2;
        return reach + slack < 2048;
    }
};

// NarrowTri with xT, xM, xB and yT, yM, yB in lanes 0..2 of two vectors
// (lane 3 zero), for the edges that start from them (NarrowEdges::
// pass_lanes): sorted with the scalars, as made from the scalars at their
// use every sorted one had to be kept until then.
struct NarrowLanes : NarrowTri {
    __m128i v[2];  // x, y

    __attribute__((always_inline)) int setup(const RasterTarget& t, const int* x, const int* y, int bx0, int bx1) {
        return NarrowTri::setup(t, x, y, bx0, bx1, v);
    }
};

static_assert(NarrowTri::colours_fit(NarrowTri::kByteGx, kRecipRows), "every byte plane of a narrow triangle fits");

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The AVX-512 forms' target: 256-bit registers with masks, three-input
// logic and word permutes (F, BW, VL, DQ).
#define SW_TRI_AVX512_TARGET "avx2,fma,avx512f,avx512bw,avx512vl,avx512dq"
// The AVX2 forms' target: every AVX2 host the forms are chosen on has FMA
// too.
#define SW_TRI_AVX2_TARGET "avx2,fma"

// The 32-bit lanes of the long edge and the short edge the first row takes
// (the lower one, the upper one), in both halves.
alignas(32) static constexpr int32_t kNarrowShortEdge[2][8] = {{0, 1, 4, 5, 0, 1, 4, 5}, {0, 1, 2, 3, 0, 1, 2, 3}};

// The edge pass's constants, whole vectors (NarrowEdges::init reads them
// through a pointer the compiler cannot see into: it would otherwise build
// each from an immediate or broadcast it, an instruction or three apiece,
// where a memory operand costs none). 2^32; one; the starts' pattern and
// constant (pass_lanes); the sign bit; 1.5 2^52; 32-bit ones in the low half.
enum NarrowEdgeConst { kPassTwo32, kPassUnit, kPassBase, kPassSign, kPassMagic, kPassOnes32, kPassConsts };
alignas(32) static constexpr double kNarrowEdgeConst[kPassConsts][4] = {
    {4294967296.0, 4294967296.0, 4294967296.0, 4294967296.0},
    {1.0, 1.0, 1.0, 1.0},
    {6755399441055744.0 + 4294965248.0, 6755399441055744.0 + 4294965248.0, 6755399441055744.0 + 4294965248.0,
     6755399441055744.0 + 4294965248.0},
    {-0.0, -0.0, -0.0, -0.0},
    {6755399441055744.0, 6755399441055744.0, 6755399441055744.0, 6755399441055744.0},
    {std::bit_cast<double>(0x100000001ull), std::bit_cast<double>(0x100000001ull), 0.0, 0.0}};

// The row spans of a narrow triangle in the eight-pixel blocks from column
// bx0. Both edge accumulators sit in each half of one register (the long
// edge low), so a row's columns take one addition, one shuffle, one
// compare and an exclusive or of the halves in 16-bit lanes and no branch
// (the long edge's column compared in the low half, the short one's in the
// high half): a column lies in the span min(e0, e1) ..
// max(e0, e1) - 1 exactly when it is at or right of one edge and not of
// the other, so a row with nothing to draw keeps all eight pixels. Columns
// the clip box leaves out compare as INT16_MIN, below every edge, so they
// are never in a span. Edge columns of small triangles fit in 16 bits. At
// the middle vertex's row the short edge turns to the lower one (turn()).
// For callers compiled for AVX2 hosts.
struct NarrowEdges {
    __m256i edge, step;  // the same in both halves
    __m256i cols1;  // the block's columns plus one (c >= e as c + 1 > e), or INT16_MIN; in both halves
    // The lower short edge at the middle vertex's row: its column, then
    // its step, each in lane 0 of a pair (lane 1 unread). In memory, so
    // that nothing the rows use leaves a register for them, stored there
    // straight from the pass's vectors.
    alignas(16) int64_t lower[2][2];

    // cols1 for the block at bx0. Mostly the clip box leaves all eight
    // columns in: then no compare.
    __attribute__((target("avx2"), always_inline)) static __m256i columns(const NarrowTri& tri, int bx0) {
        const __m256i cols = _mm256_add_epi16(_mm256_set1_epi16((short)(bx0 + 1)),
                                              _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7));
        if (__builtin_expect(tri.cl <= bx0 && bx0 + 7 <= tri.cr, 1)) return cols;
        const __m256i clipped = _mm256_andnot_si256(_mm256_cmpgt_epi16(_mm256_set1_epi16((short)(tri.cl + 1)), cols),
                                                    _mm256_cmpgt_epi16(_mm256_set1_epi16((short)(tri.cr + 2)), cols));
        return _mm256_blendv_epi8(_mm256_set1_epi16(INT16_MIN), cols, clipped);
    }

    // The lanes both pass forms start from: the long edge, the upper and
    // the lower short edge, each from its first vertex, at the first row or
    // the middle vertex's if later (the lower edge at the turn); lane 3
    // unused. A flat short edge is never walked: its lane only must not
    // divide by 0. n / dy is each slope's magnitude before truncation.
    struct PassLanes {
        __m128i dx, rows;
        __m256d n, dy;
        __m256d base;  // the starts at their first vertices, patterned (below)
    };
    __attribute__((target(SW_TRI_AVX2_TARGET), always_inline)) static PassLanes pass_lanes(
        const NarrowLanes& tri, const double (*k)[4] = kNarrowEdgeConst) {
        const __m128i xs = tri.v[0], ys = tri.v[1];
        const __m128i x0 = _mm_shuffle_epi32(xs, 0x10), y0 = _mm_shuffle_epi32(ys, 0x10);  // lanes 0, 0, 1, 0
        PassLanes l;
        l.dx = _mm_sub_epi32(_mm_shuffle_epi32(xs, 0xA6), x0);  // lanes 2, 1, 2, 2
        const __m128i dy =
            _mm_max_epi32(_mm_sub_epi32(_mm_shuffle_epi32(ys, 0xA6), y0), _mm_load_si128((const __m128i*)k[kPassOnes32]));
        l.rows = _mm_sub_epi32(_mm_max_epi32(_mm_set1_epi32(tri.first), y0), y0);
        const __m256d two32 = _mm256_load_pd(k[kPassTwo32]);
        l.dy = _mm256_cvtepi32_pd(dy);
        l.n = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm_abs_epi32(l.dx)), two32, _mm256_sub_pd(l.dy, _mm256_load_pd(k[kPassUnit])));
        // 1.5 2^52 added: the low 51 bits of the sum's pattern hold an
        // integer below 2^51 in two's complement. The slopes take the
        // pattern off; the starts keep it in bits 48 and up, which no row
        // reads (the row's columns are bits 32..47, and carries only go up).
        // The starts take it with their constant, every partial sum an
        // integer below 2^53.
        l.base = _mm256_fmadd_pd(_mm256_cvtepi32_pd(x0), two32, _mm256_load_pd(k[kPassBase]));
        return l;
    }

    // The long edge and the short one the first row takes, in both halves;
    // one past the first run's last row.
    __attribute__((target("avx2"), always_inline)) int take(const NarrowTri& tri, __m256i starts, __m256i slopes) {
        const bool upper = tri.first < tri.yM;
        const __m256i pick = _mm256_load_si256((const __m256i*)kNarrowShortEdge[upper]);
        edge = _mm256_permutevar8x32_epi32(starts, pick);
        step = _mm256_permutevar8x32_epi32(slopes, pick);
        _mm_store_si128((__m128i*)lower[0], _mm256_extracti128_si256(starts, 1));
        _mm_store_si128((__m128i*)lower[1], _mm256_extracti128_si256(slopes, 1));
        return upper ? std::min(tri.yM, tri.last + 1) : tri.last + 1;
    }

    // Returns one past the first run's last row. The slopes and starts of
    // the long edge, the short edge at the first row and the lower short
    // edge come from one pass in doubles, every value an exact integer:
    // with |dx| <= 8 and dy < kRecipRows, |dx| 2^32 + dy - 1 is below
    // 2^36, so its quotient by dy is off by at most 2^-18, less than the
    // 1 / dy that separates a quotient from the next integer (truncating
    // it is NarrowTri::slope), and every start lies below 2^47 (so the
    // multiply-adds round nothing).
    __attribute__((target(SW_TRI_AVX2_TARGET), always_inline)) int init(const NarrowLanes& tri, int bx0) {
        cols1 = columns(tri, bx0);
        const double(*k)[4] = kNarrowEdgeConst;
        asm("" : "+r"(k));
        const PassLanes l = pass_lanes(tri, k);
        const __m256d q = _mm256_round_pd(_mm256_div_pd(l.n, l.dy), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        // Away from zero: the sign of dx (a zero dx has a zero quotient).
        const __m256d s = _mm256_or_pd(q, _mm256_and_pd(_mm256_cvtepi32_pd(l.dx), _mm256_load_pd(k[kPassSign])));
        const __m256i starts = _mm256_castpd_si256(_mm256_fmadd_pd(s, _mm256_cvtepi32_pd(l.rows), l.base));
        const __m256i slopes = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(s, _mm256_load_pd(k[kPassMagic]))),
                                                _mm256_load_si256((const __m256i*)k[kPassMagic]));
        return take(tri, starts, slopes);
    }

    // init() for AVX-512 hosts, the same values: the slopes truncated
    // straight to 64-bit integers (|quotient| < 2^36), their sign then
    // applied; and where no lane starts below its first vertex's row
    // (nothing clipped above the triangle) the starts are the bases
    // themselves, so that the first row's columns do not wait for the
    // division.
    __attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) int init_avx512(const NarrowLanes& tri, int bx0) {
        cols1 = columns(tri, bx0);
        const PassLanes l = pass_lanes(tri);
        const __m256i magnitude = _mm256_cvttpd_epi64(_mm256_div_pd(l.n, l.dy));
        const __m256i slopes = _mm256_mask_sub_epi64(magnitude, _mm256_movepi64_mask(_mm256_cvtepi32_epi64(l.dx)),
                                                     _mm256_setzero_si256(), magnitude);
        __m256i starts = _mm256_castpd_si256(l.base);
        if (__builtin_expect(!_mm_testz_si128(l.rows, l.rows), 0))
            starts = _mm256_castpd_si256(_mm256_fmadd_pd(_mm256_cvtepi64_pd(slopes), _mm256_cvtepi32_pd(l.rows), l.base));
        return take(tri, starts, slopes);
    }

    // init() from NarrowTri's slopes in 64-bit scalars, the starts without
    // the pattern: where the rows are short (the gouraud block) the longer
    // chain of the pass in doubles costs more time than its instructions
    // save.
    __attribute__((target("avx2"), always_inline)) int init_scalar(const NarrowTri& tri, int bx0) {
        cols1 = columns(tri, bx0);
        const bool upper = tri.first < tri.yM;
        const int64_t s_short = upper ? tri.s_upper : tri.s_lower;
        const int64_t a_short = upper ? edge_start(tri.xT, tri.yT, s_short, tri.first)
                                      : edge_start(tri.xM, tri.yM, s_short, tri.first);
        edge = _mm256_broadcastsi128_si256(_mm_set_epi64x(a_short, edge_start(tri.xT, tri.yT, tri.s_long, tri.first)));
        step = _mm256_broadcastsi128_si256(_mm_set_epi64x(s_short, tri.s_long));
        lower[0][0] = edge_start(tri.xM, tri.yM, tri.s_lower, tri.yM);
        lower[1][0] = tri.s_lower;
        return upper ? std::min(tri.yM, tri.last + 1) : tri.last + 1;
    }

    // The second run, from the middle vertex's row.
    __attribute__((target("avx2"), always_inline)) void turn() {
        edge = _mm256_broadcastsi128_si256(_mm_insert_epi64(_mm256_castsi256_si128(edge), lower[0][0], 1));
        step = _mm256_broadcastsi128_si256(_mm_insert_epi64(_mm256_castsi256_si128(step), lower[1][0], 1));
    }

    // The lanes of this row's span, clipped; then on to the next row.
    __attribute__((target("avx2"), always_inline)) __m128i span() {
        const __m256i e = edge_columns();
        edge = _mm256_add_epi64(edge, step);
        const __m256i right = _mm256_cmpgt_epi16(cols1, e);
        return _mm_xor_si128(_mm256_castsi256_si128(right), _mm256_extracti128_si256(right, 1));
    }

    // span() as a mask of the eight lanes, for AVX-512 hosts.
    __attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) __mmask8 span_mask() {
        const __m256i e = edge_columns();
        edge = _mm256_add_epi64(edge, step);
        const __mmask16 right = _mm256_cmpgt_epi16_mask(cols1, e);
        return (__mmask8)_kxor_mask16(right, _kshiftri_mask16(right, 8));
    }

    // The low halves of the edges' columns (the accumulators' bits
    // 32..47): the long edge's in every lane of the low half, the short
    // one's in the high half.
    __attribute__((target("avx2"), always_inline)) __m256i edge_columns() const {
        return _mm256_shuffle_epi8(
            edge, _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 12, 13, 12, 13, 12, 13, 12, 13, 12,
                                   13, 12, 13, 12, 13, 12, 13));
    }
};

// gradient_small of four numerators at once, truncated, in 32-bit lanes:
// INT32_MIN where a gradient does not fit in 32 bits. The product
// (8192 |n| + 1) h rounded once is what gradient_small rounds (the
// multiply-add takes |n| times 8192 h, exact, plus h, exact, in one
// rounding), its truncation taken to n's sign (negating commutes with
// rounding to nearest; n = 0 gives 0, as does trunc(h) with |h| <= 0.5).
// Callers with several passes share the scaling. For callers compiled for
// AVX2 hosts with FMA.
__attribute__((target(SW_TRI_AVX2_TARGET), always_inline)) inline __m128i gradients4_avx2(__m128i n,
                                                                                          __m256d half_inv_area) {
    const __m256d h8192 = _mm256_mul_pd(half_inv_area, _mm256_set1_pd(8192.0));
    const __m256d m = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm_abs_epi32(n)), h8192, half_inv_area);
    return _mm_sign_epi32(_mm256_cvttpd_epi32(m), n);
}

// The same for eight numerators.
__attribute__((target(SW_TRI_AVX2_TARGET), always_inline)) inline __m256i gradients8_avx2(__m256i n,
                                                                                          __m256d half_inv_area) {
    const __m256d h8192 = _mm256_mul_pd(half_inv_area, _mm256_set1_pd(8192.0));
    const __m256i a = _mm256_abs_epi32(n);
    const __m256d lo = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)), h8192, half_inv_area);
    const __m256d hi = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)), h8192, half_inv_area);
    return _mm256_sign_epi32(_mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(lo)),
                                                     _mm256_cvttpd_epi32(hi), 1),
                             n);
}
#endif

// Up to three planes side by side in one 64-bit word, 21 bits apart. While
// each one fits, one addition steps all of them and shifts read each one
// out.
struct Packed {
    uint64_t origin, dx, dy;  // origin: the value at pixel (0, 0)

    uint64_t at(int x, int y) const { return origin + dx * (uint64_t)(int64_t)x + dy * (uint64_t)(int64_t)y; }
};

inline Packed pack(const Plane* p0, const Plane* p1 = nullptr, const Plane* p2 = nullptr) {
    uint64_t base = (uint64_t)p0->base;
    Packed k{0, (uint64_t)p0->gx, (uint64_t)p0->gy};
    if (p1) {
        base += (uint64_t)p1->base << 21;
        k.dx += (uint64_t)p1->gx << 21;
        k.dy += (uint64_t)p1->gy << 21;
    }
    if (p2) {
        base += (uint64_t)p2->base << 42;
        k.dx += (uint64_t)p2->gx << 42;
        k.dy += (uint64_t)p2->gy << 42;
    }
    k.origin = base - k.dx * (uint64_t)(int64_t)p0->x0 - k.dy * (uint64_t)(int64_t)p0->y0;
    return k;
}

#if defined(__SSE2__)
// Eight pixels of packed planes at once, where every drawn pixel's values
// fit (so bits 15-19 of each 21-bit lane are its 5-bit value): the steps
// 0..7 of up to three planes, and the 5-bit values of plane c at pixels
// 0..7 in 16-bit lanes from the first pixel's packed word f. Lanes past a
// span compute values nobody stores.
struct LaneSteps {
    __m128i lo[3], hi[3];
};

inline LaneSteps lane_steps(const Plane& p0, const Plane& p1, const Plane& p2) {
    LaneSteps s;
    const Plane* planes[3] = {&p0, &p1, &p2};
    for (int c = 0; c < 3; ++c) {
        const int d = (int)planes[c]->dx();
        s.lo[c] = _mm_set_epi32(3 * d, 2 * d, d, 0);
        s.hi[c] = _mm_add_epi32(s.lo[c], _mm_set1_epi32(4 * d));
    }
    return s;
}

inline __m128i lanes5(uint64_t f, const LaneSteps& s, int c) {
    const __m128i base = _mm_set1_epi32((int)((f >> (21 * c)) & 0x1FFFFF));
    const __m128i lo = _mm_srli_epi32(_mm_add_epi32(base, s.lo[c]), 15);
    const __m128i hi = _mm_srli_epi32(_mm_add_epi32(base, s.hi[c]), 15);
    return _mm_packs_epi32(lo, hi);
}

// The first n lanes all ones: kLaneMask + 8 - n.
alignas(16) inline constexpr uint16_t kLaneMask[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                       0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// Stores the first n of eight 16-bit lanes at dst; in_row: all eight
// columns lie in the row, so the others can be written back as they were.
inline void store_lanes(uint16_t* dst, __m128i v, int n, bool in_row) {
    if (n == 8) {
        _mm_storeu_si128((__m128i*)dst, v);
    } else if (in_row) {
        const __m128i m = _mm_loadu_si128((const __m128i*)(kLaneMask + 8 - n));
        const __m128i d = _mm_loadu_si128((const __m128i*)dst);
        _mm_storeu_si128((__m128i*)dst, _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, d)));
    } else {
        alignas(16) uint16_t tmp[8];
        _mm_store_si128((__m128i*)tmp, v);
        for (int k = 0; k < n; ++k) dst[k] = tmp[k];
    }
}
#endif

// Packed colour read: the 5-bit channels (bits 15-19 of each plane) gathered by
// one multiply: after the mask they sit at bits 0, 21 and 42; times
// 1 + 2^16 + 2^32 they land side by side at bits 32-46 with no other
// product overlapping them.
inline uint16_t packed_rgb555(uint64_t p) {
    const uint64_t x = (p >> 15) & 0x00007C0003E0001FULL;
    return (uint16_t)(((x * 0x0000000100010001ULL) >> 32) & 0x7FFF);
}

// A colour channel plane's value reduced to the 5 bits the VRAM holds:
// (v >> 12) clamped to 0..255, then >> 3.
inline uint16_t channel5(uint32_t v) {
    const int32_t c = (int32_t)v >> 15;
    return (uint16_t)(c < 0 ? 0 : (c > 31 ? 31 : c));
}

inline int texcoord(uint32_t v) { return (int)((v >> 12) & 0xFF); }

// A line-shaped triangle (its vertices collinear): a textured one draws
// nothing and takes no palette.
inline bool tri_is_line(const int* xs, const int* ys) {
    return (int64_t)(xs[1] - xs[0]) * (ys[2] - ys[0]) == (int64_t)(xs[2] - xs[0]) * (ys[1] - ys[0]);
}

// Rasterising functions on one target (vertices in command order).
void raster_flat_triangle(const RasterTarget& t, const int* xs, const int* ys, uint16_t colour);
void raster_gouraud_triangle(const RasterTarget& t, const int* xs, const int* ys, const uint32_t* cs);
// Textured triangles from their record: the flat-lit kind (the module's
// modulation factors, raw from the module state) and the shaded kind (the
// record's colours and raw bit); the perspective hint from the module state.
void raster_textured_record(const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g);
void raster_shaded_textured_record(const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g);
// The same for records whose u and v are bytes (0..255), as GP0 packets'.
void raster_textured_bytes_record(const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g);
void raster_shaded_textured_bytes_record(const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g);
// The packets' textured kinds while more than the native target's plain
// form is drawn (sw_triangle.cpp).
void packet_textured_others(const GrTriangle* g);
void packet_shaded_textured_others(const GrTriangle* g);

}  // namespace sw
