// Software back end: monochrome rectangles, sprites at one texel per native
// pixel, sprites stretched over a destination box, and monochrome and
// Gouraud lines, each on the native, high-resolution and wide targets.
#include <algorithm>

#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "gpu/sw_span.h"

namespace sw {

namespace {

inline uint16_t textured_colour(uint16_t texel) {
    return g_sw.raw_texture ? (uint16_t)(texel & 0x7FFF) : modulate(texel, g_sw.mod_r, g_sw.mod_g, g_sw.mod_b);
}

// Clamp box of a sprite axis from its start a to its (exclusive) end b.
inline void rect_uv_axis(int a, int b, int* lo_out, int* hi_out) {
    int lo = std::min(a, b), hi = std::max(a, b);
    if (b - a > 0 && lo < hi) --hi;
    if (b - a < 0 && lo < hi) ++lo;
    uv_fold_axis(&lo, &hi);
    *lo_out = lo;
    *hi_out = hi;
}

inline void set_rect_uv_limits(int u0, int v0, int u1, int v1) {
    rect_uv_axis(u0, u1, &g_sw.uv_lim[0], &g_sw.uv_lim[2]);
    rect_uv_axis(v0, v1, &g_sw.uv_lim[1], &g_sw.uv_lim[3]);
}

// Rows y + i and columns x + j of a w x h box that the target lets us write.
struct BoxClip {
    int i0, i1, j0, j1;  // inclusive; empty when i0 > i1 or j0 > j1
};

inline BoxClip clip_box(const RasterTarget& t, int x, int y, int w, int h) {
    BoxClip c;
    c.i0 = std::max(0, clip_top(t) - y);
    c.i1 = std::min(h - 1, clip_bottom(t) - y);
    c.j0 = std::max(0, clip_left(t) - x);
    c.j1 = std::min(w - 1, clip_right(t) - x);
    return c;
}

}  // namespace

void raster_flat_rect(const RasterTarget& t, int x, int y, int w, int h, uint16_t colour) {
    if (w < 1 || h < 1) return;
    const BoxClip c = clip_box(t, x, y, w, h);
    if (c.i0 > c.i1 || c.j0 > c.j1) return;
    const PixelState ps(t);
    const bool plain = !ps.check && !ps.semi;
    const uint16_t word = (uint16_t)(colour | ps.set);
    for (int i = c.i0; i <= c.i1; ++i) {
        uint16_t* line = t.pixels + (size_t)(y + i) * t.stride + x;
        bool any = false;
        if (plain) {
            std::fill(line + c.j0, line + c.j1 + 1, word);
            any = true;
        } else {
            for (int j = c.j0; j <= c.j1; ++j) any |= ps.put(line + j, colour);
        }
        if (any) mark_row(ps, y + i);
    }
}

namespace {

// Texel columns of a sprite chunk: cols[m] for target columns j0 + m.
// One texel per native pixel: u + j / k.
struct UnitColumns {
    int u, k;
    void operator()(int j0, int n, int* cols) const {
        if (k == 1) {
            for (int m = 0; m < n; ++m) cols[m] = (u + j0 + m) & 0xFF;
        } else {
            for (int m = 0; m < n; ++m) cols[m] = (u + (j0 + m) / k) & 0xFF;
        }
    }
};

// A texel box stretched over w columns: u0 + trunc(du j / w), stepped
// exactly without a divide per pixel.
struct ScaledColumns {
    int u0, du, w;
    void operator()(int j0, int n, int* cols) const {
        const int64_t mag = du < 0 ? -(int64_t)du : du;
        const int64_t whole = mag / w, frac = mag % w;
        int64_t q = mag * j0 / w, r = mag * j0 % w;
        for (int m = 0; m < n; ++m) {
            cols[m] = (int)((du < 0 ? u0 - q : u0 + q) & 0xFF);
            q += whole;
            r += frac;
            if (r >= w) {
                r -= w;
                ++q;
            }
        }
    }
};

// Unfiltered sprite rows: per chunk of columns, the texel columns once,
// then per row the fetches, colours and stores; plain pipelines store each
// pixel as it is read, others through the span store where no store can
// reach the page, else pixel by pixel. row_v(i) is the texel row
// of box row i.
template <int kDepth, bool kPlain, class Columns, class RowV>
void sprite_rows(const RasterTarget& t, const PixelState& ps, const TexSource& source, const BoxClip& c,
                 int x, int y, const Columns& columns, RowV&& row_v) {
    const TexSource src = source;
    const int mr = g_sw.mod_r, mg = g_sw.mod_g, mb = g_sw.mod_b;
    const uint8_t *rr = mod_row(mr), *rg = mod_row(mg), *rb = mod_row(mb);
    // Factors of 16 leave texels as they are.
    const bool as_is = g_sw.raw_texture != 0 || (mr == 16 && mg == 16 && mb == 16);
    const uint16_t set = ps.set;
    const SpanStore store = kPlain ? nullptr : span_store(ps, true);
    const bool apart = src.disjoint_box(t, y + c.i0, y + c.i1, x + c.j0, x + c.j1);
    int cols[kChunk], at[kChunk], shift[kChunk];
    TexelChunk tc;
    // Box row i, columns cj .. cj + n - 1, with their texel columns in cols.
    auto run = [&](int i, int cj, int n) {
        uint16_t* dst = t.pixels + (size_t)(y + i) * t.stride + x + cj;
        const int tv = row_v(i);
        for (int m = 0; m < n; ++m) at[m] = src.where<kDepth>(cols[m], tv, &shift[m]);
        bool any = false;
        if (kPlain && apart && n >= 16) {
            // Long runs in stages that vectorise: reads, colours, and a
            // store that keeps the pixel where the texel is 0.
            for (int m = 0; m < n; ++m) tc.texel[m] = src.read<kDepth>(at[m], shift[m]);
            tc.colours<false>(n, as_is, nullptr, nullptr, nullptr, mr, mg, mb);
            uint16_t drawn = 0;
            for (int m = 0; m < n; ++m) {
                const uint16_t texel = tc.texel[m];
                dst[m] = texel ? (uint16_t)(tc.colour[m] | (texel & 0x8000) | set) : dst[m];
                drawn |= texel;
            }
            any = drawn != 0;
        } else if constexpr (kPlain) {
            for (int m = 0; m < n; ++m) {
                const uint16_t texel = src.read<kDepth>(at[m], shift[m]);
                if (texel == 0) continue;
                const uint16_t colour = as_is ? (uint16_t)(texel & 0x7FFF) : modulate_rows(texel, rr, rg, rb);
                dst[m] = (uint16_t)(colour | (texel & 0x8000) | set);
                any = true;
            }
        } else if (apart) {
            // No store of this sprite can change a texel it reads.
            for (int m = 0; m < n; ++m) tc.texel[m] = src.read<kDepth>(at[m], shift[m]);
            tc.colours<false>(n, as_is, nullptr, nullptr, nullptr, mr, mg, mb);
            any = store(dst, tc.colour, tc.texel, n, set);
        } else {
            for (int m = 0; m < n; ++m) {
                const uint16_t texel = src.read<kDepth>(at[m], shift[m]);
                if (texel == 0) continue;
                const uint16_t colour = as_is ? (uint16_t)(texel & 0x7FFF) : modulate_rows(texel, rr, rg, rb);
                any |= ps.put_textured(dst + m, colour, texel);
            }
        }
        if (any) mark_row(ps, y + i);
    };
    if (apart) {
        // Chunks of columns outside, rows inside: the columns once per chunk.
        for (int cj = c.j0; cj <= c.j1; cj += kChunk) {
            const int n = std::min(kChunk, c.j1 - cj + 1);
            columns(cj, n, cols);
            for (int i = c.i0; i <= c.i1; ++i) run(i, cj, n);
        }
        return;
    }
    // A sprite that can change its own texels goes in the console's order,
    // row by row, each row left to right.
    for (int i = c.i0; i <= c.i1; ++i)
        for (int cj = c.j0; cj <= c.j1; cj += kChunk) {
            const int n = std::min(kChunk, c.j1 - cj + 1);
            columns(cj, n, cols);
            run(i, cj, n);
        }
}

}  // namespace

void raster_textured_rect(const RasterTarget& t, int x, int y, int w, int h, int u, int v, int texpage) {
    if (w < 1 || h < 1) return;
    const BoxClip c = clip_box(t, x, y, w, h);
    if (c.i0 > c.i1 || c.j0 > c.j1) return;
    const PixelState ps(t);
    const int k = (int)t.scale;
    if (!g_sw.texture_filter) {
        const TexSource src(texpage);
        const UnitColumns columns{u, k};
        with_depth(src, [&]<int kDepth>() {
            with_pipeline(ps, [&]<bool kPlain>() {
                sprite_rows<kDepth, kPlain>(t, ps, src, c, x, y, columns, [&](int i) { return (v + i / k) & 0xFF; });
            });
        });
        return;
    }
    const float a = bilinear_offset(t.scale);
    for (int i = c.i0; i <= c.i1; ++i) {
        uint16_t* line = t.pixels + (size_t)(y + i) * t.stride + x;
        const float vf = a + ((float)i / (float)k + (float)v);
        bool any = false;
        for (int j = c.j0; j <= c.j1; ++j) {
            const uint16_t texel =
                texel_fetch_bilinear(((float)j / (float)k + (float)u) + a, vf, texpage);
            if (texel == 0) continue;
            any |= ps.put_textured(line + j, textured_colour(texel), texel);
        }
        if (any) mark_row(ps, y + i);
    }
}

void raster_textured_rect_scaled(const RasterTarget& t, int x, int y, int w, int h, int u0, int v0,
                                 int u1, int v1, int texpage) {
    if (w < 1 || h < 1) return;
    const BoxClip c = clip_box(t, x, y, w, h);
    if (c.i0 > c.i1 || c.j0 > c.j1) return;
    const PixelState ps(t);
    const int du = u1 - u0, dv = v1 - v0;
    if (!g_sw.texture_filter) {
        const TexSource src(texpage);
        const ScaledColumns columns{u0, du, w};
        with_depth(src, [&]<int kDepth>() {
            with_pipeline(ps, [&]<bool kPlain>() {
                sprite_rows<kDepth, kPlain>(t, ps, src, c, x, y, columns,
                                            [&](int i) { return (int)((v0 + ((int64_t)dv * i) / h) & 0xFF); });
            });
        });
        return;
    }
    const float a = bilinear_offset(t.scale);
    for (int i = c.i0; i <= c.i1; ++i) {
        uint16_t* line = t.pixels + (size_t)(y + i) * t.stride + x;
        const float vf = ((float)dv * (float)i) / (float)h + (float)v0;
        bool any = false;
        for (int j = c.j0; j <= c.j1; ++j) {
            const uint16_t texel = texel_fetch_bilinear(((float)du * (float)j) / (float)w + (float)u0 + a,
                                                        a + vf, texpage);
            if (texel == 0) continue;
            any |= ps.put_textured(line + j, textured_colour(texel), texel);
        }
        if (any) mark_row(ps, y + i);
    }
}

namespace {

// Line points: native pixel, then s x s blocks on the scaled targets.
struct LinePlotter {
    RasterTarget native, hr, wide;
    bool has_hr, has_wide;
    int s, d;

