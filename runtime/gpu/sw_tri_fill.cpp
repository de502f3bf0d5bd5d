// Software back end: flat and Gouraud triangles on one target. Gouraud
// colours are three planes stepped together in one word wherever no
// channel can clamp (eight pixels at a time where the host has SSE2), else
// one 32-bit accumulator per channel with the clamp. Narrow triangles on the
// plain pipeline take the one-pass set-up, and those at most eight columns
// wide draw each row as one masked block: each channel's eight pixels in
// one AVX2 register where the host has it, in two SSE2 ones elsewhere.
#include "gpu/sw_span.h"
#include "gpu/sw_tri.h"

namespace sw {

void raster_flat_triangle(const RasterTarget& t, const int* xs, const int* ys, uint16_t colour) {
    Tri tri;
    if (!tri.setup(t, xs, ys)) return;
    const PixelState ps(t);
    if (ps.plain()) {
        const uint16_t word = (uint16_t)(colour | ps.set);
        walk(t, tri, [&](int y, uint16_t* line, int a, int b) {
            for (int x = a; x <= b; ++x) line[x] = word;
            mark_row(ps, y);
        });
        return;
    }
    const SpanStore store = span_store(ps, false);
    uint16_t colours[kChunk];
    std::fill(colours, colours + kChunk, colour);
    walk(t, tri, [&](int y, uint16_t* line, int a, int b) {
        bool any = false;
        for (int x = a; x <= b; x += kChunk)
            any |= store(line + x, colours, nullptr, std::min(kChunk, b - x + 1), ps.set);
        if (any) mark_row(ps, y);
    });
}

namespace {

#if defined(__SSE2__)
// Eight packed colours of pixels 0..7 from the first one's packed word.
inline __m128i rgb8(uint64_t p, const LaneSteps& s) {
    return _mm_or_si128(_mm_or_si128(lanes5(p, s, 0), _mm_slli_epi16(lanes5(p, s, 1), 5)),
                        _mm_slli_epi16(lanes5(p, s, 2), 10));
}
#endif

// rows(span) walks the triangle: Tri's walk or SmallTri's.
template <bool kPlain, class Rows>
void gouraud_packed(const RasterTarget& t, Rows&& rows, const PixelState& ps, const Packed pk, const Plane* pl) {
    const uint64_t d = pk.dx;
    const uint16_t set = ps.set;
#if defined(__SSE2__)
    // Eight pixels per step: the packed form keeps every channel of a drawn
    // pixel inside its lane.
    const LaneSteps steps = lane_steps(pl[0], pl[1], pl[2]);
    const __m128i set8 = _mm_set1_epi16((short)set);
    const int in_row_last = (int)t.stride - 8;
    if constexpr (kPlain) {
        rows([&](int y, uint16_t* line, int a, int b) {
            uint64_t p = pk.at(a, y);
            if (b - a < 3) {
                // Too short for a vector step to pay.
                for (int x = a; x <= b; ++x, p += d) line[x] = (uint16_t)(packed_rgb555(p) | set);
            } else {
                for (int x = a; x <= b; x += 8, p += 8 * d)
                    store_lanes(line + x, _mm_or_si128(rgb8(p, steps), set8), std::min(8, b - x + 1),
                                x <= in_row_last);
            }
            mark_row(ps, y);
        });
    } else {
        const SpanStore store = span_store(ps, false);
        alignas(16) uint16_t colours[kChunk];
        rows([&](int y, uint16_t* line, int a, int b) {
            uint64_t p = pk.at(a, y);
            bool any = false;
            for (int x = a; x <= b; x += kChunk) {
                const int n = std::min(kChunk, b - x + 1);
                for (int k = 0; k < n; k += 8, p += 8 * d) _mm_store_si128((__m128i*)(colours + k), rgb8(p, steps));
                any |= store(line + x, colours, nullptr, n, set);
            }
            if (any) mark_row(ps, y);
        });
    }
#else
    if constexpr (kPlain) {
        rows([&](int y, uint16_t* line, int a, int b) {
            uint64_t p = pk.at(a, y);
            for (int x = a; x <= b; ++x, p += d) line[x] = (uint16_t)(packed_rgb555(p) | set);
            mark_row(ps, y);
        });
    } else {
        const SpanStore store = span_store(ps, false);
        uint16_t colours[kChunk];
        rows([&](int y, uint16_t* line, int a, int b) {
            uint64_t p = pk.at(a, y);
            bool any = false;
            for (int x = a; x <= b; x += kChunk) {
                const int n = std::min(kChunk, b - x + 1);
                for (int k = 0; k < n; ++k, p += d) colours[k] = packed_rgb555(p);
                any |= store(line + x, colours, nullptr, n, set);
            }
            if (any) mark_row(ps, y);
        });
    }
#endif
}

void gouraud_clamped(const RasterTarget& t, const Tri& tri, const PixelState& ps, const Plane* pl) {
    const SpanStore store = span_store(ps, false);
    const bool plain = ps.plain();
    const uint16_t set = ps.set;
    const uint32_t dr = pl[0].dx(), dg = pl[1].dx(), db = pl[2].dx();
    uint16_t colours[kChunk];
    walk(t, tri, [&](int y, uint16_t* line, int a, int b) {
        uint32_t r = pl[0].at(a, y), g = pl[1].at(a, y), bl = pl[2].at(a, y);
        bool any = false;
        for (int x = a; x <= b; x += kChunk) {
            const int n = std::min(kChunk, b - x + 1);
            uint16_t* dst = plain ? line + x : colours;
            for (int k = 0; k < n; ++k, r += dr, g += dg, bl += db)
                dst[k] = (uint16_t)((channel5(r) | (channel5(g) << 5) | (channel5(bl) << 10)) | (plain ? set : 0));
            any |= plain || store(line + x, colours, nullptr, n, set);
        }
        if (any) mark_row(ps, y);
    });
}

}  // namespace

// Narrow triangles on the plain pipeline: the set-up in one pass (SmallTri)
// and the packed spans. False when the triangle is not of that kind;
// nothing is drawn then.
__attribute__((always_inline)) inline bool gouraud_small(const RasterTarget& t, const int* xs, const int* ys,
                                                         const uint32_t* cs, const PixelState& ps) {
    SmallTri tri;
    const int ready = tri.setup(t, xs, ys);
    if (ready <= 0) return ready == 0;
    Plane pl[3];
    for (int c = 0; c < 3; ++c) {
        const int sh = 8 * c;
        pl[c] = tri.plane((int)((cs[0] >> sh) & 0xFF), (int)((cs[1] >> sh) & 0xFF), (int)((cs[2] >> sh) & 0xFF));
    }
    if (!tri.all_fit_0_255(std::max({abs_gx(pl[0]), abs_gx(pl[1]), abs_gx(pl[2])}))) return false;
#if defined(__SSE2__)
    // At most eight columns wide, inside the row: every row is one block
    // of eight pixels from the leftmost column, whose channel lanes step
    // from row to row; the span's columns are picked by a mask. Lanes
    // outside the triangle may hold anything: they are never stored.
    const int bx0 = std::min({xs[0], xs[1], xs[2]});
    if (std::max({xs[0], xs[1], xs[2]}) - bx0 <= 8 && bx0 >= 0 && bx0 + 8 <= (int)t.stride) {
        __m128i lo[3], hi[3], dy[3];
        for (int c = 0; c < 3; ++c) {
            const int d = (int)pl[c].dx();
            lo[c] = _mm_add_epi32(_mm_set1_epi32((int)pl[c].at(bx0, tri.first)), _mm_set_epi32(3 * d, 2 * d, d, 0));
            hi[c] = _mm_add_epi32(lo[c], _mm_set1_epi32(4 * d));
            dy[c] = _mm_set1_epi32((int)(uint32_t)pl[c].gy);
        }
        const __m128i column = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i set8 = _mm_set1_epi16((short)ps.set);
        const bool mark = ps.mark;
        walk<false, true>(t, tri, [&](int y, uint16_t* line, int a, int b) {
            if (a <= b) {
                __m128i rgb = set8;
                for (int c = 0; c < 3; ++c) {
                    const __m128i v = _mm_packs_epi32(_mm_srli_epi32(lo[c], 15), _mm_srli_epi32(hi[c], 15));
                    rgb = _mm_or_si128(rgb, _mm_slli_epi16(v, 5 * c));
                }
                // Lanes a - bx0 .. b - bx0.
                const __m128i keep = _mm_or_si128(_mm_cmplt_epi16(column, _mm_set1_epi16((short)(a - bx0))),
                                                  _mm_cmpgt_epi16(column, _mm_set1_epi16((short)(b - bx0))));
                uint16_t* dst = line + bx0;
                const __m128i old = _mm_loadu_si128((const __m128i*)dst);
                _mm_storeu_si128((__m128i*)dst, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, rgb)));
                if (mark) gpu_vram_dirty_mark_row_impl(y);
            }
            for (int c = 0; c < 3; ++c) {
                lo[c] = _mm_add_epi32(lo[c], dy[c]);
                hi[c] = _mm_add_epi32(hi[c], dy[c]);
            }
        });
        return true;
    }
