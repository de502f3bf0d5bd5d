// Software back end: textured and shaded-textured triangles on one target.
// Texture coordinates (and the shaded kind's colours) are planes; where
// none can leave 0..255 they step packed in one or two words and each pixel
// is read, coloured and stored in one pass (shaded spans eight pixels at a
// time where no store can reach the page), otherwise one 32-bit
// accumulator per attribute wraps or clamps it. Perspective weights and
// filtering take a pixel-by-pixel form that evaluates every attribute at
// the pixel. Palette entries come from the palette cache. The page, palette
// and window set-up is kept from one triangle to the next while they stay
// the same. Small triangles on the plain
// pipeline without a window take the one-pass set-up before any of this;
// those at most eight columns wide draw each row as one block of eight
// pixels: every colouring in one AVX2 register where the host has it (4-bit
// texels with AVX-512's masks and permutes where it has those), the shaded
// kind in the SSE2 form elsewhere.
#include <stddef.h>
#include <string.h>

#include <type_traits>

#include "gpu/sw_renderer.h"
#include "gpu/sw_span.h"
#include "gpu/sw_tri.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sw {

namespace {

// A textured triangle's attributes on one target: texture coordinates and,
// for the shaded kind, the three colour channels.
struct TexPlanes {
    Plane u, v, r, g, b;
};

// Spans up to this many pixels go pixel by pixel in one loop; longer ones
// in chunks whose stages vectorise.
constexpr int kShortSpan = 12;

template <bool kShaded, int kDepth, bool kPlain>
void textured_spans(const RasterTarget& t, const Tri& tri, const TexPlanes& pl,
                    const TexSource& source, bool raw) {
    const PixelState ps(t);
    const SpanStore store = span_store(ps, true);
    const int mr = g_sw.mod_r, mg = g_sw.mod_g, mb = g_sw.mod_b;
    const uint16_t set = ps.set;
    // Factors of 16 leave texels as they are.
    const bool as_is = raw || (!kShaded && mr == 16 && mg == 16 && mb == 16);
    // Local copies: nothing the loops store can alias them, so they stay in
    // registers and the loops vectorise.
    const TexSource src = source;
    const uint32_t du = pl.u.dx(), dv = pl.v.dx();
    const uint32_t dr = kShaded ? pl.r.dx() : 0, dg = kShaded ? pl.g.dx() : 0, db = kShaded ? pl.b.dx() : 0;
    // When no store can reach the page, a chunk reads all its
    // texels before it stores; otherwise pixel by pixel.
    const int* xs = tri.xs;
    const int* ys = tri.ys;
    const int bx0 = std::min({xs[0], xs[1], xs[2]}), bx1 = std::max({xs[0], xs[1], xs[2]});
    const int by0 = std::min({ys[0], ys[1], ys[2]}), by1 = std::max({ys[0], ys[1], ys[2]});
    const bool apart = src.disjoint_box(t, by0, by1, bx0, bx1);
    int at[kChunk], shift[kChunk];
    uint16_t fr[kChunk], fg[kChunk], fb[kChunk];
    TexelChunk tc;
    walk(t, tri, [&](int y, uint16_t* line, int a, int b) {
        uint32_t u = pl.u.at(a, y), v = pl.v.at(a, y);
        uint32_t r = 0, g = 0, bl = 0;
        if constexpr (kShaded) {
            r = pl.r.at(a, y);
            g = pl.g.at(a, y);
            bl = pl.b.at(a, y);
        }
        bool any = false;
        if (b - a < kShortSpan || !apart) {
            for (int x = a; x <= b; ++x) {
                int sh;
                const int where = src.where<kDepth>(texcoord(u), texcoord(v), &sh);
                u += du;
                v += dv;
                uint16_t fr1 = 0, fg1 = 0, fb1 = 0;
                if constexpr (kShaded) {
                    fr1 = channel5(r);
                    fg1 = channel5(g);
                    fb1 = channel5(bl);
                    r += dr;
                    g += dg;
                    bl += db;
                }
                const uint16_t texel = src.read<kDepth>(where, sh);
                if (texel == 0) continue;
                uint16_t colour;
                if (as_is)
                    colour = texel & 0x7FFF;
                else if constexpr (kShaded)
                    colour = modulate(texel, fr1, fg1, fb1);
                else
                    colour = modulate(texel, mr, mg, mb);
                if constexpr (kPlain) {
                    line[x] = (uint16_t)(colour | (texel & 0x8000) | set);
                    any = true;
                } else {
                    any |= ps.put_textured(line + x, colour, texel);
                }
            }
            if (any) mark_row(ps, y);
            return;
        }
        for (int x = a; x <= b; x += kChunk) {
            const int n = std::min(kChunk, b - x + 1);
            for (int k = 0; k < n; ++k) {
                const uint32_t uk = u + (uint32_t)k * du, vk = v + (uint32_t)k * dv;
                at[k] = src.where<kDepth>(texcoord(uk), texcoord(vk), &shift[k]);
            }
            u += (uint32_t)n * du;
            v += (uint32_t)n * dv;
            if constexpr (kShaded) {
                for (int k = 0; k < n; ++k) {
                    fr[k] = channel5(r + (uint32_t)k * dr);
                    fg[k] = channel5(g + (uint32_t)k * dg);
                    fb[k] = channel5(bl + (uint32_t)k * db);
                }
                r += (uint32_t)n * dr;
                g += (uint32_t)n * dg;
                bl += (uint32_t)n * db;
            }
            for (int k = 0; k < n; ++k) tc.texel[k] = src.read<kDepth>(at[k], shift[k]);
            tc.colours<kShaded>(n, as_is, fr, fg, fb, mr, mg, mb);
            any |= store(line + x, tc.colour, tc.texel, n, set);
        }
        if (any) mark_row(ps, y);
    });
}

// Everything a packed span needs, passed by value so it stays in
// registers. The packed form runs only where the page columns do not wrap
// at column 1024, so the page is a plain pointer (the palette is the
// cache's).
struct TexSpanArgs {
    const uint16_t* page;  // VRAM row 0 of the texture page, at its x base
    const uint16_t* clut;  // palette entry 0
    int keep_u, set_u, keep_v, set_v;
    const uint16_t* mod_r;  // kMod555 rows of the flat-lit factors
    const uint16_t* mod_g;
    const uint16_t* mod_b;
    uint16_t set;
    int vector_last;  // last column at which eight pixels stay in the row
};

// True when the page's columns stay left of column 1024 (the palette is
// the cache's, which never wraps).
inline bool wrap_free(const TexSource& src) {
    const int cols = src.depth == 0 ? 64 : (src.depth == 1 ? 128 : 256);
    return src.base + cols <= 1024;
}

// The texel at the packed coordinates; without a window u and v are
// used as they are.
template <int kDepth, bool kWindow>
inline uint16_t packed_texel(const TexSpanArgs& g, uint64_t puv) {
    if constexpr (kWindow) {
        const uint32_t u = (((uint32_t)(puv >> 12) & 0xFF) & (uint32_t)g.keep_u) | (uint32_t)g.set_u;
        const uint32_t row = ((((uint32_t)(puv >> 33) & 0xFF) & (uint32_t)g.keep_v) | (uint32_t)g.set_v) << 10;
        const uint16_t* line = g.page + row;
        if constexpr (kDepth == 0)
            return g.clut[(line[u >> 2] >> ((u & 3) * 4)) & 0xF];
        else if constexpr (kDepth == 1)
            return g.clut[(line[u >> 1] >> ((u & 1) * 8)) & 0xFF];
        else
            return line[u];
    } else {
        // Word column, row and the index's bit position straight from the
        // packed coordinates.
        const uint32_t row = (uint32_t)(puv >> 23) & 0x3FC00;  // v * 1024
        if constexpr (kDepth == 0) {
            const uint32_t word = g.page[row + ((uint32_t)(puv >> 14) & 0x3F)];
            return g.clut[(word >> ((uint32_t)(puv >> 10) & 12)) & 0xF];
        } else if constexpr (kDepth == 1) {
            const uint32_t word = g.page[row + ((uint32_t)(puv >> 13) & 0x7F)];
            return g.clut[(word >> ((uint32_t)(puv >> 9) & 8)) & 0xFF];
        } else {
            return g.page[row + ((uint32_t)(puv >> 12) & 0xFF)];
        }
    }
}

// Colour of a texel: raw, modulated by the packed factors (shaded) or by
// the flat-lit factors.
template <bool kShaded, bool kAsIs>
inline uint16_t packed_colour(const TexSpanArgs& g, uint16_t t, uint64_t f) {
    if constexpr (kAsIs) {
        return t & 0x7FFF;
    } else if constexpr (kShaded) {
        return (uint16_t)(kMod555.r[((f >> 10) & 0x3E0) | (t & 31)] | kMod555.g[((f >> 31) & 0x3E0) | ((t >> 5) & 31)] |
                          kMod555.b[((f >> 52) & 0x3E0) | ((t >> 10) & 31)]);
    } else {
        return (uint16_t)(g.mod_r[t & 31] | g.mod_g[(t >> 5) & 31] | g.mod_b[(t >> 10) & 31]);
    }
}

// Shaded texels eight at a time (the packed form, lanes of sw_tri.h).
#if defined(__SSE2__)
constexpr bool kShade8 = true;
using ShadeSteps = LaneSteps;
inline ShadeSteps shade_steps(const TexPlanes& pl) { return lane_steps(pl.r, pl.g, pl.b); }

// The modulated colours of eight texels t whose first pixel has the packed
// factors f.
inline __m128i shade8(__m128i t, uint64_t f, const ShadeSteps& s) {
    const __m128i m31 = _mm_set1_epi16(31);
    __m128i out = _mm_setzero_si128();
    for (int c = 0; c < 3; ++c) {
        const __m128i channel = _mm_and_si128(_mm_srli_epi16(t, 5 * c), m31);
        const __m128i m = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(channel, lanes5(f, s, c)), 4), m31);
        out = _mm_or_si128(out, _mm_slli_epi16(m, 5 * c));
    }
    return out;
}

inline void shade8(const uint16_t* texel, uint64_t f, const ShadeSteps& s, uint16_t* colour) {
    _mm_storeu_si128((__m128i*)colour, shade8(_mm_loadu_si128((const __m128i*)texel), f, s));
}
#else
constexpr bool kShade8 = false;
struct ShadeSteps {};
inline ShadeSteps shade_steps(const TexPlanes&) { return {}; }
inline void shade8(const uint16_t*, uint64_t, const ShadeSteps&, uint16_t*) {}
#endif

// Reads, colours and stores pixels a..b of a row; plain pipelines store
// directly, others through the pixel write.
template <int kDepth, bool kWindow, bool kShaded, bool kAsIs, bool kPlain>
__attribute__((always_inline)) inline bool tex_span(const TexSpanArgs g, const PixelState& ps, uint16_t* line, int a, int b, uint64_t puv,
                     const uint64_t duv, uint64_t prgb, const uint64_t drgb, const ShadeSteps* steps) {
    bool any = false;
#if defined(__SSE2__)
    if constexpr (kShaded && !kAsIs && kPlain) {
        // Short spans stay pixel by pixel: most of the eight lanes would
        // be dropped.
        if (steps && b - a >= 3) {
            // No store can reach the page: eight texels are read
            // before any of them is stored. Past the span the coordinates
            // still address the page; those lanes are dropped and their
            // pixels written back unchanged.
            const __m128i set = _mm_set1_epi16((short)g.set);
            const __m128i bit15 = _mm_set1_epi16((short)0x8000);
            int drawn = 0;
            for (int x = a; x <= b; x += 8) {
                const int n = std::min(8, b - x + 1);
                // Only the lanes of the span are read; the others stay 0
                // (transparent). (Through a lambda: _mm_insert_epi16 may be
                // a macro.)
                auto fetch = [&g](uint64_t p) { return packed_texel<kDepth, kWindow>(g, p); };
                __m128i t = _mm_setzero_si128();
                switch (n) {
                case 8: t = _mm_insert_epi16(t, fetch(puv + 7 * duv), 7); [[fallthrough]];
                case 7: t = _mm_insert_epi16(t, fetch(puv + 6 * duv), 6); [[fallthrough]];
                case 6: t = _mm_insert_epi16(t, fetch(puv + 5 * duv), 5); [[fallthrough]];
                case 5: t = _mm_insert_epi16(t, fetch(puv + 4 * duv), 4); [[fallthrough]];
                case 4: t = _mm_insert_epi16(t, fetch(puv + 3 * duv), 3); [[fallthrough]];
                case 3: t = _mm_insert_epi16(t, fetch(puv + 2 * duv), 2); [[fallthrough]];
                case 2: t = _mm_insert_epi16(t, fetch(puv + duv), 1); [[fallthrough]];
                default: t = _mm_insert_epi16(t, fetch(puv), 0); break;
                }
                puv += 8 * duv;
                const __m128i c = _mm_or_si128(_mm_or_si128(shade8(t, prgb, *steps), _mm_and_si128(t, bit15)), set);
                prgb += 8 * drgb;
                const __m128i keep = _mm_cmpeq_epi16(t, _mm_setzero_si128());
                drawn |= ~_mm_movemask_epi8(keep) & 0xFFFF;
                uint16_t* dst = line + x;
                if (x <= g.vector_last) {
                    const __m128i d = _mm_loadu_si128((const __m128i*)dst);
                    _mm_storeu_si128((__m128i*)dst, _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, c)));
                } else {
                    alignas(16) uint16_t texel[8], colour[8];
                    _mm_store_si128((__m128i*)texel, t);
                    _mm_store_si128((__m128i*)colour, c);
                    for (int k = 0; k < n; ++k)
                        if (texel[k]) dst[k] = colour[k];
                }
            }
            return drawn != 0;
        }
    }
#endif
    for (int x = a; x <= b; ++x, puv += duv) {
        const uint16_t texel = packed_texel<kDepth, kWindow>(g, puv);
        const uint64_t factors = prgb;
        if constexpr (kShaded) prgb += drgb;
        if (texel == 0) continue;
        const uint16_t colour = packed_colour<kShaded, kAsIs>(g, texel, factors);
        if constexpr (kPlain) {
            line[x] = (uint16_t)(colour | (texel & 0x8000) | g.set);
            any = true;
        } else {
            any |= ps.put_textured(line + x, colour, texel);
        }
    }
    return any;
}

// The texels and colours of n pixels into arrays, for a chunked store.
template <int kDepth, bool kWindow, bool kShaded, bool kAsIs>
inline void tex_chunk(const TexSpanArgs g, uint16_t* texel, uint16_t* colour, int n, uint64_t puv, const uint64_t duv,
                      uint64_t prgb, const uint64_t drgb, const ShadeSteps* steps) {
    if constexpr (kShade8 && kShaded && !kAsIs) {
        if (steps) {
            for (int k = 0; k < n; ++k, puv += duv) texel[k] = packed_texel<kDepth, kWindow>(g, puv);
            for (int k = n; k < ((n + 7) & ~7); ++k) texel[k] = 0;
            for (int k = 0; k < n; k += 8, prgb += 8 * drgb) shade8(texel + k, prgb, *steps, colour + k);
            return;
        }
    }
    for (int k = 0; k < n; ++k, puv += duv) {
        const uint16_t t = packed_texel<kDepth, kWindow>(g, puv);
        texel[k] = t;
        colour[k] = packed_colour<kShaded, kAsIs>(g, t, prgb);
        if constexpr (kShaded) prgb += drgb;
    }
}

