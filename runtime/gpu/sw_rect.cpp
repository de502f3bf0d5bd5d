// Software back end: monochrome rectangles, sprites at one texel per native
// pixel, sprites stretched over a destination box, and monochrome and
// Gouraud lines, each on the native, high-resolution and wide targets.
#include <algorithm>

#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"

namespace sw {

namespace {

inline uint16_t textured_colour(uint16_t texel) {
    return g_raw_texture ? (uint16_t)(texel & 0x7FFF) : modulate(texel, g_mod_r, g_mod_g, g_mod_b);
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
    rect_uv_axis(u0, u1, &g_uv_lim[0], &g_uv_lim[2]);
    rect_uv_axis(v0, v1, &g_uv_lim[1], &g_uv_lim[3]);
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

// Unfiltered sprite rows: texel column u + j / k, texel row v + i / k.
template <int kDepth, bool kPlain>
void sprite_rows(const RasterTarget& t, const PixelState& ps, const TexSource& src, const BoxClip& c,
                 int x, int y, int u, int v, int k) {
    const int mr = g_mod_r, mg = g_mod_g, mb = g_mod_b;
    // Factors of 16 leave texels as they are.
    const bool as_is = g_raw_texture != 0 || (mr == 16 && mg == 16 && mb == 16);
    int at[kChunk], shift[kChunk];
    TexelChunk tc;
    for (int i = c.i0; i <= c.i1; ++i) {
        uint16_t* line = t.pixels + (size_t)(y + i) * t.stride + x;
        const int tv = (v + i / k) & 0xFF;
        bool any = false;
        for (int cj = c.j0; cj <= c.j1; cj += kChunk) {
            const int n = std::min(kChunk, c.j1 - cj + 1);
            const int lanes = chunk_lanes(n);
            if (k == 1) {
                for (int m = 0; m < lanes; ++m)
                    at[m] = src.where<kDepth>((u + cj + m) & 0xFF, tv, &shift[m]);
            } else {
                for (int m = 0; m < lanes; ++m)
                    at[m] = src.where<kDepth>((u + (cj + m) / k) & 0xFF, tv, &shift[m]);
            }
            uint16_t* dst = line + cj;
            if (src.disjoint(t, y + i, x + cj, x + cj + n - 1)) {
                // No store of this chunk can change a texel it reads.
                for (int m = 0; m < n; ++m) tc.texel[m] = src.read<kDepth>(at[m], shift[m]);
                for (int m = n; m < lanes; ++m) tc.texel[m] = 0;
                tc.colours<false>(lanes, as_is, nullptr, nullptr, nullptr, mr, mg, mb);
                any |= tc.store<kPlain>(ps, dst, n);
                continue;
            }
            for (int m = 0; m < n; ++m) {
                const uint16_t texel = src.read<kDepth>(at[m], shift[m]);
                if (texel == 0) continue;
                const uint16_t colour = as_is ? (uint16_t)(texel & 0x7FFF) : modulate(texel, mr, mg, mb);
                any |= ps.put_textured_as<kPlain>(dst + m, colour, texel);
            }
        }
        if (any) mark_row(ps, y + i);
    }
}

}  // namespace

void raster_textured_rect(const RasterTarget& t, int x, int y, int w, int h, int u, int v,
                          int clut_x, int clut_y, int texpage) {
    if (w < 1 || h < 1) return;
    const BoxClip c = clip_box(t, x, y, w, h);
    if (c.i0 > c.i1 || c.j0 > c.j1) return;
    const PixelState ps(t);
    const int k = (int)t.scale;
    const bool filter = g_texture_filter != 0;
    if (!filter) {
        const TexSource src(texpage, clut_x, clut_y);
        with_depth(src, [&]<int kDepth>() {
            with_pipeline(ps, [&]<bool kPlain>() {
                sprite_rows<kDepth, kPlain>(t, ps, src, c, x, y, u, v, k);
            });
        });
        return;
    }
    const float a = bilinear_offset(t.scale);
    for (int i = c.i0; i <= c.i1; ++i) {
        uint16_t* line = t.pixels + (size_t)(y + i) * t.stride + x;
        const int tv = (v + i / k) & 0xFF;
        const float vf = a + ((float)i / (float)k + (float)v);
        bool any = false;
        for (int j = c.j0; j <= c.j1; ++j) {
            const uint16_t texel =
                filter ? texel_fetch_bilinear(((float)j / (float)k + (float)u) + a, vf, texpage,
                                              clut_x, clut_y)
                       : texel_fetch((u + j / k) & 0xFF, tv, texpage, clut_x, clut_y);
            if (texel == 0) continue;
            any |= ps.put_textured(line + j, textured_colour(texel), texel);
        }
        if (any) mark_row(ps, y + i);
    }
}

void raster_textured_rect_scaled(const RasterTarget& t, int x, int y, int w, int h, int u0, int v0,
                                 int u1, int v1, int clut_x, int clut_y, int texpage) {
    if (w < 1 || h < 1) return;
    const BoxClip c = clip_box(t, x, y, w, h);
    if (c.i0 > c.i1 || c.j0 > c.j1) return;
    const PixelState ps(t);
    const int du = u1 - u0, dv = v1 - v0;
    const bool filter = g_texture_filter != 0;
    const float a = bilinear_offset(t.scale);
    for (int i = c.i0; i <= c.i1; ++i) {
        uint16_t* line = t.pixels + (size_t)(y + i) * t.stride + x;
        const int tv = (int)((v0 + ((int64_t)dv * i) / h) & 0xFF);
        const float vf = ((float)dv * (float)i) / (float)h + (float)v0;
        bool any = false;
        for (int j = c.j0; j <= c.j1; ++j) {
            const uint16_t texel =
                filter ? texel_fetch_bilinear(((float)du * (float)j) / (float)w + (float)u0 + a,
                                              a + vf, texpage, clut_x, clut_y)
                       : texel_fetch((int)((u0 + ((int64_t)du * j) / w) & 0xFF), tv, texpage,
                                     clut_x, clut_y);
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
        s = g_scale;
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

// Steps from (x0, y0) to (x1, y1), both ends included; colour_at(k) gives
// the colour of step k.
template <class ColourAt>
void walk_line(int x0, int y0, int x1, int y1, ColourAt&& colour_at) {
    const LinePlotter plotter;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy;
    int x = x0, y = y0;
    for (int k = 0;; ++k) {
        plotter.plot(x, y, colour_at(k));
        if (x == x1 && y == y1) break;
        const int e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

}  // namespace sw

using namespace sw;

extern "C" {

void sw_draw_flat_rect(int x, int y, int w, int h, uint16_t colour) {
    raster_flat_rect(native_target(), x, y, w, h, colour);
    RasterTarget t;
    const int s = g_scale;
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
    if (g_texture_filter) set_rect_uv_limits(u, v, u + w, v + h);
    raster_textured_rect(native_target(), x, y, w, h, u, v, clut_x, clut_y, texpage);
    RasterTarget t;
    const int s = g_scale;
    if (hr_target(&t)) raster_textured_rect(t, x * s, y * s, w * s, h * s, u, v, clut_x, clut_y, texpage);
    if (wide_target(&t)) {
        if (backdrop_stretch_applies()) {
            const int x1 = backdrop_stretch_x(x), x2 = backdrop_stretch_x(x + w);
            if ((x2 - x1) * s > 0 && h * s > 0) {
                raster_textured_rect_scaled(t, s * (x1 + wide_shift()), y * s, (x2 - x1) * s,
                                            h * s, u, v, u + w, v + h, clut_x, clut_y, texpage);
                return;
            }
        }
        raster_textured_rect(t, s * (x + wide_shift()), y * s, w * s, h * s, u, v, clut_x, clut_y,
                             texpage);
    }
}

void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  int clut_x, int clut_y, int texpage) {
    if (w < 1 || h < 1) return;
    if (g_texture_filter) set_rect_uv_limits(u0, v0, u1, v1);
    raster_textured_rect_scaled(native_target(), x, y, w, h, u0, v0, u1, v1, clut_x, clut_y,
                                texpage);
    RasterTarget t;
    const int s = g_scale;
    if (hr_target(&t))
        raster_textured_rect_scaled(t, x * s, y * s, w * s, h * s, u0, v0, u1, v1, clut_x, clut_y,
                                    texpage);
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
            raster_textured_rect_scaled(t, wx, y * s, ww, h * s, u0, v0, u1, v1, clut_x, clut_y,
                                        texpage);
    }
}

void sw_draw_line(int x0, int y0, int x1, int y1, uint16_t colour) {
    walk_line(x0, y0, x1, y1, [colour](int) { return colour; });
}

void sw_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1) {
    const int n = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    const int a[3] = {c0 & 31, (c0 >> 5) & 31, (c0 >> 10) & 31};
    const int b[3] = {c1 & 31, (c1 >> 5) & 31, (c1 >> 10) & 31};
    walk_line(x0, y0, x1, y1, [&](int k) {
        int ch[3];
        for (int c = 0; c < 3; ++c) ch[c] = a[c] + (int)(((int64_t)k * (b[c] - a[c])) / n);
        return (uint16_t)(ch[0] | (ch[1] << 5) | (ch[2] << 10));
    });
}

}  // extern "C"