#endif
    gouraud_packed<true>(t, [&](auto&& span) { walk(t, tri, span); }, ps, pack(&pl[0], &pl[1], &pl[2]), pl);
    return true;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace {

// Gouraud triangles at most eight columns wide (bx0 .. bx1), inside the
// row, on the plain pipeline: every row one block of eight pixels from
// the leftmost column, each channel's eight lanes in one AVX2 register
// stepped from row to row, the six gradients in one pass and the row's
// columns by NarrowEdges. False, with nothing drawn, when the set-up is
// not small or a channel can leave 0..255: the other forms decide then.
template <bool kMark>
__attribute__((target(SW_TRI_AVX2_TARGET), noinline)) bool narrow_gouraud_avx2(const RasterTarget& t, const int* xs,
                                                                  const int* ys, const uint32_t* cs, int bx0,
                                                                  int bx1, uint16_t set_bit) {
    NarrowTri tri;
    const int ready = tri.setup(t, xs, ys, bx0, bx1);
    if (ready <= 0) return ready == 0;
    // The channel bytes of each vertex in lanes 0..3 and again in 4..7
    // (lane 3 unused): gx's numerators below, gy's above, one division
    // pass for all six.
    const __m256i a0 = _mm256_cvtepu8_epi32(_mm_set1_epi32((int)cs[0]));
    const __m256i d1 = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_set1_epi32((int)cs[1])), a0);
    const __m256i d2 = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_set1_epi32((int)cs[2])), a0);
    const __m256i by_d1 = _mm256_set_m128i(_mm_set1_epi32((int)-tri.ex2), _mm_set1_epi32((int)tri.ey2));
    const __m256i by_d2 = _mm256_set_m128i(_mm_set1_epi32((int)tri.ex1), _mm_set1_epi32((int)-tri.ey1));
    const __m256i g = gradients8_avx2(_mm256_add_epi32(_mm256_mullo_epi32(d1, by_d1), _mm256_mullo_epi32(d2, by_d2)),
                                      _mm256_set1_pd(tri.half_inv_area));
    const __m128i gx = _mm256_castsi256_si128(g), gy = _mm256_extracti128_si256(g, 1);
    __m128i m = _mm_abs_epi32(gx);
    m = _mm_max_epi32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0x01)), _mm_shuffle_epi32(m, 0x02));
    if (!tri.all_fit_0_255((int64_t)(uint32_t)_mm_cvtsi128_si32(m))) return false;
    // Each plane at (bx0, first row), modulo 2^32 as Plane::at.
    const __m128i start = _mm_add_epi32(
        _mm_add_epi32(_mm_slli_epi32(_mm256_castsi256_si128(a0), 12), _mm_set1_epi32(2048)),
        _mm_add_epi32(_mm_mullo_epi32(gx, _mm_set1_epi32(bx0 - tri.x0)), _mm_mullo_epi32(gy, _mm_set1_epi32(tri.first - tri.y0))));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i r_gx = _mm256_broadcastd_epi32(gx), g_gx = _mm256_broadcastd_epi32(_mm_srli_si128(gx, 4)),
                  b_gx = _mm256_broadcastd_epi32(_mm_srli_si128(gx, 8));
    __m256i r = _mm256_add_epi32(_mm256_broadcastd_epi32(start), _mm256_mullo_epi32(lane, r_gx));
    __m256i gr = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm_srli_si128(start, 4)), _mm256_mullo_epi32(lane, g_gx));
    __m256i b = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm_srli_si128(start, 8)), _mm256_mullo_epi32(lane, b_gx));
    const __m256i r_dy = _mm256_broadcastd_epi32(gy), g_dy = _mm256_broadcastd_epi32(_mm_srli_si128(gy, 4)),
                  b_dy = _mm256_broadcastd_epi32(_mm_srli_si128(gy, 8));
    // A drawn pixel's channel is bits 15..19 of its lane.
    const __m256i green = _mm256_set1_epi32(0x3E0), blue = _mm256_set1_epi32(0x7C00);
    const __m128i set16 = _mm_set1_epi16((short)set_bit);
    NarrowEdges edges;
    const size_t stride = t.stride;
    uint16_t* line = t.pixels + (size_t)tri.first * stride + bx0;
    // The rows counted by their line: y only where dirty rows are marked.
    uint16_t* const turn_line = line + (size_t)(edges.init_scalar(tri, bx0) - tri.first) * stride;
    uint16_t* const end_line = line + (size_t)(tri.last + 1 - tri.first) * stride;
    int y = tri.first;
    for (uint16_t* end = turn_line;; end = end_line) {
        for (; line != end; ++y, line += stride) {
            const __m128i span = edges.span();
            const __m256i rgb = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(r, 15),
                                                                _mm256_and_si256(_mm256_srli_epi32(gr, 10), green)),
                                                _mm256_and_si256(_mm256_srli_epi32(b, 5), blue));
            const __m128i out = _mm_or_si128(
                _mm_packus_epi32(_mm256_castsi256_si128(rgb), _mm256_extracti128_si256(rgb, 1)), set16);
            const __m128i old = _mm_loadu_si128((const __m128i*)line);
            _mm_storeu_si128((__m128i*)line, _mm_blendv_epi8(old, out, span));
            if (kMark && _mm_movemask_epi8(span) != 0) gpu_vram_dirty_mark_row_impl(y);
            r = _mm256_add_epi32(r, r_dy);
            gr = _mm256_add_epi32(gr, g_dy);
            b = _mm256_add_epi32(b, b_dy);
        }
        if (line == end_line) return true;
        edges.turn();
    }
}

}  // namespace
#endif