// The packed form of the fast path; non-plain pipelines collect a chunk and
// store it at once where no store can reach the page.
template <bool kShaded, int kDepth, bool kWindow, bool kPlain, bool kAsIs>
void textured_spans_packed(const RasterTarget& t, const Tri& tri, const TexPlanes& pl, const TexSource& src,
                           const TexSpanArgs& page_args, const PixelState& ps) {
    TexSpanArgs args = page_args;
    args.set = ps.set;
    args.vector_last = (int)t.stride - 8;
    const Packed uv = pack(&pl.u, &pl.v);
    const Packed rgb = kShaded ? pack(&pl.r, &pl.g, &pl.b) : Packed{0, 0, 0};
    bool apart = false;
    if constexpr (!kPlain || (kShade8 && kShaded && !kAsIs)) {
        const int* xs = tri.xs;
        const int* ys = tri.ys;
        const int bx0 = std::min({xs[0], xs[1], xs[2]}), bx1 = std::max({xs[0], xs[1], xs[2]});
        const int by0 = std::min({ys[0], ys[1], ys[2]}), by1 = std::max({ys[0], ys[1], ys[2]});
        apart = src.disjoint_box(t, by0, by1, bx0, bx1);
    }
    const SpanStore store = kPlain ? nullptr : span_store(ps, true);
    ShadeSteps shade{};
    if constexpr (kShade8 && kShaded && !kAsIs) shade = shade_steps(pl);
    const ShadeSteps* steps = apart ? &shade : nullptr;
    auto rows = [&](int y, uint16_t* line, int a, int b) {
        const uint64_t puv = uv.at(a, y);
        const uint64_t prgb = kShaded ? rgb.at(a, y) : 0;
        bool any;
        if (kPlain || !apart || b - a < kShortSpan) {
            any = tex_span<kDepth, kWindow, kShaded, kAsIs, kPlain>(args, ps, line, a, b, puv, uv.dx, prgb, rgb.dx,
                                                                 steps);
        } else {
            any = false;
            uint16_t texel[kChunk], colour[kChunk];
            uint64_t p = puv, q = prgb;
            for (int x = a; x <= b; x += kChunk) {
                const int n = std::min(kChunk, b - x + 1);
                tex_chunk<kDepth, kWindow, kShaded, kAsIs>(args, texel, colour, n, p, uv.dx, q, rgb.dx, steps);
                any |= store(line + x, colour, texel, n, ps.set);
                p += (uint64_t)n * uv.dx;
                q += (uint64_t)n * rgb.dx;
            }
        }
        if (any) mark_row(ps, y);
    };
    walk<kShaded>(t, tri, rows);
}

template <bool kShaded, int kDepth, bool kPlain, bool kAsIs>
void textured_spans_packed(const RasterTarget& t, const Tri& tri, const TexPlanes& pl, const TexSource& src,
                           const TexSpanArgs& args, const PixelState& ps) {
    if (src.window)
        textured_spans_packed<kShaded, kDepth, true, kPlain, kAsIs>(t, tri, pl, src, args, ps);
    else
        textured_spans_packed<kShaded, kDepth, false, kPlain, kAsIs>(t, tri, pl, src, args, ps);
}

// The texel path's set-up from page, CLUT, window and flat-lit factors,
// kept while the following triangles draw with the same: primitives of
// one model mostly share them. The palette cache holds the key's palette
// while the set-up holds: every load renews g_sw.tex_gen.
struct TexSetup {
    uint64_t key_clut;  // CLUT x and y (tex_clut_key)
    uint64_t key_gen;   // g_sw.tex_gen
    int key_page;       // the page bits used
    TexSource src;
    bool wrap_free;
    bool packed_ok;   // wrap-free and no window: the small forms may take it
    bool flat_as_is;  // flat-lit factors of 16 leave texels as they are
    TexSpanArgs args;  // set and vector_last are the target's
    // Wrap-free sources: the VRAM box the texels come from, inclusive, for
    // apart().
    int page_x0, page_x1, page_y0, page_y1;
    // Whether the AVX2 block may take the page: packed, and eight words
    // from any word of a page it reads by rows stay inside the buffer (so
    // no row tests it). Its 32-bit gathers of 4-bit words then never read
    // past the buffer either: the texel word is the low half.
    bool narrow_ok;
    // The AVX2 block's entries for this page (by host form, then dirty
    // tracking), by the record's colouring: flat-lit raw, flat-lit with the
    // kept factors, shaded raw, shaded. All null where the block may not
    // take the page.
    const void* narrow_flat_raw;
    const void* narrow_flat;
    const void* narrow_shaded_raw;
    const void* narrow_shaded;

    // src.disjoint_box() for a wrap-free source. x first: pages lie right
    // of the drawn buffers, where one test sees most triangles apart, and
    // the rows of both overlap often.
    bool apart(const RasterTarget& t, int y0, int y1, int x0, int x1) const {
        if (t.pixels != src.vram) return true;
        if (x1 >= page_x0 && x0 <= page_x1 && y0 <= page_y1 && y1 >= page_y0) return false;
        return true;
    }
    // The same out of line, for the small forms' set-up: the inline test
    // takes registers that their span loops are then short of.
    __attribute__((noinline)) bool apart_called(const RasterTarget& t, int y0, int y1, int x0, int x1) const {
        return apart(t, y0, y1, x0, x1);
    }
};

TexSetup g_tex_setup{~0ull, ~0ull, -1, {}, false, false, false, {}, 0, 0, 0, 0, false, nullptr, nullptr, nullptr, nullptr};

// Sets the set-up's narrow entries from its depth, factors and narrow_ok.
void narrow_entries_of(TexSetup& s);

// The set-up's key: tex_clut_key (the record holds CLUT x and y side by
// side) with the page bits used.
constexpr int kTexPageKeyBits = 0x19F;
static_assert(offsetof(GrTriangle, clut_y) == offsetof(GrTriangle, clut_x) + sizeof(int),
              "the record's CLUT x and y side by side, read as one key");

__attribute__((noinline)) const TexSetup& tex_setup_fill(int texpage, int clut_x, int clut_y) {
    TexSetup& s = g_tex_setup;
    s.key_clut = tex_clut_key(clut_x, clut_y);
    s.key_page = texpage & kTexPageKeyBits;
    palette_use(s.key_clut, texpage);
    s.key_gen = g_sw.tex_gen;
    s.src = TexSource(texpage);
    s.wrap_free = wrap_free(s.src);
    s.packed_ok = s.wrap_free && !s.src.window;
    s.flat_as_is = g_sw.mod_r == 16 && g_sw.mod_g == 16 && g_sw.mod_b == 16;
    s.args = TexSpanArgs{s.src.vram + (size_t)s.src.ybit * 1024 + s.src.base,
                         s.src.clut,
                         s.src.keep_u,
                         s.src.set_u,
                         s.src.keep_v,
                         s.src.set_v,
                         kMod555.r + 32 * (g_sw.mod_r & 31),
                         kMod555.g + 32 * (g_sw.mod_g & 31),
                         kMod555.b + 32 * (g_sw.mod_b & 31),
                         0,
                         0};
    const int depth = s.src.depth;
    s.page_x0 = s.src.base;
    s.page_x1 = s.src.base + (depth == 0 ? 64 : (depth == 1 ? 128 : 256)) - 1;
    s.page_y0 = s.src.ybit;
    s.page_y1 = s.src.ybit + 255;
    const uint16_t* page_row0 = s.args.page;
    const int col_mask = depth == 0 ? 0x3F : (depth == 1 ? 0x7F : 0xFF);
    // Sixteen bytes from any byte of a row's last word: up to word col_mask + 8.
    const bool row_load_ok = (size_t)(page_row0 - s.src.vram) + 255 * 1024 + col_mask + 9 <= (size_t)1024 * 512;
    s.narrow_ok = s.packed_ok && (depth == 1 || row_load_ok);
    narrow_entries_of(s);
    return s;
}

// Whether the kept set-up is the one for this page, CLUT and state.
inline bool tex_setup_holds(uint64_t clut_key, int texpage) {
    const TexSetup& s = g_tex_setup;
    return clut_key == s.key_clut && (texpage & kTexPageKeyBits) == s.key_page && g_sw.tex_gen == s.key_gen;
}

inline const TexSetup& tex_setup(int texpage, int clut_x, int clut_y) {
    if (tex_setup_holds(tex_clut_key(clut_x, clut_y), texpage)) return g_tex_setup;
    return tex_setup_fill(texpage, clut_x, clut_y);
}

#if defined(__SSE2__)
// Eight texels read one by one into 16-bit lanes: fetch(k) for lane k.
template <class Fetch>
__attribute__((always_inline)) inline __m128i gather8(Fetch&& fetch) {
    __m128i t = _mm_cvtsi32_si128(fetch(0));
    t = _mm_insert_epi16(t, fetch(1), 1);
    t = _mm_insert_epi16(t, fetch(2), 2);
    t = _mm_insert_epi16(t, fetch(3), 3);
    t = _mm_insert_epi16(t, fetch(4), 4);
    t = _mm_insert_epi16(t, fetch(5), 5);
    t = _mm_insert_epi16(t, fetch(6), 6);
    t = _mm_insert_epi16(t, fetch(7), 7);
    return t;
}

// Shaded textured triangles at most eight columns wide, inside the row,
// where no store can reach the page: every row is one block of
// eight pixels from
// the leftmost column. Each attribute is two vectors of four 32-bit lanes
// stepped from row to row, so a row costs no per-pixel set-up: texel
// addresses come from the u and v lanes, the eight texels are read one by
// one, and modulation, the transparent-texel test and the span's columns
// are applied to all eight at once. Lanes outside the triangle hold values
// nobody stores; their addresses are masked into the page.
// Lanes k >= n all ones: kFromLane + 8 - n.
alignas(16) inline constexpr uint16_t kFromLane[16] = {0,      0,      0,      0,      0,      0,      0,      0,
                                                       0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

template <int kDepth, bool kMark>
__attribute__((always_inline)) inline void textured_block(const RasterTarget& t, const SmallTri& tri,
                                                          const TexPlanes& pl, int bx0, const TexSpanArgs& g) {
    constexpr int kPlanes = 5;
    const Plane* planes[5] = {&pl.u, &pl.v, &pl.r, &pl.g, &pl.b};
    __m128i lo[kPlanes], hi[kPlanes], dy[kPlanes];
    for (int c = 0; c < kPlanes; ++c) {
        const int d = (int)planes[c]->dx();
        lo[c] = _mm_add_epi32(_mm_set1_epi32((int)planes[c]->at(bx0, tri.first)), _mm_set_epi32(3 * d, 2 * d, d, 0));
        hi[c] = _mm_add_epi32(lo[c], _mm_set1_epi32(4 * d));
        dy[c] = _mm_set1_epi32((int)(uint32_t)planes[c]->gy);
    }
    const __m128i ones = _mm_set1_epi16(-1);
    const __m128i set8 = _mm_set1_epi16((short)g.set);
    const __m128i m31 = _mm_set1_epi16(31);
    const __m128i bit15 = _mm_set1_epi16((short)0x8000);
    const uint16_t* page = g.page;
    const uint16_t* clut = g.clut;
    // Word offsets in the page (v * 1024 plus the column) and the index's
    // bit position, per lane.
    constexpr int kColShift = kDepth == 0 ? 14 : (kDepth == 1 ? 13 : 12);
    constexpr int kColMask = kDepth == 0 ? 0x3F : (kDepth == 1 ? 0x7F : 0xFF);
    const __m128i row_mask = _mm_set1_epi32(0x3FC00), col_mask = _mm_set1_epi32(kColMask);
    const __m128i sh_mask = _mm_set1_epi32(kDepth == 0 ? 12 : 8);
    alignas(16) uint32_t off[8], sh[8];
    auto fetch = [&](int k) __attribute__((always_inline)) -> int {
        const uint32_t word = page[off[k]];
        if constexpr (kDepth == 0)
            return clut[(word >> sh[k]) & 0xF];
        else if constexpr (kDepth == 1)
            return clut[(word >> sh[k]) & 0xFF];
        else
            return (int)word;
    };
    walk<false, true>(t, tri, [&](int y, uint16_t* line, int a, int b) __attribute__((always_inline)) {
        if (a <= b) {
            for (int h = 0; h < 2; ++h) {
                const __m128i u = h ? hi[0] : lo[0], v = h ? hi[1] : lo[1];
                const __m128i o = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 2), row_mask),
                                               _mm_and_si128(_mm_srli_epi32(u, kColShift), col_mask));
                _mm_store_si128((__m128i*)(off + 4 * h), o);
                if constexpr (kDepth < 2)
                    _mm_store_si128((__m128i*)(sh + 4 * h),
                                    _mm_and_si128(_mm_srli_epi32(u, kDepth == 0 ? 10 : 9), sh_mask));
            }
            const __m128i tx = gather8(fetch);
            __m128i out = _mm_or_si128(_mm_and_si128(tx, bit15), set8);
            for (int c = 0; c < 3; ++c) {
                const __m128i f = _mm_packs_epi32(_mm_srli_epi32(lo[2 + c], 15), _mm_srli_epi32(hi[2 + c], 15));
                const __m128i ch = _mm_and_si128(_mm_srli_epi16(tx, 5 * c), m31);
                const __m128i m = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(ch, f), 4), m31);
                out = _mm_or_si128(out, _mm_slli_epi16(m, 5 * c));
            }
            // Lanes a - bx0 .. b - bx0 with an opaque texel.
            const __m128i span = _mm_and_si128(_mm_loadu_si128((const __m128i*)(kFromLane + 8 - (a - bx0))),
                                               _mm_loadu_si128((const __m128i*)(kLaneMask + 7 - (b - bx0))));
            const __m128i keep = _mm_or_si128(_mm_cmpeq_epi16(tx, _mm_setzero_si128()), _mm_xor_si128(span, ones));
            uint16_t* dst = line + bx0;
            const __m128i old = _mm_loadu_si128((const __m128i*)dst);
            _mm_storeu_si128((__m128i*)dst, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, out)));
            if (kMark && _mm_movemask_epi8(keep) != 0xFFFF) gpu_vram_dirty_mark_row_impl(y);
        }
        for (int c = 0; c < kPlanes; ++c) {
            lo[c] = _mm_add_epi32(lo[c], dy[c]);
            hi[c] = _mm_add_epi32(hi[c], dy[c]);
        }
    });
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SW_TRI_AVX2 1