    LinePlotter() : native(native_target()) {
        has_hr = hr_target(&hr);
        has_wide = wide_target(&wide);
        s = g_sw.scale;
        d = wide_shift();
    }

    static void block(const RasterTarget& t, int x, int y, int s, uint16_t colour) {
        const PixelState ps(t);
        for (int a = 0; a < s; ++a)
            for (int b = 0; b < s; ++b) put_pixel_checked(t, ps, x + b, y + a, colour);
    }

    void plot(int x, int y, uint16_t colour) const {
        put_pixel_checked(native, PixelState(native), x, y, colour);
        if (has_hr) block(hr, s * x, s * y, s, colour);
        if (has_wide) block(wide, s * (x + d), s * y, s, colour);
    }
};

// floor((2 k d + n) / 2n) for k = 0, 1, 2, ...: the offset k d / n rounded
// to the nearest integer, ties up, stepped without a divide (|d| <= n).
struct RoundStepper {
    int q = 0;
    int64_t r, d2, n2;
    RoundStepper(int d, int n) : r(n), d2(2 * (int64_t)d), n2(2 * (int64_t)n) {}
    void next() {
        r += d2;
        if (r >= n2) {
            r -= n2;
            ++q;
        } else if (r < 0) {
            r += n2;
            --q;
        }
    }
};

// Steps from (x0, y0) to (x1, y1), both ends included: n = max(|dx|, |dy|)
// steps, point k at x0 + k dx / n and y0 + k dy / n, with x rounded to the
// nearest column (a tie to the left) and y to the nearest row (a tie to
// the larger y). colour_at(k) gives the colour of point k.
template <class ColourAt>
void walk_line(int x0, int y0, int x1, int y1, ColourAt&& colour_at) {
    const LinePlotter plotter;
    const int dx = x1 - x0, dy = y1 - y0;
    const int n = std::max(std::abs(dx), std::abs(dy));
    // x ties round down: -floor((n - 2 k dx) / 2n), the stepper of -dx negated.
    RoundStepper sx(-dx, n > 0 ? n : 1), sy(dy, n > 0 ? n : 1);
    for (int k = 0; k <= n; ++k) {
        plotter.plot(x0 - sx.q, y0 + sy.q, colour_at(k));
        sx.next();
        sy.next();
    }
}

}  // namespace

}  // namespace sw