void raster_gouraud_triangle(const RasterTarget& t, const int* xs, const int* ys, const uint32_t* cs) {
    {
        const PixelState ps(t);
        const int bx0 = std::min({xs[0], xs[1], xs[2]}), bx1 = std::max({xs[0], xs[1], xs[2]});
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        if (g_tri_avx2 && ps.plain() && bx1 - bx0 <= 8 && bx0 >= 0 && bx0 + 8 <= (int)t.stride &&
            (ps.mark ? narrow_gouraud_avx2<true>(t, xs, ys, cs, bx0, bx1, ps.set)
                     : narrow_gouraud_avx2<false>(t, xs, ys, cs, bx0, bx1, ps.set)))
            return;
#endif
        // Wider spans gain more from the general form's layout than the
        // one-pass set-up saves.
        if (ps.plain() && bx1 - bx0 < kSmallWidth && gouraud_small(t, xs, ys, cs, ps)) return;
    }
    Tri tri;
    if (!tri.setup(t, xs, ys)) return;
    const Solver solver(tri);
    Plane pl[3];
    for (int c = 0; c < 3; ++c) {
        const int sh = 8 * c;
        pl[c] = solver.plane((int)((cs[0] >> sh) & 0xFF), (int)((cs[1] >> sh) & 0xFF), (int)((cs[2] >> sh) & 0xFF),
                             true);
    }
    const PixelState ps(t);
    const int64_t g = std::max({abs_gx(pl[0]), abs_gx(pl[1]), abs_gx(pl[2])});
    if (solver.all_fit_0_255(g) || (solver.fits(pl[0]) && solver.fits(pl[1]) && solver.fits(pl[2]))) {
        // No channel can clamp: the three step together.
        const Packed pk = pack(&pl[0], &pl[1], &pl[2]);
        auto rows = [&](auto&& span) { walk(t, tri, span); };
        if (ps.plain())
            gouraud_packed<true>(t, rows, ps, pk, pl);
        else
            gouraud_packed<false>(t, rows, ps, pk, pl);
        return;
    }
    gouraud_clamped(t, tri, ps, pl);
}

}  // namespace sw