// The AVX2 block's row constants, eight equal lanes each. Per colour
// channel c of the modulation (kMod + 3c ..): the channel where a texel in
// the upper half has it, the product's saturation (31 << 5c after the
// floor of a sixteenth, four bits up) and the 5-bit result four bits up.
// Then the page row and word column masks, the bits past the one-load
// limit, the index bit masks, the palette shuffle's zero bytes and bit 15;
// then the row mask, the one-load limit and the index bit for byte
// offsets (their column needs no mask: u is taken 4096 times), all bits
// but the lowest, zero (compared from memory, where a register zero would
// be made again in every row), and the bits below the page row of a byte
// offset. Last, the shaded 4-bit block's two-row shuffles (two_row_pass),
// the same in both halves: both rows' words back to rows, and each
// half's long and short edge column in every word.
// Read from memory in the row loop, so the set-up builds none of them.
enum BlockConst {
    kMod = 0,
    kRowMask = 9,
    kColMask4 = 10,  // + depth
    kPastSeven = 13,
    kNibbleBit = 14,
    kNibble = 15,
    kClutZeros = 16,
    kByteBit = 17,
    kBit15 = 18,
    kRowMaskBytes = 19,
    kPastFifteen = 20,
    kNibbleInByte = 21,
    kWordStart = 22,
    kZero = 23,
    kLowEleven = 24,
    kWordBit15 = 25,  // per 16-bit lane: bit 15, and the palette shuffle's zero byte
    kWord31 = 26,
    kWordGreen = 27,
    kWordBlue = 28,
    kWordNibbles = 29,  // per 16-bit lane: the low four bits
    kEqualConsts = 30,
    kTwoRowApart = 30,
    kTwoRowAlong = 31,
    kTwoRowAcross = 32,
    kBlockConsts = 33
};

struct BlockConstTable {
    alignas(32) uint32_t v[kBlockConsts][8];
    constexpr BlockConstTable() : v() {
        const uint32_t value[kEqualConsts] = {0x1F0000,  0x1FF,      0x1F0,   0x3E00000,  0x3FFF,    0x3E00,  0x7C000000,
                                              0x7FFFF,   0x7C000,    0x3FC00, 0x3F,       0x7F,      0xFF,    ~7u,
                                              12,        0xF,        0x80808000u, 8,      0x8000, 0x7F800,
                                              ~15u,      4,          ~1u,         0,      0x7FF,
                                              0x80008000u, 0x1F001F, 0x3E003E0, 0x7C007C00, 0xF000F};
        for (int c = 0; c < kEqualConsts; ++c)
            for (int k = 0; k < 8; ++k) v[c][k] = value[c];
        // bytes 0 1 4 5 8 9 12 13 2 3 6 7 10 11 14 15; 4 5 and 12 13 repeated
        const uint32_t apart[4] = {0x05040100, 0x0D0C0908, 0x07060302, 0x0F0E0B0A};
        for (int k = 0; k < 8; ++k) {
            v[kTwoRowApart][k] = apart[k & 3];
            v[kTwoRowAlong][k] = 0x05040504;
            v[kTwoRowAcross][k] = 0x0D0C0D0C;
        }
    }
};
static constexpr BlockConstTable kBlockConstTable;

// A row's 4-bit palette indices from their byte offsets o in the page, each
// shifted down to its lane's low bits (the bits above are left as they
// are): one load of the sixteen bytes from lane 0's byte when every lane's
// byte lies in them (narrow_ok keeps them inside the buffer), else a gather
// of words. u10 holds each index's nibble bit.
__attribute__((target("avx2"), always_inline)) inline __m256i nibbles_down(const uint16_t* page,
                                                                                      __m256i o, __m256i u10,
                                                                                      const __m256i* consts) {
    const __m256i bytes = _mm256_sub_epi32(o, _mm256_broadcastd_epi32(_mm256_castsi256_si128(o)));
    // A pointer of its own: the test then reads its constant from memory
    // rather than keeping it in a register for the next row.
    const __m256i* limit = consts + kPastFifteen;
    asm("" : "+r"(limit));
    if (__builtin_expect(_mm256_testz_si256(bytes, *limit), 1)) {
        const char* first = (const char*)page + (uint32_t)_mm_cvtsi128_si32(_mm256_castsi256_si128(o));
        const __m256i tx = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)first)), bytes);
        return _mm256_srlv_epi32(tx, _mm256_and_si256(u10, consts[kNibbleInByte]));
    }
    const __m256i tx = _mm256_i32gather_epi32((const int*)page, _mm256_srli_epi32(o, 1), 2);
    return _mm256_srlv_epi32(tx, _mm256_and_si256(u10, consts[kNibbleBit]));
}

// The narrow edges two rows at a time, for the shaded 4-bit block's
// two-row pass: row A's long and short edge in the low half, row B's in
// the high half, each stepped two rows at once, so that one pair of
// compares makes both rows' spans (two_row_pass).
struct TwoRowEdges {
    __m256i edge, step, cols1;
    int64_t (*lower)[2];  // NarrowEdges::lower, where it stays

    __attribute__((target("avx2"), always_inline)) explicit TwoRowEdges(NarrowEdges& e)
        : edge(_mm256_blend_epi32(e.edge, _mm256_add_epi64(e.edge, e.step), 0xF0)),
          step(_mm256_add_epi64(e.step, e.step)),
          cols1(e.cols1),
          lower(e.lower) {}

    // The lower short edge from row A (both rows on it from here).
    __attribute__((target("avx2"), always_inline)) void turn_at_a() {
        const int64_t at = lower[0][0], by = lower[1][0];
        edge = _mm256_blend_epi32(edge, _mm256_set_epi64x(at + by, 0, at, 0), 0xCC);
        step = _mm256_blend_epi32(step, _mm256_set1_epi64x(2 * by), 0xCC);
    }

    // The lower short edge from row B: this pass's row B on it, and the
    // turn moved on a row, where the next pass takes it from its row A.
    __attribute__((target("avx2"), always_inline)) void turn_at_b() {
        edge = _mm256_blend_epi32(edge, _mm256_set1_epi64x(lower[0][0]), 0xC0);
        lower[0][0] += lower[1][0];
    }
};

// The shaded 4-bit block's two-row pass up to its pixels: both rows'
// palette indices (one load of sixteen bytes a row where every lane's byte
// of both rows lies in its row's, else a gather of words for each, by one
// test), the lookup and modulation of both
// rows at once in 16-bit lanes (row A's pixel k in the low half of lane k,
// row B's in the high half), and the pixels and drawn lanes back in rows,
// A's in the low half and B's in the high. The planes and edges step on
// two rows. As one block of code: written out by the compiler, the pass
// has to reload the palette's tables and a plane's step every time, for
// want of registers it then gives to constants read just as well from
// memory. The steps and constants are memory operands here; the planes,
// the edges, the columns and both tables stay in registers. Each channel c
// of a texel is taken at bit k1 (11, 5, 10) and its factor at bit 12 - k1:
// the high half of their product is c f / 16 rounded down, exact as both
// stay within 16 bits for f <= 31 (drawn lanes' factors).
// The block constants' byte offsets, as the pass's code names them: from
// two bases, kZero's (near_a, k) and kWordNibbles' (near_b, k2), so that
// each operand takes a one-byte displacement, not four: the pass's code is
// some sixty bytes shorter. The loaded word's offset is in rsi, a register
// named rather than an operand, for asm takes thirty operands at most.
static_assert((kNibbleBit - kZero) * 32 == -288 && (kRowMaskBytes - kZero) * 32 == -128 &&
              (kPastFifteen - kZero) * 32 == -96 && (kNibbleInByte - kZero) * 32 == -64 &&
              (kWordBit15 - kZero) * 32 == 64 && (kWord31 - kZero) * 32 == 96 &&
              (kWordGreen - kWordNibbles) * 32 == -64 && (kWordBlue - kWordNibbles) * 32 == -32 &&
              (kTwoRowApart - kWordNibbles) * 32 == 32 && (kTwoRowAlong - kWordNibbles) * 32 == 64 &&
              (kTwoRowAcross - kWordNibbles) * 32 == 96);

struct TwoRowPixels {
    __m256i px, draw;
};

// A row's byte offsets into t0 (v * 2048 plus u / 2) and each lane's
// from lane 0's into dst; u and v then step a row (SW_TWO_ROW_STEP).
#define SW_TWO_ROW_OFFSETS(dst)                                  \
    "vpsrld $13, %[v], %[t0]\n\t"                                \
    "vpand -128(%[k]), %[t0], %[t0]\n\t"                         \
    "vpsrld $25, %[u], %[t1]\n\t"                                \
    "vpor %[t1], %[t0], %[t0]\n\t"                               \
    "vpbroadcastd %x[t0], %[t1]\n\t"                             \
    "vpsubd %[t1], %[t0], " dst "\n\t"
// A row's indices into dst from its offsets (t0, and bytes from lane
// 0's): each lane's byte from lane 0's sixteen, its nibble shifted down
// (the bits above left as they are).
#define SW_TWO_ROW_LOAD(dst, bytes)                              \
    "vmovd %x[t0], %%esi\n\t"                                    \
    "vbroadcasti128 (%[page], %%rsi), %[t2]\n\t"                 \
    "vpshufb " bytes ", %[t2], %[t2]\n\t"                        \
    "vpsrld $22, %[u], %[t1]\n\t"                                \
    "vpand -64(%[k]), %[t1], %[t1]\n\t"                          \
    "vpsrlvd %[t1], %[t2], " dst "\n\t"
#define SW_TWO_ROW_STEP                                          \
    "vpaddd %[du], %[u], %[u]\n\t"                               \
    "vpaddd %[dv], %[v], %[v]\n\t"
// The gathers sit in the cold section where the object format keeps a
// section stack (ELF); elsewhere (COFF) they stay in line, jumped over.
#if defined(__ELF__)
#define SW_TWO_ROW_COLD_BEGIN ".pushsection .text.unlikely, \"ax\", @progbits\n\t"
#define SW_TWO_ROW_COLD_END ".popsection"
#else
#define SW_TWO_ROW_COLD_BEGIN "jmp 9f\n\t"
#define SW_TWO_ROW_COLD_END "9:\n\t"
#endif
// A row's indices into dst from its offsets in t0 by a gather of words
// (each lane's word and the one after).
#define SW_TWO_ROW_GATHER(dst)                                   \
    "vpsrld $1, %[t0], %[t0]\n\t"                                \
    "vpcmpeqd %[t1], %[t1], %[t1]\n\t"                           \
    "vpxor %[t2], %[t2], %[t2]\n\t"                              \
    "vpgatherdd %[t1], (%[page], %[t0], 2), %[t2]\n\t"           \
    "vpsrld $22, %[u], %[t1]\n\t"                                \
    "vpand -288(%[k]), %[t1], %[t1]\n\t"                         \
    "vpsrlvd %[t1], %[t2], " dst "\n\t"
// A channel: the factors of both rows (the plane at A's row in the low
// halves, at B's in the high), the channel's product with them,
// saturated at 31 and or'ed into the pixels at bit shift.
#define SW_TWO_ROW_CHANNEL(plane, step, fshift, channel, shift)   \
    "vpsrld $16, %[" plane "], %[t0]\n\t"                        \
    "vpaddd %[" step "], %[" plane "], %[" plane "]\n\t"    \
    "vpblendw $0xaa, %[" plane "], %[t0], %[t0]\n\t"             \
    "vpaddd %[" step "], %[" plane "], %[" plane "]\n\t"    \
    "vpsllw $" fshift ", %[t0], %[t0]\n\t"                       \
    channel                                                      \
    "vpmulhuw %[t0], %[t2], %[t2]\n\t"                           \
    "vpminsw 96(%[k]), %[t2], %[t2]\n\t"                         \
    shift                                                        \
    "vpor %[t2], %[px], %[px]\n\t"
// Both rows' indices (A's in each lane's low word, B's in its high, each
// index in its word's low four bits) to their pixels and drawn lanes.
#define SW_TWO_ROW_TEXELS                                        \
    /* Both nibbles by one mask, each word's high byte set so that it \
       looks up zero. */                                         \
    "vpand (%[k2]), %[px], %[px]\n\t"                           \
    "vpor 64(%[k]), %[px], %[px]\n\t"                           \
    "vpshufb %[px], %[hi], %[t0]\n\t"                           \
    "vpshufb %[px], %[lo], %[t1]\n\t"                           \
    "vpsllw $8, %[t0], %[t0]\n\t"                               \
    "vpor %[t0], %[t1], %[t1]\n\t"                              \
    /* The texels in t1; the pixels from bit 15 and the set bit. */ \
    "vpand 64(%[k]), %[t1], %[px]\n\t"                          \
    "vpor %[set], %[px], %[px]\n\t"                             \
    SW_TWO_ROW_CHANNEL("r", "dr", "1", "vpsllw $11, %[t1], %[t2]\n\t", "") \
    SW_TWO_ROW_CHANNEL("g", "dg", "7", "vpand -64(%[k2]), %[t1], %[t2]\n\t", "vpsllw $5, %[t2], %[t2]\n\t") \
    SW_TWO_ROW_CHANNEL("b", "db", "2", "vpand -32(%[k2]), %[t1], %[t2]\n\t", "vpsllw $10, %[t2], %[t2]\n\t") \
    /* Back to rows; the drawn lanes: opaque texels in each row's span. */ \
    "vpshufb 32(%[k2]), %[px], %[px]\n\t"                       \
    "vpermq $0xd8, %[px], %[px]\n\t"                            \
    "vpcmpeqw (%[k]), %[t1], %[t1]\n\t"                         \
    "vpshufb 32(%[k2]), %[t1], %[t1]\n\t"                       \
    "vpermq $0xd8, %[t1], %[t1]\n\t"                            \
    "vpshufb 64(%[k2]), %[edge], %[t0]\n\t"                     \
    "vpshufb 96(%[k2]), %[edge], %[t2]\n\t"                     \
    "vpaddq %[estep], %[edge], %[edge]\n\t"                     \
    "vpcmpgtw %[t0], %[cols1], %[t0]\n\t"                       \
    "vpcmpgtw %[t2], %[cols1], %[t2]\n\t"                       \
    "vpxor %[t2], %[t0], %[t0]\n\t"                             \
    "vpandn %[t0], %[t1], %[draw]\n\t"
// The operands both passes share.
#define SW_TWO_ROW_PLANES                                                                                       \
    [r] "+x"(r), [g] "+x"(g), [b] "+x"(b), [edge] "+x"(edge), [px] "=&x"(px), [draw] "=&x"(draw),             \
        [t0] "=&x"(t0), [t1] "=&x"(t1), [t2] "=&x"(t2)
#define SW_TWO_ROW_CONSTS                                                                                       \
    [cols1] "x"(cols1), [estep] "x"(step), [lo] "x"(clut_lo), [hi] "x"(clut_hi), [k] "r"(near_a),             \
        [k2] "r"(near_b), [dr] "m"(dy[2]), [dg] "m"(dy[3]), [db] "m"(dy[4]),                                  \
        [set] "m"(*(const __m256i*)set_words)