using namespace sw;

extern "C" {

void sw_draw_flat_rect(int x, int y, int w, int h, uint16_t colour) {
    raster_flat_rect(native_target(), x, y, w, h, colour);
    RasterTarget t;
    const int s = g_sw.scale;
    if (hr_target(&t)) raster_flat_rect(t, x * s, y * s, w * s, h * s, colour);
    if (wide_target(&t)) {
        const int n = g_wide_w - 2 * g_wide_off;
        if (x <= g_wide_cur_base && n > 0 && (x + w) - g_wide_cur_base >= n) {
            // Covers the whole 4:3 area: fill the whole wide row.
            raster_flat_rect(t, 0, y * s, g_wide_w * s, h * s, colour);
        } else if (backdrop_stretch_applies()) {
            const int x1 = backdrop_stretch_x(x), x2 = backdrop_stretch_x(x + w);
            raster_flat_rect(t, s * (x1 + wide_shift()), y * s, (x2 - x1) * s, h * s, colour);
        } else {
            raster_flat_rect(t, s * (x + wide_shift()), y * s, w * s, h * s, colour);
        }
    }
}

void sw_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                           int texpage) {
    palette_use(clut_x, clut_y, texpage);
    if (g_sw.texture_filter) set_rect_uv_limits(u, v, u + w, v + h);
    raster_textured_rect(native_target(), x, y, w, h, u, v, texpage);
    RasterTarget t;
    const int s = g_sw.scale;
    if (hr_target(&t)) raster_textured_rect(t, x * s, y * s, w * s, h * s, u, v, texpage);
    if (wide_target(&t)) {
        if (backdrop_stretch_applies()) {
            const int x1 = backdrop_stretch_x(x), x2 = backdrop_stretch_x(x + w);
            if ((x2 - x1) * s > 0 && h * s > 0) {
                raster_textured_rect_scaled(t, s * (x1 + wide_shift()), y * s, (x2 - x1) * s,
                                            h * s, u, v, u + w, v + h, texpage);
                return;
            }
        }
        raster_textured_rect(t, s * (x + wide_shift()), y * s, w * s, h * s, u, v, texpage);
    }
}