// u, v (4096 times, 12 bits up), r, g, b: the planes at row A; dy their
// steps a row, in memory. edge, step, cols1: TwoRowEdges'. Row A's load
// goes ahead of the one-load test, which takes both rows' offsets at once
// (the load stays inside the buffer, as narrow_ok has it); when either
// row's lanes pass their sixteen bytes, both rows are gathered.
__attribute__((target("avx2"), always_inline)) inline TwoRowPixels two_row_pass(
    const uint16_t* page, __m256i& u, __m256i& v, __m256i& r, __m256i& g, __m256i& b, const __m256i (&dy)[5],
    __m256i& edge, __m256i step, __m256i cols1, __m256i clut_lo, __m256i clut_hi, const uint32_t* set_words,
    const __m256i* near_a, const __m256i* near_b) {
    __m256i px, draw, t0, t1, t2;
    asm(SW_TWO_ROW_OFFSETS("%[draw]")
        SW_TWO_ROW_LOAD("%[px]", "%[draw]")
        SW_TWO_ROW_STEP
        SW_TWO_ROW_OFFSETS("%[t1]")
        "vpor %[t1], %[draw], %[draw]\n\t"
        "vptest -96(%[k]), %[draw]\n\t"
        "jne 1f\n\t"
        SW_TWO_ROW_LOAD("%[draw]", "%[t1]")
        "2:\n\t"
        SW_TWO_ROW_STEP
        // A's indices in the low words, B's in the high.
        "vpslld $16, %[draw], %[draw]\n\t"
        "vpblendw $0xaa, %[draw], %[px], %[px]\n\t"
        SW_TWO_ROW_TEXELS
        SW_TWO_ROW_COLD_BEGIN
        // row B from its offsets, then row A's again, a row back
        "1:\n\t"
        SW_TWO_ROW_GATHER("%[draw]")
        "vpsubd %[du], %[u], %[u]\n\t"
        "vpsubd %[dv], %[v], %[v]\n\t"
        SW_TWO_ROW_OFFSETS("%[t1]")
        SW_TWO_ROW_GATHER("%[px]")
        SW_TWO_ROW_STEP
        "jmp 2b\n\t"
        SW_TWO_ROW_COLD_END
        : [u] "+x"(u), [v] "+x"(v), SW_TWO_ROW_PLANES
        : SW_TWO_ROW_CONSTS, [page] "r"(page), [du] "m"(dy[0]), [dv] "m"(dy[1])
        : "cc", "rsi");
    return {px, draw};
}

// The fetch of passes that need no one-load test, where u is the same down
// the rows and v across them and the first row's lanes lie within sixteen
// bytes: every row's lanes then take their bytes at the first row's
// offsets from lane 0 and their nibbles at its bits, and only lane 0's row
// (v's top byte) moves, stepped in a general register.
struct AlikeRows {
    __m256i pick_a, pick_b;  // the shuffles of row A's bytes to each lane's low byte, B's to its third
    __m256i nibble;          // each lane's nibble shift, 0 or 4
    const char* first;       // the page at lane 0's byte column
    uint32_t dv;             // v's step a row
};

// two_row_pass for AlikeRows: v is lane 0's v at row A.
__attribute__((target("avx2"), always_inline)) inline TwoRowPixels alike_rows_pass(
    const AlikeRows& a, uint32_t& v, __m256i& r, __m256i& g, __m256i& b, const __m256i (&dy)[5], __m256i& edge,
    __m256i step, __m256i cols1, __m256i clut_lo, __m256i clut_hi, const uint32_t* set_words,
    const __m256i* near_a, const __m256i* near_b) {
    __m256i px, draw, t0, t1, t2;
    static_assert(kBlockConstTable.v[kRowMaskBytes][0] == 0x7F800);
    // Each row's sixteen bytes from its row (v * 2048) at lane 0's column,
    // shuffled to both rows' bytes in their words, then both nibbles down
    // by one shift.
#define SW_ALIKE_ROW(dst, pick)                                  \
    "mov %[v], %%esi\n\t"                                        \
    "shr $13, %%esi\n\t"                                         \
    "and $0x7F800, %%esi\n\t"                                    \
    "vbroadcasti128 (%[first], %%rsi), %[t2]\n\t"                \
    "vpshufb %[" pick "], %[t2], " dst "\n\t"                    \
    "add %[dv], %[v]\n\t"
    asm(SW_ALIKE_ROW("%[px]", "pa")
        SW_ALIKE_ROW("%[t2]", "pb")
        "vpblendw $0xaa, %[t2], %[px], %[px]\n\t"
        "vpsrlvd %[nibble], %[px], %[px]\n\t"
        SW_TWO_ROW_TEXELS
        : [v] "+r"(v), SW_TWO_ROW_PLANES
        : SW_TWO_ROW_CONSTS, [first] "r"(a.first), [dv] "m"(a.dv), [pa] "m"(a.pick_a), [pb] "m"(a.pick_b),
          [nibble] "m"(a.nibble)
        : "cc", "rsi");
#undef SW_ALIKE_ROW
    return {px, draw};
}
#undef SW_TWO_ROW_PLANES
#undef SW_TWO_ROW_CONSTS
#undef SW_TWO_ROW_TEXELS
#undef SW_TWO_ROW_OFFSETS
#undef SW_TWO_ROW_LOAD
#undef SW_TWO_ROW_STEP
#undef SW_TWO_ROW_GATHER
#undef SW_TWO_ROW_COLD_BEGIN
#undef SW_TWO_ROW_COLD_END
#undef SW_TWO_ROW_CHANNEL

// The narrow block's state at its first row: each plane's eight lanes
// and their step to the next row, the edges, and the rows counted by
// their line (y only where dirty rows are marked).
template <int kKind>
struct BlockStart {
    static constexpr int kPlanes = kKind == 1 ? 5 : 2;
    __m256i at[kPlanes], dy[kPlanes];
    NarrowEdges edges;
    int v_across_u_down;  // v's step across or'ed with u's down
    // The two-row kind's v at lane 0, its step across, and u's and v's
    // steps down: its v lanes and u and v steps are made only for the
    // passes that test the one-load bound (textured_block_avx2).
    int32_t v_first, v_across, u_down, v_down;
    uint16_t* line;       // the first row's block
    uint16_t* turn_line;  // the middle vertex's row
    int turn_rows;        // its rows after the first
    uint16_t* end_line;   // one past the last row
};

// The set-up of the narrow blocks: the planes' gradients side by side, then
// every plane's lanes at the first row, the edges and the rows. kKind: 0
// texels as they are, 1 shaded, 2 flat-lit (the module's factors; no
// colour planes, cs unused). kUvShift: u and v taken that many bits up (modulo 2^32,
// as they step), so that for 4-bit texels each coordinate is the top byte
// and the byte offset (v * 2048 plus u / 2) takes one mask fewer.
// kStoredSteps: the planes' steps go to steps[], not to s.dy.
template <int kKind, int kUvShift, bool kStoredSteps = false>
__attribute__((target(SW_TRI_AVX2_TARGET), always_inline)) inline void block_start(const RasterTarget& t, const NarrowLanes& tri,
                                                                       const int* xs, const int* ys,
                                                                       const int* us, const int* vs,
                                                                       const uint32_t* cs, int bx0,
                                                                       BlockStart<kKind>& s,
                                                                       __m256i* steps = nullptr) {
    constexpr int kPlanes = BlockStart<kKind>::kPlanes;
    // The edges first: their division's latency then passes under the
    // gradients (the empty asm keeps them here, ahead of the range test
    // below, after which alone they are used).
    const int turn = s.edges.init(tri, bx0);
    asm("" : "+x"(s.edges.edge), "+x"(s.edges.step));
    // The lanes of the planes u, v (and red, green, blue) in the set-up's
    // vectors (SmallTri::plane, eight at once). The shaded kind's from
    // one word of bytes per vertex: red, green, blue, the command byte
    // (lane 3, never read) and u, v; the other kinds have u and v in lanes
    // 0, 1 and 4, 5.
    static constexpr int kLane[5] = {kKind == 1 ? 4 : 0, kKind == 1 ? 5 : 1, 0, 1, 2};
    // Every gradient fits in 32 bits: |numerator| <= 2 * 255 * 1023 for
    // byte values over fewer than kRecipRows rows and |area| >= 1, so
    // 4096 |n / area| stays below 2^31. Each plane starts at (bx0 + lane,
    // first row), modulo 2^32 as Plane::at.
    const __m128i three = _mm_setr_epi32(-1, -1, -1, 0);
    __m256i gx, gy, start;
    if constexpr (kKind == 1) {
        // Sixteen bytes each, lane 3 unread: us, vs and cs are a record's
        // (GrTriangle's u, v and c, which it goes on past). Plain loads
        // time better here than masked ones, straight after the record's
        // stores.
        const __m128i uv = _mm_or_si128(_mm_loadu_si128((const __m128i*)us),
                                        _mm_slli_epi32(_mm_loadu_si128((const __m128i*)vs), 8));
        const __m128i c = _mm_loadu_si128((const __m128i*)cs);
        const __m128i lo = _mm_unpacklo_epi32(c, uv), hi = _mm_unpackhi_epi32(c, uv);
        const __m256i a0 = _mm256_cvtepu8_epi32(lo);
        const __m256i d1 = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(lo, lo)), a0);
        const __m256i d2 = _mm256_sub_epi32(_mm256_cvtepu8_epi32(hi), a0);
        const __m256d h = _mm256_set1_pd(tri.half_inv_area);
        const __m256i ex1 = _mm256_set1_epi32((int)tri.ex1), ey1 = _mm256_set1_epi32((int)tri.ey1);
        const __m256i ex2 = _mm256_set1_epi32((int)tri.ex2), ey2 = _mm256_set1_epi32((int)tri.ey2);
        const __m256i nx = _mm256_sub_epi32(_mm256_mullo_epi32(d1, ey2), _mm256_mullo_epi32(d2, ey1));
        const __m256i ny = _mm256_sub_epi32(_mm256_mullo_epi32(d2, ex1), _mm256_mullo_epi32(d1, ex2));
        // Lanes 0..3 of each in a pass of their own, u and v of both
        // (lanes 4, 5) in one: lanes 6, 7 of gx then hold gy's u and v,
        // which nothing reads.
        const __m128i uv_g = gradients4_avx2(
            _mm_unpacklo_epi64(_mm256_extracti128_si256(nx, 1), _mm256_extracti128_si256(ny, 1)), h);
        gx = _mm256_inserti128_si256(_mm256_castsi128_si256(gradients4_avx2(_mm256_castsi256_si128(nx), h)),
                                     uv_g, 1);
        gy = _mm256_inserti128_si256(_mm256_castsi128_si256(gradients4_avx2(_mm256_castsi256_si128(ny), h)),
                                     _mm_unpackhi_epi64(uv_g, uv_g), 1);
        // The colour planes stay within 0..255 (NarrowTri::kByteGx; u and
        // v wrap at 256 as the texel fetch does): no test.
        // Colour planes doubled (exact modulo 2^32): the upper half of a
        // drawn pixel's lane is then its 5-bit factor, as the modulation's
        // multiply-add takes it. The start from the doubled gradients, its
        // origin and rounding half doubled by the shift and the constant.
        const __m256i twice = _mm256_setr_epi32(1, 1, 1, 0, kUvShift, kUvShift, 0, 0);
        gx = _mm256_sllv_epi32(gx, twice);
        gy = _mm256_sllv_epi32(gy, twice);
        start = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_sllv_epi32(a0, _mm256_setr_epi32(13, 13, 13, 12, 12 + kUvShift, 12 + kUvShift,
                                                                    12, 12)),
                             _mm256_setr_epi32(4096, 4096, 4096, 2048, 2048 << kUvShift, 2048 << kUvShift, 2048,
                                               2048)),
            _mm256_add_epi32(_mm256_mullo_epi32(gx, _mm256_set1_epi32(bx0 - tri.x0)),
                             _mm256_mullo_epi32(gy, _mm256_set1_epi32(tri.first - tri.y0))));
    } else {
        // Two planes in four lanes: gx of u and v in lanes 0, 1 and gy in
        // lanes 2, 3, from one pass. u and v wrap at 256 as the texel
        // fetch does: no range to keep. The numerators straight from the
        // vertices by 16-bit multiply-adds: a0 (y1 - y2) + a1 (y2 - y0) +
        // a2 (y0 - y1) is (a1 - a0) ey2 - (a2 - a0) ey1, and x the same
        // way for gy (bytes, coordinates within kPackCoord and their
        // differences all fit in 16 bits).
        // u and v plainly, as the shaded kind's (lane 3 meets zero words
        // in by_y and by_x)
        const __m128i u = _mm_loadu_si128((const __m128i*)us), v = _mm_loadu_si128((const __m128i*)vs);
        const __m128i a0 = _mm_unpacklo_epi32(u, v);  // u0, v0 in lanes 0, 1
        const __m128i uv = _mm_packs_epi32(u, v);    // words u0 u1 u2 0 v0 v1 v2 0
        const __m128i xy = _mm_packs_epi32(_mm_maskload_epi32(xs, three), _mm_maskload_epi32(ys, three));
        // Words y1 y2 y0 0 (twice) less y2 y0 y1 0; x2 x0 x1 0 less x1 x2 x0 0.
        const __m128i by_y = _mm_sub_epi16(
            _mm_shuffle_epi8(xy, _mm_setr_epi8(10, 11, 12, 13, 8, 9, -1, -1, 10, 11, 12, 13, 8, 9, -1, -1)),
            _mm_shuffle_epi8(xy, _mm_setr_epi8(12, 13, 8, 9, 10, 11, -1, -1, 12, 13, 8, 9, 10, 11, -1, -1)));
        const __m128i by_x = _mm_sub_epi16(
            _mm_shuffle_epi8(xy, _mm_setr_epi8(4, 5, 0, 1, 2, 3, -1, -1, 4, 5, 0, 1, 2, 3, -1, -1)),
            _mm_shuffle_epi8(xy, _mm_setr_epi8(2, 3, 4, 5, 0, 1, -1, -1, 2, 3, 4, 5, 0, 1, -1, -1)));
        const __m128i n = _mm_hadd_epi32(_mm_madd_epi16(uv, by_y), _mm_madd_epi16(uv, by_x));
        const __m128i g = _mm_slli_epi32(gradients4_avx2(n, _mm256_set1_pd(tri.half_inv_area)), kUvShift);
        // gx (bx0 - x0) + gy (first - y0) in lanes 0, 1.
        const __m128i p = _mm_mullo_epi32(g, _mm_setr_epi32(bx0 - tri.x0, bx0 - tri.x0, tri.first - tri.y0,
                                                            tri.first - tri.y0));
        const __m128i s0 = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(a0, 12 + kUvShift), _mm_set1_epi32(2048 << kUvShift)),
                                         _mm_add_epi32(p, _mm_unpackhi_epi64(p, p)));
        start = _mm256_castsi128_si256(s0);
        gx = _mm256_castsi128_si256(g);
        gy = _mm256_castsi128_si256(_mm_unpackhi_epi64(g, g));
    }
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Each plane's lane c in every lane, broadcast from memory: stored once,
    // then read through a pointer the compiler cannot see into (it would
    // pick the lanes by permutes again). On AVX-512 hosts the broadcasts
    // fold into the multiply and the add.
    alignas(32) int32_t v[3][8];
    _mm256_store_si256((__m256i*)v[0], start);
    _mm256_store_si256((__m256i*)v[1], gx);
    _mm256_store_si256((__m256i*)v[2], gy);
    const int32_t(*l)[8] = v;
    asm("" : "+r"(l) : "m"(v));
    for (int c = 0; c < kPlanes; ++c) {
        if (kStoredSteps && c == 1) continue;
        s.at[c] = _mm256_add_epi32(_mm256_set1_epi32(l[0][kLane[c]]),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(l[1][kLane[c]])));
        // Stored where the two-row pass reads them: copied there from
        // the record, the compiler moves them through general registers.
        if constexpr (kStoredSteps) {
            if (c >= 2) _mm256_store_si256(steps + c, _mm256_set1_epi32(l[2][kLane[c]]));
        } else {
            s.dy[c] = _mm256_set1_epi32(l[2][kLane[c]]);
        }
    }
    s.v_across_u_down = l[1][kLane[1]] | l[2][kLane[0]];
    if constexpr (kStoredSteps) {
        s.v_first = l[0][kLane[1]];
        s.v_across = l[1][kLane[1]];
        s.u_down = l[2][kLane[0]];
        s.v_down = l[2][kLane[1]];
    }
    const size_t stride = t.stride;
    s.line = t.pixels + (size_t)tri.first * stride + bx0;
    s.turn_rows = turn - tri.first;
    s.turn_line = s.line + (size_t)s.turn_rows * stride;
    s.end_line = s.line + (size_t)(tri.last + 1 - tri.first) * stride;
}

// textured_block with the eight lanes of each attribute in one AVX2
// register (block_start), 4-bit palettes looked up in registers (a byte
// shuffle over the sixteen entries, which no store of the triangle can
// reach), and the row walk written out here: a lambda would not take the
// function's target.
template <int kDepth, bool kMark, int kKind>
__attribute__((target(SW_TRI_AVX2_TARGET), always_inline)) inline void textured_block_avx2(const RasterTarget& t, const NarrowLanes& tri,
                                                                  const int* xs, const int* ys,
                                                                  const int* us, const int* vs, const uint32_t* cs,
                                                                  int bx0, const TexSetup& setup) {
    const uint16_t* page = setup.args.page;
    const uint16_t* clut = g_sw.palette.entries;
    constexpr int kPlanes = BlockStart<kKind>::kPlanes;
    // Flat-lit factors, the same for every pixel, in the upper halves
    // where the modulation's multiply-add takes them.
    const __m256i flat[3] = {_mm256_set1_epi32(g_sw.mod_r << 16), _mm256_set1_epi32(g_sw.mod_g << 16),
                             _mm256_set1_epi32(g_sw.mod_b << 16)};
    constexpr bool kBytes = kDepth == 0;
    BlockStart<kKind> s;
    // The shaded 4-bit kind's steps, read from memory by its two-row pass.
    constexpr bool kTwoRows = kKind == 1 && kDepth == 0;
    alignas(32) __m256i steps[kTwoRows ? 5 : 1];
    block_start<kKind, kBytes ? 12 : 0, kTwoRows>(t, tri, xs, ys, us, vs, cs, bx0, s, steps);
    __m256i at[kPlanes], dy[kPlanes];
    if constexpr (!kTwoRows)
        for (int c = 0; c < kPlanes; ++c) {
            at[c] = s.at[c];
            dy[c] = s.dy[c];
        }
    __m256i clut_lo = _mm256_setzero_si256(), clut_hi = _mm256_setzero_si256();
    if constexpr (kDepth == 0) {
        // Low and high bytes of the sixteen entries, one table each in
        // both halves, as the palette cache keeps them.
        clut_lo = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i*)g_sw.palette.split));
        clut_hi = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i*)(g_sw.palette.split + 16)));
    }
    constexpr int kColShift = kDepth == 0 ? 14 : (kDepth == 1 ? 13 : 12);
    // Through a pointer the compiler cannot see into: it would build the
    // table's constants from immediates and keep them on the stack.
    const __m256i* consts = (const __m256i*)kBlockConstTable.v;
    asm("" : "+r"(consts));
    // The set bit in both halves of each word, then in each word's low half.
    const __m256i set2 = _mm256_load_si256((const __m256i*)g_sw.set_words);
    const __m256i set = _mm256_srli_epi32(set2, 16);
    const __m128i set16 = _mm256_castsi256_si128(set2);
    // 4-bit words by one gather of 32-bit reads, each taking the word and
    // the one after it (narrow_ok keeps that inside the buffer). Other
    // words are read one by one: for 15-bit texels that takes less time
    // than the gather.
    const int* gather_base = (const int*)page;
    alignas(32) uint32_t off[8], sh[8];

    NarrowEdges& edges = s.edges;
    const size_t stride = t.stride;
    uint16_t* line = s.line;
    // The 4-bit one-row kinds' rows where u is the same down the rows and
    // v across them, and the first row's lanes lie within its sixteen
    // bytes: every row then takes its bytes at the first row's offsets
    // from its start and its nibbles at the first row's bits, and only
    // the row (v's top byte, lane 0's) moves (alike_rows below).
    __m256i alike_bytes = _mm256_setzero_si256(), alike_bit = _mm256_setzero_si256();
    const char* alike_first = nullptr;
    uint32_t alike_v = 0, alike_dv = 0;
    // One row (a lambda takes the function's target only when told).
    // alike: true for the rows above.
    auto row = [&](int y, auto alike) __attribute__((target("avx2"), always_inline)) {
        const __m128i span = edges.span();
        {
            const __m256i u = at[0];
            // Offsets in the page: words, or for 4-bit texels bytes
            // (v * 2048 plus u / 2, from u and v 4096 times), whose
            // one-load shuffle picks each texel's byte straight away.
            const __m256i o =
                kBytes ? _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(at[1], 13), consts[kRowMaskBytes]),
                                         _mm256_srli_epi32(u, 25))
                       : _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(at[1], 2), consts[kRowMask]),
                                         _mm256_and_si256(_mm256_srli_epi32(u, kColShift), consts[kColMask4 + kDepth]));
            // The index's bit position in the texel's word or byte, from
            // u shifted here, its last use: at[0] then steps in place.
            const __m256i u10 = _mm256_srli_epi32(u, kBytes ? 22 : 10);
            __m256i bit = _mm256_setzero_si256();
            // The texels in 32-bit lanes and, for texels as they are, in
            // 16-bit lanes too.
            __m256i tx;
            __m128i t16 = _mm_setzero_si128();
            // Every lane in one page row within eight words of lane 0, as
            // sprites drawn as two triangles have them: the eight words by
            // one load, widened, and one permute, which take less time than
            // reading them one by one. An offset 0..7 words past lane 0's
            // is in lane 0's page row (a row's columns end far below
            // 1024 - 7).
            bool one_load = false;
            if constexpr (kBytes) {
                // 4-bit texels: every lane's byte within the sixteen from
                // lane 0's word (or byte) by one load and a byte shuffle
                // (zeros above; the permute of words took more time here).
                // The modulated kinds' load starts at a word, so it reads
                // no further than eight words would; texels as they are
                // (this form took less time than the permute of words for
                // them too) start at lane 0's byte itself, one byte further
                // at most (narrow_ok keeps that inside the buffer).
                constexpr uint32_t kStartMask = kKind == 0 ? ~0u : ~1u;
                if constexpr (decltype(alike)::value) {
                    const char* first = alike_first + ((alike_v >> 13) & 0x7F800u);
                    alike_v += alike_dv;
                    tx = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)first)),
                                             alike_bytes);
                    bit = alike_bit;
                    one_load = true;
                }
                const __m256i lane0 = _mm256_broadcastd_epi32(_mm256_castsi256_si128(o));
                const __m256i start = kKind == 0 ? lane0 : _mm256_and_si256(lane0, consts[kWordStart]);
                const __m256i bytes = _mm256_sub_epi32(o, start);
                if (!decltype(alike)::value && __builtin_expect(_mm256_testz_si256(bytes, consts[kPastFifteen]), 1)) {
                    // From lane 0 itself: the broadcast stays off the
                    // load's chain.
                    const char* first =
                        (const char*)page + ((uint32_t)_mm_cvtsi128_si32(_mm256_castsi256_si128(o)) & kStartMask);
                    const __m256i sixteen = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)first));
                    // The bytes above each lane's first repeat byte 0 of
                    // the sixteen: the nibble's shift and mask drop them.
                    tx = _mm256_shuffle_epi8(sixteen, bytes);
                    bit = _mm256_and_si256(u10, consts[kNibbleInByte]);
                    one_load = true;
                }
            } else if constexpr (kDepth != 1) {
                const __m256i words = _mm256_sub_epi32(o, _mm256_broadcastd_epi32(_mm256_castsi256_si128(o)));
                if (__builtin_expect(_mm256_testz_si256(words, consts[kPastSeven]), 1)) {
                    const uint16_t* first = page + (uint32_t)_mm_cvtsi128_si32(_mm256_castsi256_si128(o));
                    tx = _mm256_permutevar8x32_epi32(_mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i*)first)),
                                                     words);
                    if constexpr (kDepth == 2)
                        t16 = _mm_packus_epi32(_mm256_castsi256_si128(tx), _mm256_extracti128_si256(tx, 1));
                    one_load = true;
                }
            }
            if (!one_load) {
                if constexpr (kDepth == 0) {
                    tx = _mm256_i32gather_epi32(gather_base, _mm256_srli_epi32(o, 1), 2);
                    if constexpr (kBytes) bit = _mm256_and_si256(u10, consts[kNibbleBit]);
                } else if constexpr (kDepth == 2) {
                    // Offsets straight from the register: a vector stored and read back
                    // word by word waits for the store.
                    const __m128i lo = _mm256_castsi256_si128(o), hi = _mm256_extracti128_si256(o, 1);
                    const uint64_t o01 = (uint64_t)_mm_cvtsi128_si64(lo), o23 = (uint64_t)_mm_extract_epi64(lo, 1);
                    const uint64_t o45 = (uint64_t)_mm_cvtsi128_si64(hi), o67 = (uint64_t)_mm_extract_epi64(hi, 1);
                    auto word = [&](int k) __attribute__((always_inline)) -> int {
                        const uint64_t pair = k < 2 ? o01 : (k < 4 ? o23 : (k < 6 ? o45 : o67));
                        return page[(uint32_t)(pair >> (32 * (k & 1)))];
                    };
                    t16 = gather8(word);
                    tx = _mm256_cvtepu16_epi32(t16);
                } else {
                    _mm256_store_si256((__m256i*)off, o);
                    if constexpr (kDepth == 1)
                        _mm256_store_si256((__m256i*)sh,
                                           _mm256_and_si256(_mm256_srli_epi32(u, 9), consts[kByteBit]));
                    auto word = [&](int k) __attribute__((always_inline)) -> int {
                        if constexpr (kDepth == 1)
                            return clut[(page[off[k]] >> sh[k]) & 0xFF];
                        else
                            return page[off[k]];
                    };
                    t16 = gather8(word);
                    tx = _mm256_cvtepu16_epi32(t16);
                }
            }
            if constexpr (kDepth == 0) {
                // The index's nibble.
                if constexpr (!kBytes) bit = _mm256_and_si256(u10, consts[kNibbleBit]);
                const __m256i idx = _mm256_and_si256(_mm256_srlv_epi32(tx, bit), consts[kNibble]);
                if constexpr (kKind == 0) {
                    // Texels as they are need no 32-bit lanes: the indices
                    // as bytes, each byte of the entries by one shuffle.
                    const __m128i i16 =
                        _mm_packus_epi32(_mm256_castsi256_si128(idx), _mm256_extracti128_si256(idx, 1));
                    const __m128i i8 = _mm_packus_epi16(i16, i16);
                    t16 = _mm_unpacklo_epi8(_mm_shuffle_epi8(_mm256_castsi256_si128(clut_lo), i8),
                                            _mm_shuffle_epi8(_mm256_castsi256_si128(clut_hi), i8));
                } else {
                    // The index in the low byte; the others make the
                    // shuffle write zeros.
                    const __m256i ctl = _mm256_or_si256(idx, consts[kClutZeros]);
                    tx = _mm256_or_si256(_mm256_shuffle_epi8(clut_lo, ctl),
                                         _mm256_slli_epi32(_mm256_shuffle_epi8(clut_hi, ctl), 8));
                }
            }
            __m128i out16, z16;
            if constexpr (kKind == 0) {
                out16 = _mm_or_si128(t16, set16);
                // Zero from the table, as the modulated kinds have it.
                z16 = _mm_cmpeq_epi16(t16, _mm_load_si128((const __m128i*)(consts + kZero)));
            } else {
                // Each channel where the texel has it, in the upper half,
                // times the factor in the upper half of its lane: one
                // multiply-add gives channel x factor << 5c, whose floor of
                // a sixteenth saturated at 31 stays four bits up until all
                // three are in. No shift per channel. Factors past 31 only
                // in lanes nobody stores. Red keeps the fraction below its
                // four bits: the final shift drops it, and nothing else
                // lies there.
                const __m256i high = _mm256_slli_epi32(tx, 16);
                __m256i sum = _mm256_setzero_si256();
                for (int c = 0; c < 3; ++c) {
                    const __m256i* mask = consts + kMod + 3 * c;
                    const __m256i p = _mm256_madd_epi16(_mm256_and_si256(high, _mm256_load_si256(mask)),
                                                        kKind == 1 ? at[2 + c] : flat[c]);
                    const __m256i sat = _mm256_min_epi32(p, _mm256_load_si256(mask + 1));
                    sum = c == 0 ? sat : _mm256_or_si256(sum, _mm256_and_si256(sat, _mm256_load_si256(mask + 2)));
                }
                const __m256i out =
                    _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(tx, consts[kBit15]), set), _mm256_srli_epi32(sum, 4));
                const __m256i zero = _mm256_cmpeq_epi32(tx, consts[kZero]);
                out16 = _mm_packus_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
                z16 = _mm_packs_epi32(_mm256_castsi256_si128(zero), _mm256_extracti128_si256(zero, 1));
            }
            // Opaque texels in the span are drawn; the rest keep their
            // pixels.
            const __m128i draw = _mm_andnot_si128(z16, span);
            // One blend: draw's lanes are all ones or all zeros.
            const __m128i old = _mm_loadu_si128((const __m128i*)line);
            _mm_storeu_si128((__m128i*)line, _mm_blendv_epi8(old, out16, draw));
            if (kMark && _mm_movemask_epi8(draw) != 0) gpu_vram_dirty_mark_row_impl(y);
        }
        for (int c = 0; c < kPlanes; ++c) at[c] = _mm256_add_epi32(at[c], dy[c]);
    };
    uint16_t* const turn_line = s.turn_line;
    uint16_t* const end_line = s.end_line;
    // One loop (as two runs the shaded kind's colour planes no longer stay
    // in registers), with one test per row that stops at the turn and at
    // the end. The shaded 4-bit kind, two rows a pass, keeps its planes in
    // registers only with the turn's tests and the end's apart.
    int y = tri.first;
    if constexpr (kKind == 1 && kDepth == 0) {
        // Two rows a pass (two_row_pass), both rows' pixels by one blend.
        // A row's blend: the lanes draw has set take their texels.
        auto put = [&](uint16_t* dst, __m128i out, __m128i draw, int row_y)
            __attribute__((target("avx2"), always_inline)) {
            _mm_storeu_si128((__m128i*)dst, _mm_blendv_epi8(_mm_loadu_si128((const __m128i*)dst), out, draw));
            if (kMark && _mm_movemask_epi8(draw) != 0) gpu_vram_dirty_mark_row_impl(row_y);
        };
        // The last pass's row A; for an odd count its row B (past the
        // last) is fetched but never stored.
        const int rows = tri.last - tri.first + 1;
        const bool odd = rows & 1;
        uint16_t* const last_pass = line + (size_t)((rows - 1) & ~1) * stride;
        // The one pass the turn falls in, at its row A or (an odd number of
        // rows on) its row B, which moves it to the next pass's row A: one
        // test a pass. Without a turn (at the end) it falls past the last
        // pass, or in an odd count's at the row B that is never stored.
        TwoRowEdges two_rows(edges);
        __m256i pu = s.at[0], pr = s.at[2], pg = s.at[3], pb = s.at[4];
        const bool turn_odd = s.turn_rows & 1;
        uint16_t* turn_pass = line + (size_t)(s.turn_rows & ~1) * stride;
        bool turn_b = turn_odd;
        // The pass's two constant bases (two_row_pass), each its own
        // address rather than one offset from the table's.
        const __m256i* near_a = (const __m256i*)kBlockConstTable.v + kZero;
        const __m256i* near_b = (const __m256i*)kBlockConstTable.v + kWordNibbles;
        asm("" : "+r"(near_a), "+r"(near_b));
        // The passes, with or without the one-load test: a copy of the
        // loop each. The state the loop steps comes in by value, so that
        // it stays in registers.
        // the fetch where no row needs the one-load test (below)
        AlikeRows alike;
        struct Tested {
            __m256i u, v;
        };
        auto passes = [&](auto uv, TwoRowEdges two_rows, uint16_t* line, int y, __m256i pr, __m256i pg,
                          __m256i pb, uint16_t* turn_pass, bool turn_b)
            __attribute__((target("avx2"), always_inline)) {
            for (;; y += 2, line += 2 * stride) {
                if (__builtin_expect(line == turn_pass, 0)) {
                    if (turn_b) {
                        two_rows.turn_at_b();
                        turn_pass = line + 2 * stride;
                        turn_b = false;
                    } else {
                        two_rows.turn_at_a();
                    }
                }
                TwoRowPixels pass;
                if constexpr (std::is_same_v<decltype(uv), Tested>)
                    pass = two_row_pass(page, uv.u, uv.v, pr, pg, pb, steps, two_rows.edge, two_rows.step,
                                        two_rows.cols1, clut_lo, clut_hi, g_sw.set_words, near_a, near_b);
                else
                    pass = alike_rows_pass(alike, uv, pr, pg, pb, steps, two_rows.edge, two_rows.step,
                                           two_rows.cols1, clut_lo, clut_hi, g_sw.set_words, near_a, near_b);
                const __m256i px = pass.px, draw = pass.draw;
                // Both rows by one blend.
                auto put_both = [&]() __attribute__((target("avx2"), always_inline)) {
                    const __m256i old = _mm256_inserti128_si256(
                        _mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)line)),
                        _mm_loadu_si128((const __m128i*)(line + stride)), 1);
                    const __m256i both = _mm256_blendv_epi8(old, px, draw);
                    _mm_storeu_si128((__m128i*)line, _mm256_castsi256_si128(both));
                    _mm_storeu_si128((__m128i*)(line + stride), _mm256_extracti128_si256(both, 1));
                    if (kMark) {
                        const uint32_t drawn = (uint32_t)_mm256_movemask_epi8(draw);
                        if (drawn & 0xFFFF) gpu_vram_dirty_mark_row_impl(y);
                        if (drawn >> 16) gpu_vram_dirty_mark_row_impl(y + 1);
                    }
                };
                if (__builtin_expect(line == last_pass, 0)) {
                    if (odd)
                        put(line, _mm256_castsi256_si128(px), _mm256_castsi256_si128(draw), y);
                    else
                        put_both();
                    break;
                }
                put_both();
            }
        };
        // The test may be left out where u is the same down the rows and
        // v across them: every row's byte offsets from lane 0's are then
        // the first row's (v's row bits the same in every lane), and the
        // first row's test stands for all.
        const __m256i ub = _mm256_srli_epi32(pu, 25);
        const __m256i bytes = _mm256_sub_epi32(ub, _mm256_broadcastd_epi32(_mm256_castsi256_si128(ub)));
        if (__builtin_expect(s.v_across_u_down == 0 && _mm256_testz_si256(bytes, near_a[kPastFifteen - kZero]), 1)) {
            alike.pick_a = bytes;
            alike.pick_b = _mm256_slli_epi32(bytes, 16);
            alike.nibble = _mm256_and_si256(_mm256_srli_epi32(pu, 22), near_a[kNibbleInByte - kZero]);
            alike.first = (const char*)page + (uint32_t)_mm256_cvtsi256_si32(ub);
            alike.dv = (uint32_t)s.v_down;
            passes((uint32_t)s.v_first, two_rows, line, y, pr, pg, pb, turn_pass, turn_b);
        } else {
            const __m256i pv = _mm256_add_epi32(
                _mm256_set1_epi32(s.v_first),
                _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(s.v_across)));
            _mm256_store_si256(steps, _mm256_set1_epi32(s.u_down));
            _mm256_store_si256(steps + 1, _mm256_set1_epi32(s.v_down));
            passes(Tested{pu, pv}, two_rows, line, y, pr, pg, pb, turn_pass, turn_b);
        }
    } else {
        auto rows = [&](auto alike) __attribute__((target("avx2"), always_inline)) {
            uint16_t* stop = turn_line;
            for (;; ++y, line += stride) {
                if (__builtin_expect(line == stop, 0)) {
                    if (stop == end_line) break;
                    edges.turn();
                    stop = end_line;
                }
                row(y, alike);
            }
        };
        if constexpr (kBytes) {
            // The first row's offsets from its start (as the row has it):
            // v's row bits are the same in every lane, so only u's count.
            constexpr uint32_t kStartMask = kKind == 0 ? ~0u : ~1u;
            const __m256i ub = _mm256_srli_epi32(at[0], 25);
            const uint32_t ub0 = (uint32_t)_mm256_cvtsi256_si32(ub) & kStartMask;
            const __m256i bytes = _mm256_sub_epi32(ub, _mm256_set1_epi32((int)ub0));
            if (__builtin_expect(s.v_across_u_down == 0 && _mm256_testz_si256(bytes, consts[kPastFifteen]), 1)) {
                alike_bytes = bytes;
                alike_bit = _mm256_and_si256(_mm256_srli_epi32(at[0], 22), consts[kNibbleInByte]);
                alike_first = (const char*)page + ub0;
                alike_v = (uint32_t)_mm256_cvtsi256_si32(at[1]);
                alike_dv = (uint32_t)_mm256_cvtsi256_si32(dy[1]);
                rows(std::true_type{});
            } else {
                rows(std::false_type{});
            }
        } else {
            rows(std::false_type{});
        }
    }
}