void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  int clut_x, int clut_y, int texpage) {
    if (w < 1 || h < 1) return;
    palette_use(clut_x, clut_y, texpage);
    if (g_sw.texture_filter) set_rect_uv_limits(u0, v0, u1, v1);
    raster_textured_rect_scaled(native_target(), x, y, w, h, u0, v0, u1, v1, texpage);
    RasterTarget t;
    const int s = g_sw.scale;
    if (hr_target(&t)) raster_textured_rect_scaled(t, x * s, y * s, w * s, h * s, u0, v0, u1, v1, texpage);
    if (wide_target(&t)) {
        int wx, ww;
        if (backdrop_stretch_applies()) {
            const int x1 = backdrop_stretch_x(x), x2 = backdrop_stretch_x(x + w);
            wx = s * (x1 + wide_shift());
            ww = (x2 - x1) * s;
        } else {
            wx = s * (x + wide_shift());
            ww = w * s;
        }
        if (ww >= 1 && h * s >= 1)
            raster_textured_rect_scaled(t, wx, y * s, ww, h * s, u0, v0, u1, v1, texpage);
    }
}

void sw_draw_line(int x0, int y0, int x1, int y1, uint16_t colour) {
    walk_line(x0, y0, x1, y1, [colour](int) { return colour; });
}

void sw_draw_shaded_line(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1) {
    // Per 8-bit channel: value 20.12 from c0, stepped by the truncated
    // gradient, rounded and reduced to 5 bits like a shaded triangle.
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    uint32_t acc[3], step[3];
    for (int c = 0; c < 3; ++c) {
        const int a = (int)((c0 >> (8 * c)) & 0xFF), b = (int)((c1 >> (8 * c)) & 0xFF);
        acc[c] = (uint32_t)a * 4096u + 2048u;
        step[c] = n > 0 ? (uint32_t)(((b - a) * 4096) / n) : 0u;
    }
    walk_line(x0, y0, x1, y1, [&](int) {
        uint16_t colour = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t v = (int32_t)acc[c] >> 15;
            colour |= (uint16_t)((v < 0 ? 0 : (v > 31 ? 31 : v)) << (5 * c));
            acc[c] += step[c];
        }
        return colour;
    });
}

}  // extern "C"