// block_start for the AVX-512 block, with a shorter chain from the record
// to the first row's fetch (the set-up's latency, not its work, is what a
// small triangle waits on): the numerators by one 16-bit multiply-add of
// both differences (|d| <= 255, |e| <= 1023 and 8 fit in 16 bits), each
// plane's lanes from its gradient broadcast straight from the register
// times the lanes' column offsets from vertex 0, and the u and v planes of
// the modulated kinds already taken 4096 times, as their fetch steps them.
// Same values as block_start, modulo 2^32, lane for lane: the colour
// planes doubled (2 (base + gy dy) + gx 2 dx), u and v shifted
// ((base + gy dy) 4096 + gx 4096 dx). The record's u, v and c are read 16
// bytes at a time: past each array lies the next field of the record.
template <int kKind>
__attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) inline void block_start_avx512(
    const RasterTarget& t, const NarrowLanes& tri, const GrTriangle* g, int bx0, BlockStart<kKind>& s) {
    constexpr bool kBytes = kKind != 0;
    const __m128i x = _mm_loadu_si128((const __m128i*)g->u);  // u0 u1 u2 v0
    const __m128i y = _mm_loadu_si128((const __m128i*)g->v);  // v0 v1 v2 c0
    const __m256d h = _mm256_set1_pd(tri.half_inv_area);
    // 8192 h by the exponent: h is a normal double of magnitude 2^-15..0.5.
    const __m256d h8192 = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(h), _mm256_set1_epi64x(13LL << 52)));
    auto grads = [&](__m128i n) __attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) {
        const __m256d m = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm_abs_epi32(n)), h8192, h);
        return _mm_sign_epi32(_mm256_cvttpd_epi32(m), n);
    };
    // Differences of vertices 1 and 2 from vertex 0 in the low and high
    // halves of each lane, for the multiply-adds by (ey2, -ey1) and
    // (-ex2, ex1).
    auto pair = [](__m256i d1, __m256i d2) __attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) {
        return _mm256_blend_epi16(d1, _mm256_slli_epi32(d2, 16), 0xAA);
    };
    const __m256i by_x = _mm256_set1_epi32((int)(((uint32_t)tri.ey2 & 0xFFFF) | ((uint32_t)-tri.ey1 << 16)));
    const __m256i by_y = _mm256_set1_epi32((int)(((uint32_t)-tri.ex2 & 0xFFFF) | ((uint32_t)tri.ex1 << 16)));
    const int fx = bx0 - tri.x0, fy = tri.first - tri.y0;
    const __m256i cols = _mm256_add_epi32(_mm256_set1_epi32(fx), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // Plane c's lanes from the bases (value at the block's row, column of
    // vertex 0) and gradients gx: b_c + gx_c cols k. Both broadcast from
    // memory (stored once, read through a pointer the compiler cannot see
    // into): a broadcast load takes no shuffle port, which the rows keep
    // busy, where a permute from the register would.
    alignas(16) int32_t v[5][4];
    auto spill = [&](int k, __m128i x) __attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) {
        _mm_store_si128((__m128i*)v[k], x);
    };
    const int32_t(*l)[4] = v;
    auto lanes = [&](int b, int gk, int c, __m256i k) __attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) {
        return _mm256_add_epi32(_mm256_set1_epi32(l[b][c]), _mm256_mullo_epi32(_mm256_set1_epi32(l[gk][c]), k));
    };
    if constexpr (kKind == 1) {
        // Per vertex: u | v << 8 | r << 16 | g << 24, then b (and the
        // command byte, never read): lanes u, v, r, g, b.
        const __m128i c = _mm_loadu_si128((const __m128i*)g->c);  // c0 c1 c2 clut_x
        const __m128i lo = _mm_ternarylogic_epi32(x, _mm_slli_epi32(y, 8), _mm_slli_epi32(c, 16), 0xFE);
        const __m128i hi = _mm_srli_epi32(c, 16);
        const __m128i v01 = _mm_unpacklo_epi32(lo, hi), v2 = _mm_unpackhi_epi32(lo, hi);
        const __m256i a0 = _mm256_cvtepu8_epi32(v01);
        const __m256i d = pair(_mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(v01, v01)), a0),
                               _mm256_sub_epi32(_mm256_cvtepu8_epi32(v2), a0));
        const __m256i nx = _mm256_madd_epi16(d, by_x), ny = _mm256_madd_epi16(d, by_y);
        const __m128i gx = grads(_mm256_castsi256_si128(nx)), gy = grads(_mm256_castsi256_si128(ny));
        // b: gx and gy in lanes 0, 1.
        const __m128i gb = grads(_mm_unpacklo_epi32(_mm256_extracti128_si256(nx, 1), _mm256_extracti128_si256(ny, 1)));
        // The colours stay within 0..255: no test (NarrowTri::kByteGx).
        // u, v 4096 times; the colours doubled.
        const __m128i sh = _mm_setr_epi32(12, 12, 1, 1);
        const __m128i base = _mm_sllv_epi32(
            _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(_mm256_castsi256_si128(a0), 12), _mm_set1_epi32(2048)),
                          _mm_mullo_epi32(gy, _mm_set1_epi32(fy))),
            sh);
        const __m128i a0b = _mm256_extracti128_si256(a0, 1);
        const __m128i base_b = _mm_slli_epi32(
            _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(a0b, 12), _mm_set1_epi32(2048)),
                          _mm_mullo_epi32(_mm_shuffle_epi32(gb, 0x55), _mm_set1_epi32(fy))),
            1);
        spill(0, base);
        spill(1, gx);
        spill(2, _mm_sllv_epi32(gy, sh));
        spill(3, base_b);
        spill(4, _mm_mask_slli_epi32(gb, 2, gb, 1));  // gx, 2 gy of b
        asm("" : "+r"(l) : "m"(v));
        const __m256i cols12 = _mm256_slli_epi32(cols, 12), cols2 = _mm256_add_epi32(cols, cols);
        s.at[0] = lanes(0, 1, 0, cols12);
        s.at[1] = lanes(0, 1, 1, cols12);
        s.at[2] = lanes(0, 1, 2, cols2);
        s.at[3] = lanes(0, 1, 3, cols2);
        s.at[4] = lanes(3, 4, 0, cols2);
        for (int c = 0; c < 4; ++c) s.dy[c] = _mm256_set1_epi32(l[2][c]);
        s.dy[4] = _mm256_set1_epi32(l[4][1]);
    } else {
        // u, v of each vertex in lanes 0, 1 and again 2, 3: gx of both in
        // lanes 0, 1 and gy in lanes 2, 3 from one pass.
        const __m128i uv01 = _mm_unpacklo_epi32(x, y), uv2 = _mm_unpackhi_epi32(x, y);
        const __m128i a0 = _mm_unpacklo_epi64(uv01, uv01);
        const __m128i d1 = _mm_sub_epi32(_mm_unpackhi_epi64(uv01, uv01), a0);
        const __m128i d2 = _mm_sub_epi32(_mm_unpacklo_epi64(uv2, uv2), a0);
        const __m128i by = _mm_blend_epi32(_mm256_castsi256_si128(by_x), _mm256_castsi256_si128(by_y), 0xC);
        const __m128i n = _mm_madd_epi16(_mm256_castsi256_si128(pair(_mm256_castsi128_si256(d1), _mm256_castsi128_si256(d2))), by);
        const __m128i gr = grads(n);  // gx u, gx v, gy u, gy v
        const __m128i gyy = _mm_unpackhi_epi64(gr, gr);
        constexpr int kShift = kBytes ? 12 : 0;
        const __m128i base = _mm_slli_epi32(
            _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(a0, 12), _mm_set1_epi32(2048)),
                          _mm_mullo_epi32(gyy, _mm_set1_epi32(fy))),
            kShift);
        spill(0, base);
        spill(1, gr);
        spill(2, _mm_slli_epi32(gr, kShift));
        asm("" : "+r"(l) : "m"(v));
        const __m256i k = _mm256_slli_epi32(cols, kShift);
        s.at[0] = lanes(0, 1, 0, k);
        s.at[1] = lanes(0, 1, 1, k);
        s.dy[0] = _mm256_set1_epi32(l[2][2]);
        s.dy[1] = _mm256_set1_epi32(l[2][3]);
    }
    const int turn = s.edges.init_avx512(tri, bx0);
    const size_t stride = t.stride;
    s.line = t.pixels + (size_t)tri.first * stride + bx0;
    s.turn_rows = turn - tri.first;
    s.turn_line = s.line + (size_t)s.turn_rows * stride;
    s.end_line = s.line + (size_t)(tri.last + 1 - tri.first) * stride;
}

// textured_block_avx2 for 4-bit texels on AVX-512 hosts, on the same
// 256-bit registers: the palette's sixteen entries in one register, looked
// up by one word permute (as is the one load's word of each lane); the span
// and the opaque texels as masks, so that a row is one masked store with no
// read of the old pixels; modulated channels merged by three-input logic,
// the set bit carried in with the first one.
template <bool kMark, int kKind>
__attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) inline void textured_block_avx512(
    const RasterTarget& t, const NarrowLanes& tri, const GrTriangle* g, int bx0, const TexSetup& setup,
    uint16_t set_bit) {
    // Modulated texels by byte offsets, as textured_block_avx2 has them.
    constexpr bool kBytes = kKind != 0;
    const uint16_t* page = setup.args.page;
    const __m256i clut = _mm256_load_si256((const __m256i*)g_sw.palette.entries);
    constexpr int kPlanes = BlockStart<kKind>::kPlanes;
    const __m256i flat[3] = {_mm256_set1_epi32(g_sw.mod_r << 16), _mm256_set1_epi32(g_sw.mod_g << 16),
                             _mm256_set1_epi32(g_sw.mod_b << 16)};
    BlockStart<kKind> s;
    block_start_avx512<kKind>(t, tri, g, bx0, s);
    __m256i at[kPlanes], dy[kPlanes];
    for (int c = 0; c < kPlanes; ++c) at[c] = s.at[c], dy[c] = s.dy[c];
    const __m256i* consts = (const __m256i*)kBlockConstTable.v;
    asm("" : "+r"(consts));
    // The set bit, for modulated texels four bits up, where the channels'
    // sum holds the colour.
    const __m256i set = _mm256_set1_epi32(kBytes ? (int)set_bit << 4 : (int)set_bit);
    const int* gather_base = (const int*)page;
    NarrowEdges& edges = s.edges;
    const size_t stride = t.stride;
    uint16_t* line = s.line;
    int y = tri.first;
    if constexpr (kBytes) {
        // The texels a row ahead of the row drawn: a row's palette entries
        // come from planes stepped one row on, so that its modulation and
        // store never wait on its own fetch (the rows' chains, one behind
        // another, filled the scheduler). The u and v planes taken 4096
        // times (modulo 2^32, as they step): each texel coordinate is then
        // the top byte, so that the byte offset (v * 2048 plus u / 2) takes
        // one three-input logic step (block_start_avx512 gives them so).
        __m256i fu = at[0], fv = at[1];
        const __m256i du = dy[0], dv = dy[1];
        // The next row's palette entries, in the lanes' low halves. The fetch
        // past the last row is never made.
        auto fetch = [&]() __attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) {
            // Offsets in the page in bytes, and the index's bit position in
            // its byte (or, gathered, in its word).
            const __m256i o = _mm256_ternarylogic_epi32(_mm256_srli_epi32(fv, 13), _mm256_srli_epi32(fu, 25),
                                                        consts[kLowEleven], 0xDC);  // a & ~c | b
            const __m256i u10 = _mm256_srli_epi32(fu, 22);
            fu = _mm256_add_epi32(fu, du), fv = _mm256_add_epi32(fv, dv);
            // the permute reads no bit above the index
            return _mm256_maskz_permutexvar_epi16(0x5555, nibbles_down(page, o, u10, consts), clut);
        };
        // The colour planes, or the flat-lit factors, as values of their
        // own: held in the arrays, the lambdas' captures kept them in memory.
        __m256i cr = flat[0], cg = flat[1], cb = flat[2], dr = cr, dg = cg, db = cb;
        if constexpr (kKind == 1) {
            cr = at[2], cg = at[3], cb = at[4];
            dr = dy[2], dg = dy[3], db = dy[4];
        }
        // A row's modulation and store from its palette entries.
        auto draw_row = [&](__m256i tx, __mmask8 span) __attribute__((target(SW_TRI_AVX512_TARGET), always_inline)) {
            // The modulation of textured_block_avx2, each channel or'ed in
            // under its mask in one step (b | a & c). The logic's first
            // operand is the one it overwrites: always a value used once,
            // so that no register is copied for it.
            const __m256i high = _mm256_slli_epi32(tx, 16);
            const __m256i factor[3] = {cr, cg, cb};
            __m256i sum = set;
            for (int c = 0; c < 3; ++c) {
                const __m256i* mask = consts + kMod + 3 * c;
                const __m256i p = _mm256_madd_epi16(_mm256_and_si256(high, _mm256_load_si256(mask)), factor[c]);
                sum = _mm256_ternarylogic_epi32(_mm256_min_epi32(p, _mm256_load_si256(mask + 1)), sum,
                                                _mm256_load_si256(mask + 2), 0xEC);
            }
            // The colour and the set bit, or bit 15 of the texel (a | b & c).
            const __m256i out = _mm256_ternarylogic_epi32(_mm256_srli_epi32(sum, 4), tx, consts[kBit15], 0xF8);
            // Opaque texels in the span are drawn; the rest keep their
            // pixels.
            const __mmask8 draw = _mm256_mask_test_epi32_mask(span, tx, tx);
            _mm_mask_storeu_epi16(line, draw, _mm256_cvtepi32_epi16(out));
            if (kMark && draw) gpu_vram_dirty_mark_row_impl(y);
        };
        // There is at least one row (first <= last); the last is drawn
        // apart, with no fetch after it.
        __m256i tx = fetch();
        uint16_t* const last = s.end_line - stride;
        for (;; ++y, line += stride) {
            if (line == s.turn_line) edges.turn();
            const __mmask8 span = edges.span_mask();
            if (line == last) {
                draw_row(tx, span);
                return;
            }
            const __m256i next = fetch();
            draw_row(tx, span);
            if constexpr (kKind == 1) {
                cr = _mm256_add_epi32(cr, dr), cg = _mm256_add_epi32(cg, dg), cb = _mm256_add_epi32(cb, db);
            }
            tx = next;
        }
    }
    // Texels as they are: the rows counted by their line, with one test a
    // row that stops at the turn and at the end.
    uint16_t* stop = s.turn_line;
    for (;; ++y, line += stride) {
        if (__builtin_expect(line == stop, 0)) {
            if (stop == s.end_line) break;
            edges.turn();
            stop = s.end_line;
        }
        const __mmask8 span = edges.span_mask();
        const __m256i u = at[0];
        // Offsets in the page in words, and the index's bit position in its
        // word.
        const __m256i o = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(at[1], 2), consts[kRowMask]),
                                          _mm256_and_si256(_mm256_srli_epi32(u, 14), consts[kColMask4]));
        const __m256i u10 = _mm256_srli_epi32(u, 10);
        __m256i tx, bit = _mm256_and_si256(u10, consts[kNibbleBit]);
        // Every lane's word within eight of lane 0's: one load, each lane's
        // word in its low half by the permute.
        const __m256i words = _mm256_sub_epi32(o, _mm256_broadcastd_epi32(_mm256_castsi256_si128(o)));
        if (__builtin_expect(_mm256_testz_si256(words, consts[kPastSeven]), 1)) {
            const uint16_t* first = page + (uint32_t)_mm_cvtsi128_si32(_mm256_castsi256_si128(o));
            tx = _mm256_maskz_permutexvar_epi16(0x5555, words,
                                                _mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)first)));
        } else {
            tx = _mm256_i32gather_epi32(gather_base, o, 2);
        }
        // The entry in the lane's low half, zeros above.
        tx = _mm256_maskz_permutexvar_epi16(0x5555, _mm256_srlv_epi32(tx, bit), clut);
        const __m256i out = _mm256_or_si256(tx, set);
        // Opaque texels in the span are drawn; the rest keep their pixels.
        const __mmask8 draw = _kand_mask8(span, _mm256_test_epi32_mask(tx, tx));
        _mm_mask_storeu_epi16(line, draw, _mm256_cvtepi32_epi16(out));
        if (kMark && draw) gpu_vram_dirty_mark_row_impl(y);
        for (int c = 0; c < kPlanes; ++c) at[c] = _mm256_add_epi32(at[c], dy[c]);
    }
}

void textured_record_rest(const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g, bool shaded);

// narrow_textured_avx2 for 4-bit texels on AVX-512 hosts.
template <bool kMark, int kKind, bool kShaded>
__attribute__((target(SW_TRI_AVX512_TARGET), noinline)) void narrow_textured_avx512(
    const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g, int bx0, int bx1) {
    const TexSetup& setup = g_tex_setup;
    NarrowLanes tri;
    const int ready = tri.setup(t, xs, ys, bx0, bx1);
    if (ready == 0) return;
    if (ready > 0 && setup.apart(t, tri.first, tri.last, bx0, bx1)) {
        textured_block_avx512<kMark, kKind>(t, tri, g, bx0, setup, g_sw.mask_set_bit ? 0x8000 : 0);
        return;
    }
    textured_record_rest(t, xs, ys, g, kShaded);
}

// A narrow textured triangle (columns bx0 .. bx1 at most eight
// apart, inside the row) straight from its record to the block, the
// small-triangle set-up in the same function so that it stays in registers.
// One not apart from its page goes on to the other forms (nothing
// drawn here), so that the record's entry only jumps here and keeps
// nothing. Six arguments, all in
// registers. kShaded: the record's kind, which the other forms take.
template <int kDepth, bool kMark, int kKind, bool kShaded>
__attribute__((target(SW_TRI_AVX2_TARGET), noinline)) void narrow_textured_avx2(const RasterTarget& t, const int* xs, const int* ys,
                                                                   const GrTriangle* g, int bx0, int bx1) {
    // The texel set-up is always the kept one: read at its fixed address
    // rather than through an argument.
    const TexSetup& setup = g_tex_setup;
    NarrowLanes tri;
    const int ready = tri.setup(t, xs, ys, bx0, bx1);
    if (ready == 0) return;
    if (ready > 0 && setup.apart(t, tri.first, tri.last, bx0, bx1)) {
        textured_block_avx2<kDepth, kMark, kKind>(t, tri, xs, ys, g->u, g->v, g->c, bx0, setup);
        return;
    }
    textured_record_rest(t, xs, ys, g, kShaded);
}

using NarrowRecord = void (*)(const RasterTarget&, const int*, const int*, const GrTriangle*, int, int);

// By depth, the record's kind and colouring (flat-lit texels as they are,
// shaded texels raw, shaded, flat-lit modulated), the host's triangle form
// (g_tri_avx2: none, AVX2, AVX-512 for 4-bit texels) and dirty tracking.
// The texel set-up keeps the row of its depth and colourings; the draw
// picks the form, which tests switch at run time.
struct NarrowTable {
    NarrowRecord v[3][4][3][2];
};

template <int kKind, bool kShaded>
constexpr void narrow_kind(NarrowTable& t, int k) {
    t.v[0][k][1][0] = narrow_textured_avx2<0, false, kKind, kShaded>;
    t.v[0][k][1][1] = narrow_textured_avx2<0, true, kKind, kShaded>;
    t.v[0][k][2][0] = narrow_textured_avx512<false, kKind, kShaded>;
    t.v[0][k][2][1] = narrow_textured_avx512<true, kKind, kShaded>;
    for (int f = 1; f < 3; ++f) {
        t.v[1][k][f][0] = narrow_textured_avx2<1, false, kKind, kShaded>;
        t.v[1][k][f][1] = narrow_textured_avx2<1, true, kKind, kShaded>;
        t.v[2][k][f][0] = narrow_textured_avx2<2, false, kKind, kShaded>;
        t.v[2][k][f][1] = narrow_textured_avx2<2, true, kKind, kShaded>;
    }
}

constexpr NarrowTable narrow_table() {
    NarrowTable t{};
    narrow_kind<0, false>(t, 0);
    narrow_kind<0, true>(t, 1);
    narrow_kind<1, true>(t, 2);
    narrow_kind<2, false>(t, 3);
    return t;
}

constexpr NarrowTable kNarrowRecord = narrow_table();
// The entries of a set-up the narrow blocks may not take: none in any form.
constexpr NarrowRecord kNoNarrow[3][2] = {};
#endif
#endif

void narrow_entries_of(TexSetup& s) {
#if defined(SW_TRI_AVX2)
    if (s.narrow_ok) {
        const auto& row = kNarrowRecord.v[s.src.depth];
        s.narrow_flat_raw = row[0];
        s.narrow_flat = row[s.flat_as_is ? 0 : 3];
        s.narrow_shaded_raw = row[1];
        s.narrow_shaded = row[2];
        return;
    }
    s.narrow_flat_raw = s.narrow_flat = s.narrow_shaded_raw = s.narrow_shaded = kNoNarrow;
#else
    s.narrow_flat_raw = s.narrow_flat = s.narrow_shaded_raw = s.narrow_shaded = nullptr;
#endif
}

// Small triangles on the plain pipeline without a texture window, whose
// attributes all stay packed: the set-up in one pass (SmallTri) and the
// packed spans of the fast path. False when the triangle is not of that
// kind; nothing is drawn then.
template <int kDepth, bool kShaded, bool kAsIs, bool kMark>
__attribute__((noinline)) bool small_textured(const RasterTarget& t, const int* xs, const int* ys, const int* us,
                                              const int* vs, const uint32_t* cs, const TexSetup& setup) {
    SmallTri tri;
    const int ready = tri.setup(t, xs, ys);
    if (ready <= 0) return ready == 0;
    const int bx0 = std::min({xs[0], xs[1], xs[2]}), bx1 = std::max({xs[0], xs[1], xs[2]});
    // At most eight columns wide, inside the row: the SSE2 block, for the
    // shaded kind. Flat-lit texels take less time read span by span than
    // all eight lanes of that block (fewer instructions in the block, but
    // more loads and inserts in flight).
    const bool narrow = kShaded && bx1 - bx0 <= 8 && bx0 >= 0 && bx0 + 8 <= (int)t.stride;
    const PixelState ps(t);
    TexSpanArgs args = setup.args;
    args.set = ps.set;
    args.vector_last = (int)t.stride - 8;
    TexPlanes pl;
    pl.u = tri.plane(us[0], us[1], us[2]);
    pl.v = tri.plane(vs[0], vs[1], vs[2]);
    int64_t g = std::max(abs_gx(pl.u), abs_gx(pl.v));
    if constexpr (kShaded) {
        pl.r = tri.plane((int)(cs[0] & 0xFF), (int)(cs[1] & 0xFF), (int)(cs[2] & 0xFF));
        pl.g = tri.plane((int)((cs[0] >> 8) & 0xFF), (int)((cs[1] >> 8) & 0xFF), (int)((cs[2] >> 8) & 0xFF));
        pl.b = tri.plane((int)((cs[0] >> 16) & 0xFF), (int)((cs[1] >> 16) & 0xFF), (int)((cs[2] >> 16) & 0xFF));
        g = std::max({g, abs_gx(pl.r), abs_gx(pl.g), abs_gx(pl.b)});
    }
    if (!tri.all_fit_0_255(g)) return false;
#if defined(__SSE2__)
    if constexpr (kShaded) {
        if (narrow && setup.apart_called(t, tri.first, tri.last, bx0, bx1)) {
            textured_block<kDepth, kMark>(t, tri, pl, bx0, args);
            return true;
        }
    }
#endif
    const Packed uv = pack(&pl.u, &pl.v);
    const Packed rgb = kShaded ? pack(&pl.r, &pl.g, &pl.b) : Packed{0, 0, 0};
    ShadeSteps shade{};
    const ShadeSteps* steps = nullptr;
    if constexpr (kShade8 && kShaded && !kAsIs) {
        if (setup.apart_called(t, tri.first, tri.last, bx0, bx1)) {
            shade = shade_steps(pl);
            steps = &shade;
        }
    }
    // Shaded spans are long bodies: laid down once (SmallTri::walk's
    // compact form).
    walk<kShaded>(t, tri, [&](int y, uint16_t* line, int a, int b) {
        const bool any = tex_span<kDepth, false, kShaded, kAsIs, true>(args, ps, line, a, b, uv.at(a, y), uv.dx,
                                                                     kShaded ? rgb.at(a, y) : 0, rgb.dx, steps);
        // Without dirty tracking the drawn flag is dead and folds away.
        if (kMark && any) gpu_vram_dirty_mark_row_impl(y);
    });
    return true;
}

// small_textured() for the draw's depth and colouring, where the pipeline
// and texture state allow it. Laid into its one caller, the record's other
// forms.
__attribute__((always_inline)) inline bool small_textured_any(const RasterTarget& t, const int* xs, const int* ys,
                                                              const int* us, const int* vs, const uint32_t* cs,
                                                              int clut_x, int clut_y, int texpage, bool raw) {
    if (g_sw.mask_check_bit | g_sw.semi_trans_enabled) return false;
    if (!in_0_255(us[0], us[1], us[2]) || !in_0_255(vs[0], vs[1], vs[2])) return false;
    const TexSetup& setup = tex_setup(texpage, clut_x, clut_y);
    if (!setup.packed_ok) return false;
    const bool shaded = cs && !raw;
    const bool as_is = raw || (!cs && setup.flat_as_is);
    bool done = false;
    with_depth(setup.src, [&]<int kDepth>() {
        auto draw = [&]<bool kMark>() {
            if (as_is)
                done = small_textured<kDepth, false, true, kMark>(t, xs, ys, us, vs, cs, setup);
            else if (shaded)
                done = small_textured<kDepth, true, false, kMark>(t, xs, ys, us, vs, cs, setup);
            else
                done = small_textured<kDepth, false, false, kMark>(t, xs, ys, us, vs, cs, setup);
        };
        if (PixelState::marks(t))
            draw.template operator()<true>();
        else
            draw.template operator()<false>();
    });
    return done;
}

// Perspective or filtering: pixel by pixel, each attribute evaluated at the
// pixel on its own. Perspective-correct coordinates are float planes of
// q, u q and v q; equal weights change nothing and keep the affine values.
void textured_pixels(const RasterTarget& t, const Tri& tri, const TexPlanes& pl,
                     bool shaded, int texpage, bool raw, bool persp,
                     const float* q, const int* us, const int* vs) {
    const PixelState ps(t);
    const int* xs = tri.xs;
    const int* ys = tri.ys;
    const bool filter = g_sw.texture_filter != 0;
    const float a = bilinear_offset(t.scale);
    const int mr = g_sw.mod_r, mg = g_sw.mod_g, mb = g_sw.mod_b;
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
    walk(t, tri, [&](int y, uint16_t* line, int x0, int x1) {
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
                texel = texel_fetch_bilinear(u + a, v + a, texpage);
            else if (affine)
                texel = texel_fetch(texcoord(ufix), texcoord(vfix), texpage);
            else
                texel = texel_fetch(ftoi(floorf(u + 0.5f)) & 0xFF, ftoi(floorf(v + 0.5f)) & 0xFF, texpage);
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

}  // namespace

namespace {

// Every triangle the small forms do not take. Out of line: its set-up
// needs many registers, whose saving the small forms' entry should not pay.
__attribute__((noinline)) void textured_triangle_general(const RasterTarget& t, const int* xs, const int* ys,
                                                         const int* us, const int* vs, const uint32_t* cs,
                                                         int clut_x, int clut_y, int texpage, bool raw, bool persp,
                                                         const float* q) {
    Tri tri;
    if (!tri.setup(t, xs, ys)) return;
    const Solver solver(tri);
    TexPlanes pl;  // r, g, b only for the shaded kind
    // Coordinates as GP0 gives them (0..255) need no range test of their own.
    const bool uv8 = in_0_255(us[0], us[1], us[2]) && in_0_255(vs[0], vs[1], vs[2]);
    pl.u = solver.plane(us[0], us[1], us[2], uv8 || sane_attr(us[0], us[1], us[2]));
    pl.v = solver.plane(vs[0], vs[1], vs[2], uv8 || sane_attr(vs[0], vs[1], vs[2]));
    const bool colours = cs && !raw;
    if (colours) {
        pl.r = solver.plane((int)(cs[0] & 0xFF), (int)(cs[1] & 0xFF), (int)(cs[2] & 0xFF), true);
        pl.g = solver.plane((int)((cs[0] >> 8) & 0xFF), (int)((cs[1] >> 8) & 0xFF), (int)((cs[2] >> 8) & 0xFF),
                            true);
        pl.b = solver.plane((int)((cs[0] >> 16) & 0xFF), (int)((cs[1] >> 16) & 0xFF),
                            (int)((cs[2] >> 16) & 0xFF), true);
    }
    if (persp || g_sw.texture_filter) {
        textured_pixels(t, tri, pl, colours, texpage, raw, persp, q, us, vs);
        return;
    }
    const TexSetup& setup = tex_setup(texpage, clut_x, clut_y);
    const TexSource& src = setup.src;
    const PixelState ps(t);
    // Packed where no attribute can carry into its neighbour and no fetch
    // wraps at column 1024.
    bool packed = false;
    if (setup.wrap_free) {
        if (uv8) {
            int64_t g = std::max(abs_gx(pl.u), abs_gx(pl.v));
            if (colours) g = std::max({g, abs_gx(pl.r), abs_gx(pl.g), abs_gx(pl.b)});
            packed = solver.all_fit_0_255(g);
        }
        if (!packed)
            packed = solver.fits(pl.u) && solver.fits(pl.v) &&
                     (!colours || (solver.fits(pl.r) && solver.fits(pl.g) && solver.fits(pl.b)));
    }
    // Factors of 16 leave texels as they are.
    const bool as_is = raw || (!colours && g_sw.mod_r == 16 && g_sw.mod_g == 16 && g_sw.mod_b == 16);
    with_depth(src, [&]<int kDepth>() {
        with_pipeline(ps, [&]<bool kPlain>() {
            if (packed) {
                if (as_is)
                    textured_spans_packed<false, kDepth, kPlain, true>(t, tri, pl, src, setup.args, ps);
                else if (colours)
                    textured_spans_packed<true, kDepth, kPlain, false>(t, tri, pl, src, setup.args, ps);
                else
                    textured_spans_packed<false, kDepth, kPlain, false>(t, tri, pl, src, setup.args, ps);
            } else if (colours) {
                textured_spans<true, kDepth, kPlain>(t, tri, pl, src, raw);
            } else {
                textured_spans<false, kDepth, kPlain>(t, tri, pl, src, raw);
            }
        });
    });
}

}  // namespace

namespace {

// A record the narrow block does not take: the other small forms or the
// general one. Out of line, so that the record's entry saves no registers
// for it.
__attribute__((noinline)) void textured_record_rest(const RasterTarget& t, const int* xs, const int* ys,
                                                    const GrTriangle* g, bool shaded) {
    // The packet entries leave the line test to here.
    if (tri_is_line(xs, ys)) return;
    const uint32_t* cs = shaded ? g->c : nullptr;
    const bool raw = shaded ? g->raw != 0 : g_sw.raw_texture != 0;
    const bool persp = g_sw.perspective_valid != 0;
    if (!persp && !g_sw.texture_filter &&
        small_textured_any(t, xs, ys, g->u, g->v, cs, g->clut_x, g->clut_y, g->texpage, raw))
        return;
    textured_triangle_general(t, xs, ys, g->u, g->v, cs, g->clut_x, g->clut_y, g->texpage, raw, persp,
                              g_sw.perspective_q);
}

// The record's entry for a page, palette or state the texel set-up does not
// hold yet.
__attribute__((noinline)) void textured_record_refill(const RasterTarget& t, const int* xs, const int* ys,
                                                      const GrTriangle* g, bool shaded) {
    tex_setup(g->texpage, g->clut_x, g->clut_y);
    if (shaded)
        raster_shaded_textured_record(t, xs, ys, g);
    else
        raster_textured_record(t, xs, ys, g);
}

// Every record first has the texel set-up (and with it the palette cache)
// hold its page and palette, whatever it then draws. Then the narrow AVX2
// block's tests straight from the record: plain pipeline, no perspective,
// filter or window, coordinates as GP0 gives them, a page the block may
// read (narrow_ok), at most eight columns wide inside the row. The small
// forms take what it leaves. kBytes: u and v are known to be bytes.
// kLine: the record may be a line, which takes no palette. kPacket: a
// packet's on the native target, unfiltered, with no perspective hint (the
// packet entry sends every other draw elsewhere), with bx0 and bx1 the
// least and greatest of xs.
template <bool kShaded, bool kBytes = false, bool kLine = false, bool kPacket = false>
__attribute__((always_inline)) inline void textured_record(const RasterTarget& t, const int* xs, const int* ys,
                                                           const GrTriangle* g, int bx0 = 0, int bx1 = 0) {
    uint64_t clut_key;
    memcpy(&clut_key, (const char*)g + offsetof(GrTriangle, clut_x), sizeof clut_key);
    if (!tex_setup_holds(clut_key, g->texpage)) {
        if (kLine && tri_is_line(xs, ys)) return;
        // Out of line, so that this entry keeps nothing across a call;
        // then the same tests again with the set-up kept.
        textured_record_refill(t, xs, ys, g, kShaded);
        return;
    }
#if defined(SW_TRI_AVX2)
    const int persp = kPacket ? 0 : g_sw.perspective_valid, filter = kPacket ? 0 : g_sw.texture_filter;
    if ((persp | filter | g_sw.mask_check_bit | g_sw.semi_trans_enabled) == 0) {
        if constexpr (!kPacket) {
            bx0 = std::min({xs[0], xs[1], xs[2]});
            bx1 = std::max({xs[0], xs[1], xs[2]});
        }
        const TexSetup& setup = g_tex_setup;
        const void* entries;
        if constexpr (kShaded)
            entries = g->raw ? setup.narrow_shaded_raw : setup.narrow_shaded;
        else
            entries = g_sw.raw_texture ? setup.narrow_flat_raw : setup.narrow_flat;
        // the native target's rows are 1024 pixels
        const int stride = kPacket ? 1024 : (int)t.stride;
        if (bx1 - bx0 <= 8 && bx0 >= 0 && bx0 + 8 <= stride &&
            (kBytes || (in_0_255(g->u[0], g->u[1], g->u[2]) && in_0_255(g->v[0], g->v[1], g->v[2])))) {
            // the native target's pixels are VRAM, whose tracking switch is
            // only ever 0 or 1: an index as it stands
            const unsigned marks = kPacket ? (unsigned)g_psx_vram_dirty_tracking : PixelState::marks(t);
            // none for a host without the form or a page the blocks may not read
            const NarrowRecord f = static_cast<const NarrowRecord*>(entries)[2u * (unsigned)g_tri_avx2 + marks];
            if (f) {
                f(t, xs, ys, g, bx0, bx1);
                return;
            }
        }
    }
#endif
    textured_record_rest(t, xs, ys, g, kShaded);
}

}  // namespace

void raster_textured_record(const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g) {
    textured_record<false>(t, xs, ys, g);
}

void raster_shaded_textured_record(const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g) {
    textured_record<true>(t, xs, ys, g);
}

void raster_textured_bytes_record(const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g) {
    textured_record<false, true>(t, xs, ys, g);
}

void raster_shaded_textured_bytes_record(const RasterTarget& t, const int* xs, const int* ys, const GrTriangle* g) {
    textured_record<true, true>(t, xs, ys, g);
}

}  // namespace sw

// A GP0 packet's textured kinds (sw_renderer.h): with the record's entry
// laid into them, the narrow block's arguments are made once. On the
// native target, unfiltered, not yet tested for a line, no hint standing.
extern "C" {

void sw_packet_textured_triangle(const GrPacketTriangle* p, uint32_t colour, int raw, int semi, int mode) {
    using namespace sw;
    modulation_set_colour(colour, raw);
    packet_blend(semi, mode);
    if (g_sw.packet_others) return packet_textured_others(&p->t);
    textured_record<false, true, true, true>(native_target(), p->t.x, p->t.y, &p->t, p->x_lo, p->x_hi);
}

void sw_packet_shaded_textured_triangle(const GrPacketTriangle* p, int semi, int mode) {
    using namespace sw;
    packet_blend(semi, mode);
    if (g_sw.packet_others) return packet_shaded_textured_others(&p->t);
    textured_record<true, true, true, true>(native_target(), p->t.x, p->t.y, &p->t, p->x_lo, p->x_hi);
}

}  // extern "C"
