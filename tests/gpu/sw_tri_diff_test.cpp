// Software triangles against a plain reference: many random small (and
// some large, clipped) triangles of every kind, drawn by the back end and by
// a per-pixel evaluation of the same rules (exact edge formula per row,
// every attribute plane evaluated at the pixel, the pixel write step by
// step), with random pipeline state, texture pages overlapping the drawn
// area, internal scales and wide surfaces. VRAM, the high-resolution
// buffer and the wide surface must match word for word, and the dirty rows
// must be those a pixel was stored in.
#include <string.h>

#include <algorithm>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/gpu_vram.h"
#include "gpu/gpu_vram_dirty.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "gpu/sw_tri.h"
#include "sw_test_support.h"

using namespace swtest;

namespace {

// ---- the reference ----

// The pipeline state the random rounds set, mirrored for the reference.
struct RefState {
    int clip[4];  // x1, y1, x2, y2 as stored
    bool semi = false;
    int mode = 0;
    bool set = false, check = false;
    int tw_mask_x = 0, tw_mask_y = 0, tw_off_x = 0, tw_off_y = 0;
    int mod_r = 16, mod_g = 16, mod_b = 16;
    bool raw = false;
    int scale = 1;
    int wide_w = 0, wide_off = 0, wide_key = 0, shift = 0, pad_l = 0, pad_r = 0;
    bool precise = false;
    int32_t px16[3], py16[3];
};

struct RefTarget {
    uint16_t* pixels;
    int stride, height;
    int cx1, cy1, cx2, cy2;  // inclusive clip box
};

// One triangle's attributes; a kind without them leaves them unused.
struct RefPrim {
    enum Kind { kFlat, kGouraud, kTextured, kShadedTextured } kind;
    int xs[3], ys[3];
    uint16_t colour;   // flat
    uint32_t cs[3];    // 24-bit, shaded kinds
    int us[3], vs[3];  // textured kinds
    int clut_x, clut_y, texpage;
    bool raw;          // shaded textured
};

struct Reference {
    RefState st;
    std::vector<uint16_t> vram, hr, wide;
    mutable uint64_t dirty[8] = {};  // VRAM rows a pixel was stored in, as the dirty-row bitmap holds them

    // The palette cache: a textured triangle that names another palette or
    // depth loads 16 or 256 entries; VRAM writes do not reach it.
    uint16_t pal[256] = {};
    int pal_x = 0, pal_y = 0, pal_depth = -1;

    void use_palette(const RefPrim& p) {
        const int depth = (p.texpage >> 7) & 3;
        if (depth >= 2 || (depth == pal_depth && p.clut_x == pal_x && p.clut_y == pal_y)) return;
        for (int i = 0; i < (depth ? 256 : 16); ++i)
            pal[i] = vram[(size_t)(p.clut_y & 511) * 1024 + ((p.clut_x + i) & 1023)];
        pal_x = p.clut_x, pal_y = p.clut_y, pal_depth = depth;
    }

    uint16_t texel(int u, int v, int texpage) const {
        if (st.tw_mask_x | st.tw_mask_y) {
            u = (u & ~(st.tw_mask_x * 8)) | ((st.tw_mask_x & st.tw_off_x) * 8);
            v = (v & ~(st.tw_mask_y * 8)) | ((st.tw_mask_y & st.tw_off_y) * 8);
        }
        const int base = (texpage & 0xF) * 64;
        const int row = (v + ((texpage >> 4) & 1) * 256) & 511;
        const uint16_t* line = &vram[(size_t)row * 1024];
        switch ((texpage >> 7) & 3) {
        case 0: return pal[(line[(base + u / 4) & 1023] >> ((u & 3) * 4)) & 0xF];
        case 1: return pal[(line[(base + u / 2) & 1023] >> ((u & 1) * 8)) & 0xFF];
        default: return line[(base + u) & 1023];
        }
    }

    static int blend_channel(int b, int f, int mode) {
        switch (mode) {
        case 0: return (b + f) >> 1;
        case 1: return std::min(31, b + f);
        case 2: return std::max(0, b - f);
        default: return std::min(31, b + (f >> 2));
        }
    }

    // The pixel write; texel < 0 for untextured sources.
    void write(const RefTarget& t, int x, int y, uint16_t src, int texel) const {
        if (x < 0 || x >= t.stride || y < 0 || y >= t.height) return;
        if (x < t.cx1 || x > t.cx2 || y < t.cy1 || y > t.cy2) return;
        uint16_t& d = t.pixels[(size_t)y * t.stride + x];
        if (st.check && (d & 0x8000)) return;
        uint16_t r = src;
        if (st.semi && (texel < 0 || (texel & 0x8000))) {
            r = 0;
            for (int c = 0; c < 15; c += 5)
                r |= (uint16_t)(blend_channel((d >> c) & 31, (src >> c) & 31, st.mode) << c);
        }
        if (texel >= 0) r |= (uint16_t)(texel & 0x8000);
        if (st.set) r |= 0x8000;
        d = r;
        if (t.pixels == vram.data()) dirty[y >> 6] |= 1ull << (y & 63);
    }

    static int channel5(uint32_t v) { return std::clamp((int32_t)v >> 12, 0, 255) >> 3; }

    static uint16_t modulate(uint16_t t, int mr, int mg, int mb) {
        const int m[3] = {mr, mg, mb};
        uint16_t out = 0;
        for (int c = 0; c < 3; ++c) out |= (uint16_t)(std::min(31, (((t >> (5 * c)) & 31) * m[c]) >> 4) << (5 * c));
        return out;
    }

    // The rasterisation rules on one target, each pixel on its own.
    void raster(const RefTarget& t, const RefPrim& p, const int* xs, const int* ys) const {
        int top = 0, mid = 1, bot = 2;
        if (ys[mid] < ys[top]) std::swap(top, mid);
        if (ys[bot] < ys[mid]) std::swap(mid, bot);
        if (ys[mid] < ys[top]) std::swap(top, mid);
        if (ys[top] == ys[bot]) return;
        auto slope = [&](int s, int e) -> int64_t {
            const int64_t dx = (int64_t)xs[e] - xs[s], dy = (int64_t)ys[e] - ys[s];
            const int64_t bias = dx > 0 ? dy - 1 : (dx < 0 ? -(dy - 1) : 0);
            return (dx * 4294967296LL + bias) / dy;
        };
        auto edge_x = [&](int s, int e, int y) {
            return (int32_t)(((int64_t)xs[s] * 4294967296LL + 0xFFFFF800LL + slope(s, e) * (y - ys[s])) >> 32);
        };
        // Planes from vertex 0: 4096 times the gradient, truncated, plus the
        // rounding half at the origin.
        const int64_t ex1 = xs[1] - xs[0], ey1 = ys[1] - ys[0], ex2 = xs[2] - xs[0], ey2 = ys[2] - ys[0];
        const int64_t area = ex1 * ey2 - ex2 * ey1;
        auto plane_at = [&](int a0, int a1, int a2, int x, int y) -> uint32_t {
            const int64_t d1 = a1 - a0, d2 = a2 - a0;
            const int64_t gx = area ? (d1 * ey2 - d2 * ey1) * 4096 / area : 0;
            const int64_t gy = area ? (d2 * ex1 - d1 * ex2) * 4096 / area : 0;
            return (uint32_t)((int64_t)a0 * 4096 + 2048 + gx * (x - xs[0]) + gy * (y - ys[0]));
        };
        auto comp = [&](int c, int k) { return (int)((p.cs[k] >> (8 * c)) & 0xFF); };
        const int y0 = std::max({ys[top], t.cy1, 0}), y1 = std::min({ys[bot] - 1, t.cy2, t.height - 1});
        const int cl = std::max(t.cx1, 0), cr = std::min(t.cx2, t.stride - 1);
        for (int y = y0; y <= y1; ++y) {
            int a = edge_x(top, bot, y);
            int b = y < ys[mid] ? edge_x(top, mid, y) : edge_x(mid, bot, y);
            if (a > b) std::swap(a, b);
            for (int x = std::max(a, cl); x <= std::min(b - 1, cr); ++x) {
                switch (p.kind) {
                case RefPrim::kFlat: write(t, x, y, p.colour, -1); break;
                case RefPrim::kGouraud: {
                    uint16_t c = 0;
                    for (int k = 0; k < 3; ++k)
                        c |= (uint16_t)(channel5(plane_at(comp(k, 0), comp(k, 1), comp(k, 2), x, y)) << (5 * k));
                    write(t, x, y, c, -1);
                    break;
                }
                default: {
                    const int u = (int)((plane_at(p.us[0], p.us[1], p.us[2], x, y) >> 12) & 0xFF);
                    const int v = (int)((plane_at(p.vs[0], p.vs[1], p.vs[2], x, y) >> 12) & 0xFF);
                    const uint16_t tx = texel(u, v, p.texpage);
                    if (tx == 0) break;
                    uint16_t c;
                    if (p.kind == RefPrim::kShadedTextured) {
                        c = p.raw ? (uint16_t)(tx & 0x7FFF)
                                  : modulate(tx, channel5(plane_at(comp(0, 0), comp(0, 1), comp(0, 2), x, y)),
                                             channel5(plane_at(comp(1, 0), comp(1, 1), comp(1, 2), x, y)),
                                             channel5(plane_at(comp(2, 0), comp(2, 1), comp(2, 2), x, y)));
                    } else {
                        c = st.raw ? (uint16_t)(tx & 0x7FFF) : modulate(tx, st.mod_r, st.mod_g, st.mod_b);
                    }
                    write(t, x, y, c, tx);
                }
                }
            }
        }
    }

    static int round16(int64_t v) { return v >= 0 ? (int)((v + 0x8000) >> 16) : -(int)((0x8000 - v) >> 16); }

    // Native, then high-resolution, then wide target.
    // A line-shaped textured triangle draws nothing and takes no palette.
    void draw(const RefPrim& p) {
        if (p.kind >= RefPrim::kTextured &&
            (int64_t)(p.xs[1] - p.xs[0]) * (p.ys[2] - p.ys[0]) == (int64_t)(p.xs[2] - p.xs[0]) * (p.ys[1] - p.ys[0]))
            return;
        if (p.kind >= RefPrim::kTextured) use_palette(p);
        raster(RefTarget{vram.data(), 1024, 512, st.clip[0], st.clip[1], st.clip[2], st.clip[3]}, p, p.xs, p.ys);
        const int s = st.scale;
        int mx[3], my[3];
        if (s > 1) {
            for (int i = 0; i < 3; ++i) {
                mx[i] = st.precise ? round16((int64_t)s * st.px16[i]) : s * p.xs[i];
                my[i] = st.precise ? round16((int64_t)s * st.py16[i]) : s * p.ys[i];
            }
            raster(RefTarget{hr.data(), 1024 * s, 512 * s, s * st.clip[0], s * st.clip[1], s * st.clip[2] + s - 1,
                             s * st.clip[3] + s - 1},
                   p, mx, my);
        }
        if (st.wide_w > 0) {
            const int d = st.shift + st.wide_off - st.wide_key;
            for (int i = 0; i < 3; ++i) {
                mx[i] = st.precise ? round16((int64_t)s * st.px16[i]) + s * d : s * (p.xs[i] + d);
                my[i] = st.precise ? round16((int64_t)s * st.py16[i]) : s * p.ys[i];
            }
            raster(RefTarget{wide.data(), s * st.wide_w, 512 * s, s * st.pad_l, s * st.clip[1],
                             s * (st.wide_w - st.pad_r) - 1, s * st.clip[3] + s - 1},
                   p, mx, my);
        }
    }
};

// ---- random rounds ----

struct Rng {
    uint32_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int below(int n) { return (int)(next() % (uint32_t)n); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
};

std::string describe(const RefPrim& p, const RefState& st) {
    std::ostringstream o;
    o << "kind " << p.kind << " vertices";
    for (int i = 0; i < 3; ++i) o << " (" << p.xs[i] << "," << p.ys[i] << ")";
    if (p.kind >= RefPrim::kTextured) {
        o << " uv";
        for (int i = 0; i < 3; ++i) o << " (" << p.us[i] << "," << p.vs[i] << ")";
        o << " page 0x" << std::hex << p.texpage << std::dec << " clut " << p.clut_x << "," << p.clut_y;
    }
    o << "; semi " << st.semi << " mode " << st.mode << " set " << st.set << " check " << st.check << " window "
      << st.tw_mask_x << "," << st.tw_mask_y << " mod " << st.mod_r << "," << st.mod_g << "," << st.mod_b << " raw "
      << st.raw << " scale " << st.scale << " wide " << st.wide_w << " precise " << st.precise;
    return o.str();
}

// The first differing word of two buffers, or -1.
long first_difference(const uint16_t* a, const uint16_t* b, size_t n) {
    if (memcmp(a, b, n * 2) == 0) return -1;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return (long)i;
    return -1;
}

// The narrow blocks' forms by sw::g_tri_avx2, down from the host's.
const char* form_name(int form) { return form > 1 ? "AVX-512" : (form ? "AVX2" : "SSE2"); }

class SwTriangleDiff : public SwTest {
protected:
    Rng rng{0x2468ACE1u};
    Reference ref;
    RefPrim last_{};
    bool have_last_ = false;
    bool tracking_ = false;
    // Triangles at most eight columns wide on a mostly plain pipeline, as
    // the block form of small textured triangles takes them.
    bool narrow_ = false;
    // Pages whose last texel word is VRAM's last word (4-, 8- and 15-bit),
    // read near that corner.
    bool end_pages_ = false;
    // Texture coordinates that follow the screen at 1..9 texels a pixel, as
    // scaled sprites have them: a row's eight texel words then lie just
    // within or just past eight words of its first.
    bool scaled_ = false;

    // Random VRAM, mirrored, and a plain pipeline over the whole of it,
    // modulated by (r, g, b): the start of each fixed narrow-triangle case.
    void plain_scene(int r, int g, int b) {
        for (int i = 0; i < 1024 * 512; ++i) {
            const uint32_t k = rng.next();
            vram[i] = (k & 7) == 0 ? 0 : (uint16_t)((k >> 8) & 0x7FFF);
        }
        ref.vram.assign(vram, vram + 1024 * 512);
        clear_palettes();
        ref.st = RefState{};
        ref.st.clip[0] = ref.st.clip[1] = 0;
        ref.st.clip[2] = 1023;
        ref.st.clip[3] = 511;
        ref.st.mod_r = r >> 3, ref.st.mod_g = g >> 3, ref.st.mod_b = b >> 3;
        sw_set_draw_area(0, 0, 1023, 511);
        sw_set_semi_transparency(0, 0);
        sw_set_mask_bits(0, 0);
        sw_set_texture_window(0);
        sw_set_color_modulation(r, g, b, 0);
    }

    // Both palette caches empty.
    void clear_palettes() {
        const GrPaletteCache empty{};
        sw_palette_cache_set(&empty);
        ref.pal_depth = -1;
    }

    // A narrow triangle of the fixed cases, its right vertex at column
    // `right`, on the 4-bit page at x 640 with its palette at (704, 300).
    static RefPrim page_triangle(RefPrim::Kind kind, int right) {
        RefPrim p{};
        p.kind = kind;
        const int xs[3] = {101, right, 101}, ys[3] = {50, 50, 58}, us[3] = {3, 40, 9}, vs[3] = {7, 12, 60};
        const uint32_t cs[3] = {0x80FF20, 0x2040C0, 0xC0C0C0};
        for (int k = 0; k < 3; ++k) {
            p.xs[k] = xs[k], p.ys[k] = ys[k], p.us[k] = us[k], p.vs[k] = vs[k];
            p.cs[k] = cs[k];
        }
        p.clut_x = 704, p.clut_y = 300, p.texpage = 10;
        return p;
    }

    // New pipeline state for a round, set on the back end and mirrored.
    void random_state(RefState& st) {
        st.clip[0] = rng.chance(50) ? 0 : rng.range(0, 200);
        st.clip[1] = rng.chance(50) ? 0 : rng.range(0, 150);
        st.clip[2] = rng.chance(50) ? 1023 : rng.range(300, 1023);
        st.clip[3] = rng.chance(50) ? 511 : rng.range(250, 511);
        sw_set_draw_area(st.clip[0], st.clip[1], st.clip[2], st.clip[3]);
        const bool plain = narrow_ && rng.chance(70);
        st.semi = !plain && rng.chance(40);
        st.mode = rng.below(4);
        sw_set_semi_transparency(st.semi, st.mode);
        st.set = rng.chance(25);
        st.check = !plain && rng.chance(25);
        sw_set_mask_bits(st.set, st.check);
        const bool window = rng.chance(20);
        st.tw_mask_x = window ? rng.below(32) : 0;
        st.tw_mask_y = window ? rng.below(32) : 0;
        st.tw_off_x = rng.below(32);
        st.tw_off_y = rng.below(32);
        sw_set_texture_window((uint32_t)(st.tw_mask_x | st.tw_mask_y << 5 | st.tw_off_x << 10 | st.tw_off_y << 15));
        const int neutral = rng.chance(40);
        const int r = neutral ? 128 : rng.below(256), g = neutral ? 128 : rng.below(256),
                  b = neutral ? 128 : rng.below(256);
        st.mod_r = r >> 3;
        st.mod_g = g >> 3;
        st.mod_b = b >> 3;
        st.raw = rng.chance(20);
        sw_set_color_modulation(r, g, b, st.raw);
    }

    // Scale, wide surface and dirty-row tracking for a round: the back
    // end's buffers start black, and so do the reference's.
    void random_targets(RefState& st) {
        tracking_ = rng.chance(50);
        gpu_vram_dirty_set_tracking(tracking_);
        gpu_vram_dirty_clear();
        std::fill(ref.dirty, ref.dirty + 8, 0);
        st.scale = rng.chance(60) ? 1 : rng.range(2, 4);
        ASSERT_TRUE(sw_renderer_set_scale(st.scale));
        ref.hr.assign(st.scale > 1 ? (size_t)1024 * st.scale * 512 * st.scale : 0, 0);
        st.wide_w = rng.chance(30) ? rng.range(400, 800) : 0;
        sw_wide_configure(st.wide_w, 0);
        ref.wide.clear();
        if (st.wide_w) {
            st.wide_off = rng.range(0, 100);
            st.wide_key = rng.range(0, 400);
            st.shift = rng.range(-20, 20);
            st.pad_l = rng.range(0, 30);
            st.pad_r = rng.range(0, 30);
            sw_wide_configure(st.wide_w, st.wide_off);
            sw_wide_set_view(1, st.shift, st.pad_l, st.pad_r);
            ASSERT_NE(sw_wide_set_target(st.wide_key), nullptr);
            ref.wide.assign((size_t)st.wide_w * st.scale * 512 * st.scale, 0);
        }
    }

    // A triangle of up to `size` pixels across near (cx, cy).
    RefPrim random_prim(int size) {
        RefPrim p{};
        p.kind = (RefPrim::Kind)rng.below(4);
        const int cx = rng.range(-40, 1060), cy = rng.range(-40, 550);
        // Narrow: columns cx .. cx + 8 at most, from any start column.
        const int left = narrow_ ? rng.range(0, 8) : 0;
        for (int i = 0; i < 3; ++i) {
            p.xs[i] = narrow_ ? cx + rng.range(0, 8 - left) : cx + rng.range(-size, size);
            p.ys[i] = cy + rng.range(-size, size);
            p.cs[i] = rng.next() & 0xFFFFFF;
            p.us[i] = rng.below(256);
            p.vs[i] = rng.below(256);
        }
        if (rng.chance(15)) p.ys[1] = p.ys[0];  // a flat top or bottom
        if (rng.chance(10)) p.ys[2] = p.ys[1];
        if (rng.chance(30)) {
            // Texture coordinates that follow the screen, as sprites drawn
            // as two triangles have them.
            const int u = rng.below(200), v = rng.below(200);
            for (int i = 0; i < 3; ++i) {
                p.us[i] = std::clamp(u + p.xs[i] - cx, 0, 255);
                p.vs[i] = std::clamp(v + p.ys[i] - cy, 0, 255);
            }
        }
        p.colour = (uint16_t)rng.next();
        if (have_last_ && rng.chance(50)) {
            // The page and CLUT of the one before, as a model's primitives
            // share them, also across a change of window or modulation.
            p.clut_x = last_.clut_x;
            p.clut_y = last_.clut_y;
            p.texpage = last_.texpage;
        } else {
            p.clut_x = rng.chance(10) ? rng.range(1000, 1023) : rng.below(64) * 16;
            p.clut_y = rng.below(512);
            // Pages anywhere, also under the triangle itself.
            p.texpage = rng.below(32) | (rng.below(4) << 7);
        }
        if (scaled_) {
            const int ku = rng.range(1, 9), kv = rng.range(0, 2);
            const int u = rng.below(256), v = rng.below(200);
            for (int i = 0; i < 3; ++i) {
                p.us[i] = std::clamp(u + (p.xs[i] - cx) * ku, 0, 255);
                p.vs[i] = std::clamp(v + (p.ys[i] - cy) * kv, 0, 255);
            }
        }
        if (end_pages_) {
            static constexpr int kEndPages[3] = {31, 30 | 1 << 7, 28 | 2 << 7};
            p.texpage = kEndPages[rng.below(3)];
            for (int i = 0; i < 3; ++i) {
                p.us[i] = 255 - rng.below(12);
                p.vs[i] = 255 - rng.below(12);
            }
        }
        p.raw = rng.chance(20);
        last_ = p;
        have_last_ = true;
        return p;
    }

    void draw(const RefPrim& p) {
        const int* x = p.xs;
        const int* y = p.ys;
        switch (p.kind) {
        case RefPrim::kFlat: sw_draw_flat_triangle(x[0], y[0], x[1], y[1], x[2], y[2], p.colour); break;
        case RefPrim::kGouraud:
            sw_draw_gouraud_triangle(x[0], y[0], p.cs[0], x[1], y[1], p.cs[1], x[2], y[2], p.cs[2]);
            break;
        case RefPrim::kTextured:
            sw_draw_textured_triangle(x[0], y[0], p.us[0], p.vs[0], x[1], y[1], p.us[1], p.vs[1], x[2], y[2],
                                      p.us[2], p.vs[2], p.clut_x, p.clut_y, p.texpage);
            break;
        case RefPrim::kShadedTextured:
            sw_draw_shaded_textured_triangle(x[0], y[0], p.us[0], p.vs[0], p.cs[0], x[1], y[1], p.us[1], p.vs[1],
                                             p.cs[1], x[2], y[2], p.us[2], p.vs[2], p.cs[2], p.clut_x, p.clut_y,
                                             p.texpage, p.raw);
            break;
        }
        ref.draw(p);
    }

    // p drawn by both, pixel for pixel the same, and drawing something (or
    // the case proves nothing).
    void draw_matching(const RefPrim& p) {
        const std::vector<uint16_t> before = ref.vram;
        draw(p);
        const long at = first_difference(vram, ref.vram.data(), ref.vram.size());
        ASSERT_LT(at, 0) << "VRAM (" << at % 1024 << "," << at / 1024 << ") is 0x" << std::hex << vram[at]
                         << ", the reference 0x" << ref.vram[at];
        ASSERT_GE(first_difference(before.data(), ref.vram.data(), ref.vram.size()), 0);
    }

    // Rounds of narrow triangles in every form the host has: AVX-512,
    // AVX2, SSE2.
    void run_narrow_every_form(int rounds) {
        narrow_ = true;
        const int host = sw::g_tri_avx2;
        for (int form = host; form >= 0; --form) {
            SCOPED_TRACE(form_name(form));
            sw::g_tri_avx2 = form;
            run(rounds, 120, 8, 25);
        }
        sw::g_tri_avx2 = host;
    }

    // Rounds of random state, each with its own batch of triangles; VRAM is
    // compared after every triangle, the scaled copies after every round.
    // min_drawn: the percentage of triangles that must change VRAM (tiny
    // ones fall wholly outside the random draw areas more often).
    void run(int rounds, int per_round, int size, int min_drawn = 50) {
        // Random VRAM, with zero words (transparent texels) and mask bits.
        for (int i = 0; i < 1024 * 512; ++i) {
            const uint32_t r = rng.next();
            vram[i] = (r & 7) == 0 ? 0 : (uint16_t)(r >> 8);
        }
        ref.vram.assign(vram, vram + 1024 * 512);
        clear_palettes();
        long drawn = 0;
        for (int round = 0; round < rounds; ++round) {
            RefState& st = ref.st;
            random_state(st);
            random_targets(st);
            for (int k = 0; k < per_round; ++k) {
                if (rng.chance(5)) random_state(st);  // between primitives of one page, too
                const RefPrim p = random_prim(rng.chance(90) ? size : 8 * size);
                st.precise = st.scale > 1 && rng.chance(30);
                if (st.precise) {
                    for (int i = 0; i < 3; ++i) {
                        st.px16[i] = p.xs[i] * 65536 + rng.range(-0x18000, 0x18000);
                        st.py16[i] = p.ys[i] * 65536 + rng.range(-0x18000, 0x18000);
                    }
                    sw_set_precise_triangle(1, st.px16[0], st.py16[0], st.px16[1], st.py16[1], st.px16[2],
                                            st.py16[2]);
                }
                // The rows the triangle can reach on VRAM, compared after
                // each triangle; all of VRAM after each round.
                const int y0 = std::clamp(std::min({p.ys[0], p.ys[1], p.ys[2]}), 0, 511);
                const int y1 = std::clamp(std::max({p.ys[0], p.ys[1], p.ys[2]}), 0, 511);
                const size_t first = (size_t)y0 * 1024, count = (size_t)(y1 - y0 + 1) * 1024;
                const std::vector<uint16_t> before(ref.vram.begin() + first, ref.vram.begin() + first + count);
                draw(p);
                drawn += first_difference(before.data(), ref.vram.data() + first, count) >= 0;
                const long at = first_difference(vram + first, ref.vram.data() + first, count);
                if (at >= 0) {
                    const long w = (long)first + at;
                    FAIL() << "round " << round << " triangle " << k << ": VRAM (" << w % 1024 << "," << w / 1024
                           << ") is 0x" << std::hex << vram[w] << ", the reference 0x" << ref.vram[w] << std::dec
                           << "; " << describe(p, st);
                }
            }
            const long at = first_difference(vram, ref.vram.data(), ref.vram.size());
            ASSERT_LT(at, 0) << "round " << round << ": VRAM differs outside the triangles' rows at (" << at % 1024
                             << "," << at / 1024 << ")";
            if (tracking_) {
                for (int w = 0; w < 8; ++w)
                    ASSERT_EQ(gpu_vram_dirty_mask()[w], ref.dirty[w])
                        << "round " << round << ": dirty rows " << 64 * w << ".." << 64 * w + 63;
            }
            if (st.scale > 1) {
                const long at = first_difference(sw::g_sw.hr, ref.hr.data(), ref.hr.size());
                ASSERT_LT(at, 0) << "round " << round << ": scaled copy differs at (" << at % (1024 * st.scale)
                                 << "," << at / (1024 * st.scale) << "); " << describe(RefPrim{}, st);
            }
            if (st.wide_w) {
                const long at = first_difference(sw::g_wide_cur, ref.wide.data(), ref.wide.size());
                ASSERT_LT(at, 0) << "round " << round << ": wide surface differs at word " << at << "; "
                                 << describe(RefPrim{}, st);
            }
        }
        // Most triangles must have changed something, or the rounds prove
        // little.
        EXPECT_GT(drawn, (long)rounds * per_round * min_drawn / 100);
    }
};

// The set-up's cheap divisions (reciprocal table for edge slopes, one
// shared reciprocal for the gradients) against exact integer quotients,
// at the magnitudes where they are taken: coordinates up to the packed
// limit, attributes up to the sane limit, and quotients that come out whole.
TEST(SwTriangleSetUp, CheapDivisionsMatchExactQuotients) {
    Rng rng{0x13579BDFu};
    const int lim = sw::kPackCoord;
    auto coord = [&](int k) {
        switch (rng.below(4)) {
        case 0: return rng.range(-lim, lim);
        case 1: return rng.chance(50) ? lim - rng.below(3) : -lim + rng.below(3);
        default: return rng.range(-k, k);
        }
    };
    for (int i = 0; i < 200000; ++i) {
        // Edge slopes: every height the table holds, and some past it.
        const int xs = coord(64), xe = coord(64);
        const int ys = coord(64), dy = rng.chance(80) ? rng.range(1, sw::kRecipRows + 8) : rng.range(1, 2 * lim);
        const int ye = std::min(ys + dy, lim);
        if (ye > ys) {
            const int64_t dx = (int64_t)xe - xs, h = (int64_t)ye - ys;
            const int64_t bias = dx > 0 ? h - 1 : (dx < 0 ? -(h - 1) : 0);
            ASSERT_EQ(sw::edge_slope(xs, ys, xe, ye, true, true), (dx * sw::kEdgeOne + bias) / h)
                << "edge (" << xs << "," << ys << ") to (" << xe << "," << ye << ")";
        }
        // Gradients of a random plane over a random small triangle.
        const int x[3] = {coord(40), coord(40), coord(40)}, y[3] = {coord(40), coord(40), coord(40)};
        sw::Tri tri;
        const sw::RasterTarget t{nullptr, 1 << 16, 1 << 16, 1, -(1 << 20), -(1 << 20), 1 << 20, 1 << 20};
        if (!tri.setup(t, x, y)) continue;
        ASSERT_TRUE(tri.small);
        const sw::Solver solver(tri);
        if (solver.area == 0) continue;
        const int amax = rng.chance(50) ? 255 : (int)sw::kSaneAttr;
        int a[3];
        for (int k = 0; k < 3; ++k) a[k] = rng.chance(10) ? (rng.chance(50) ? amax : -amax) : rng.range(-amax, amax);
        if (rng.chance(20)) {
            // Whole quotients: attribute steps that are multiples of the area.
            a[1] = a[0];
            a[2] = a[0] + (int)std::clamp<int64_t>(solver.area, -amax, amax);
        }
        const sw::Plane p = solver.plane(a[0], a[1], a[2], true);
        const int64_t d1 = (int64_t)a[1] - a[0], d2 = (int64_t)a[2] - a[0];
        const int64_t ex1 = x[1] - x[0], ey1 = y[1] - y[0], ex2 = x[2] - x[0], ey2 = y[2] - y[0];
        ASSERT_EQ(p.gx, (d1 * ey2 - d2 * ey1) * 4096 / solver.area) << "area " << solver.area;
        ASSERT_EQ(p.gy, (d2 * ex1 - d1 * ex2) * 4096 / solver.area) << "area " << solver.area;
    }
}

// The narrow blocks' set-up against the small-triangle one it stands in
// for: every field either takes, over triangles at most eight columns wide
// anywhere in the packed range, with equal y (the sort's order), heights
// about the reciprocal table's end and clip boxes cutting the rows.
// A random triangle at most eight columns wide anywhere in the packed
// range, with equal y (the sort's order), heights about the reciprocal
// table's end and clip boxes cutting the rows; bx0 and bx1 its columns.
struct NarrowCase {
    int x[3], y[3], bx0, bx1;
    sw::RasterTarget t;
    std::string at;
};

NarrowCase random_narrow(Rng& rng) {
    const int lim = sw::kPackCoord;
    NarrowCase c;
    c.bx0 = rng.chance(10) ? lim - rng.below(10) : rng.below(lim);
    const int width = rng.below(9);
    const int cy = rng.chance(10) ? (rng.chance(50) ? lim : -lim) + rng.range(-20, 20) : rng.range(-lim, lim);
    const int height = rng.chance(20) ? rng.range(sw::kRecipRows - 4, sw::kRecipRows + 4) : rng.range(0, 40);
    for (int k = 0; k < 3; ++k) {
        c.x[k] = c.bx0 + rng.range(0, width);
        c.y[k] = cy + rng.range(0, height);
    }
    if (rng.chance(20)) c.y[rng.below(3)] = c.y[rng.below(3)];
    if (rng.chance(10)) c.x[rng.below(3)] = c.x[rng.below(3)];
    c.x[rng.below(3)] = c.bx0;
    c.bx1 = std::max({c.x[0], c.x[1], c.x[2]});
    const int top = cy + rng.range(-5, height), bottom = top + rng.range(-2, height + 5);
    c.t = sw::RasterTarget{nullptr, 1 << 16, 1 << 16, 1, 0, rng.chance(50) ? -(1 << 20) : top, 1 << 20,
                           rng.chance(50) ? 1 << 20 : bottom};
    c.at = "vertices (" + std::to_string(c.x[0]) + "," + std::to_string(c.y[0]) + ") (" + std::to_string(c.x[1]) +
           "," + std::to_string(c.y[1]) + ") (" + std::to_string(c.x[2]) + "," + std::to_string(c.y[2]) + ") rows " +
           std::to_string(c.t.clip_y1) + ".." + std::to_string(c.t.clip_y2);
    return c;
}

// The narrow blocks' set-up against the small-triangle one it stands in
// for: every field either takes.
TEST(SwTriangleSetUp, NarrowSetUpMatchesTheSmallOne) {
    Rng rng{0x5EED1234u};
    long ready = 0;
    for (int i = 0; i < 300000; ++i) {
        const NarrowCase c = random_narrow(rng);
        sw::SmallTri small;
        sw::NarrowTri narrow;
        const int want = small.setup(c.t, c.x, c.y, c.bx0, c.bx1);
        const int got = narrow.setup(c.t, c.x, c.y, c.bx0, c.bx1);
        ASSERT_EQ(got, want) << c.at;
        if (want != 1) continue;
        ++ready;
        const int64_t a[] = {small.xT, small.yT, small.xM, small.yM, small.first, small.last, small.cl, small.cr,
                             small.s_long, small.s_upper, small.s_lower, small.x0, small.y0, small.ex1, small.ey1,
                             small.ex2, small.ey2, small.reach, small.rows1};
        const int64_t b[] = {narrow.xT, narrow.yT, narrow.xM, narrow.yM, narrow.first, narrow.last, narrow.cl,
                             narrow.cr, narrow.s_long, narrow.s_upper, narrow.s_lower, narrow.x0, narrow.y0,
                             narrow.ex1, narrow.ey1, narrow.ex2, narrow.ey2, narrow.reach, narrow.rows1};
        for (size_t k = 0; k < sizeof a / sizeof a[0]; ++k) ASSERT_EQ(b[k], a[k]) << "field " << k << ", " << c.at;
        ASSERT_EQ(narrow.half_inv_area, small.half_inv_area) << c.at;
    }
    // Most must get as far as the fields, or the rounds prove little.
    EXPECT_GT(ready, 150000);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target(SW_TRI_AVX2_TARGET))) void vector_gradients(const int32_t* n, double half_inv_area, int32_t* g4,
                                                                int32_t* g8) {
    const __m256d h = _mm256_set1_pd(half_inv_area);
    _mm_storeu_si128((__m128i*)g4, sw::gradients4_avx2(_mm_loadu_si128((const __m128i*)n), h));
    _mm256_storeu_si256((__m256i*)g8, sw::gradients8_avx2(_mm256_loadu_si256((const __m256i*)n), h));
}

// The narrow block's gradients, four and eight lanes at once, against
// exact quotients over the numerators and areas it takes (byte attributes
// over fewer than 1024 rows and at most eight columns), with many whole
// quotients and their neighbours: there a product one ulp low truncates to
// the integer below.
TEST(SwTriangleSetUp, VectorGradientsMatchExactQuotients) {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) GTEST_SKIP() << "the host has no AVX2";
    Rng rng{0x0F1E2D3Cu};
    constexpr int kMaxNum = 2 * 255 * 1023;
    // The ends of the range, zero and unit numerators, and the largest
    // whole quotients and their neighbours, for the smallest and largest
    // areas of either sign.
    for (const int64_t area : {1, -1, 2, -2, 3, -3, 4095, 4097, -4097, 16368, -16368, 16367, -16367}) {
        const int64_t size = area < 0 ? -area : area;
        const double half_inv_area = (area < 0 ? -0.5 : 0.5) * (1.0 / (double)size);
        const int64_t whole = size / std::gcd(size, (int64_t)4096);
        const int32_t top = (int32_t)(kMaxNum / whole * whole);
        const int32_t n[8] = {0, 1, -1, kMaxNum, -kMaxNum, top, -top, top - 1};
        int32_t g4[4], g8[8];
        for (const int32_t sign : {1, -1}) {
            int32_t m[8];
            for (int k = 0; k < 8; ++k) m[k] = sign * n[k];
            vector_gradients(m, half_inv_area, g4, g8);
            for (int k = 0; k < 8; ++k) {
                const int64_t exact = (int64_t)m[k] * 4096 / area;
                if (k < 4) ASSERT_EQ(g4[k], exact) << "numerator " << m[k] << " area " << area;
                ASSERT_EQ(g8[k], exact) << "numerator " << m[k] << " area " << area;
            }
        }
    }
    for (int i = 0; i < 100000; ++i) {
        const int64_t size = rng.chance(30) ? rng.range(1, 64) : rng.range(1, 2 * 8 * 1023);
        const int64_t area = rng.chance(50) ? size : -size;
        // As the small-triangle set-up takes it.
        const double half_inv_area = (area < 0 ? -0.5 : 0.5) * (1.0 / (double)size);
        const int64_t whole = size / std::gcd(size, (int64_t)4096);  // numerators in steps of this divide exactly
        int32_t n[8], g4[4], g8[8];
        for (int k = 0; k < 8; ++k) {
            const int64_t q = rng.range(-(int)(kMaxNum / whole), (int)(kMaxNum / whole));
            switch (rng.below(3)) {
            case 0: n[k] = rng.range(-kMaxNum, kMaxNum); break;
            case 1: n[k] = (int32_t)(q * whole); break;
            default: n[k] = (int32_t)std::clamp<int64_t>(q * whole + (rng.chance(50) ? 1 : -1), -kMaxNum, kMaxNum);
            }
        }
        vector_gradients(n, half_inv_area, g4, g8);
        for (int k = 0; k < 8; ++k) {
            const int64_t exact = (int64_t)n[k] * 4096 / area;
            if (k < 4) ASSERT_EQ(g4[k], exact) << "numerator " << n[k] << " area " << area;
            ASSERT_EQ(g8[k], exact) << "numerator " << n[k] << " area " << area;
        }
    }
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The narrow blocks' edges as the rows read them: both accumulators at the
// first row, their steps, the lower edge taken at the turn, the columns the
// clip box leaves in, one past the first run's last row.
struct EdgeLanes {
    int64_t edge[2], step[2], lower_edge, lower_step;
    int16_t cols1[8];
    int end;
    bool halves_equal;
};

__attribute__((target(SW_TRI_AVX2_TARGET))) EdgeLanes narrow_edges(const sw::NarrowLanes& tri, int bx0, bool scalar) {
    sw::NarrowEdges e;
    EdgeLanes l;
    l.end = scalar ? e.init_scalar(tri, bx0) : e.init(tri, bx0);
    // Both halves of each register hold the same lanes.
    int64_t edge[4], step[4];
    int16_t cols1[16];
    _mm256_storeu_si256((__m256i*)edge, e.edge);
    _mm256_storeu_si256((__m256i*)step, e.step);
    _mm256_storeu_si256((__m256i*)cols1, e.cols1);
    l.halves_equal = edge[0] == edge[2] && edge[1] == edge[3] && step[0] == step[2] && step[1] == step[3] &&
                     memcmp(cols1, cols1 + 8, sizeof l.cols1) == 0;
    memcpy(l.edge, edge, sizeof l.edge);
    memcpy(l.step, step, sizeof l.step);
    memcpy(l.cols1, cols1, sizeof l.cols1);
    l.lower_edge = e.lower[0][0];
    l.lower_step = e.lower[1][0];
    return l;
}

// The edges' slopes and starts, worked out in doubles (init) or from
// NarrowTri's slopes (init_scalar), against the 32.32 rules (NarrowTri's
// slopes, which the test above holds to the small set-up, and edge_start),
// bit for bit over the same random triangles. The starts in doubles carry
// a constant in bits 48 and up that no row reads. A start or slope off by
// one in the lowest bit fails here; no picture test sees it.
TEST(SwTriangleSetUp, NarrowEdgesMatchTheEdgeRules) {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) GTEST_SKIP() << "the host has no AVX2";
    Rng rng{0x0DDBA11u};
    long turns = 0;
    for (int i = 0; i < 300000; ++i) {
        const NarrowCase c = random_narrow(rng);
        sw::NarrowLanes tri;
        if (tri.setup(c.t, c.x, c.y, c.bx0, c.bx1) != 1) continue;
        const bool upper = tri.first < tri.yM;
        const int64_t s_short = upper ? tri.s_upper : tri.s_lower;
        const int64_t a_short = upper ? sw::edge_start(tri.xT, tri.yT, s_short, tri.first)
                                      : sw::edge_start(tri.xM, tri.yM, s_short, tri.first);
        const bool turn = upper && tri.yM <= tri.last;
        turns += turn;
        // Clip columns about the block's (the random targets' cover every
        // column).
        sw::NarrowLanes clip = tri;
        clip.cl = c.bx0 + rng.range(-2, 9);
        clip.cr = c.bx0 + rng.range(-1, 10);
        for (const bool scalar : {false, true}) {
            const int64_t pattern = scalar ? 0 : 0x4338000000000000LL;
            const std::string at = (scalar ? "scalar, " : "doubles, ") + c.at;
            const EdgeLanes l = narrow_edges(tri, c.bx0, scalar);
            ASSERT_TRUE(l.halves_equal) << at;
            ASSERT_EQ(l.step[0], tri.s_long) << at;
            ASSERT_EQ(l.step[1], s_short) << at;
            ASSERT_EQ(l.edge[0] - pattern, sw::edge_start(tri.xT, tri.yT, tri.s_long, tri.first)) << at;
            ASSERT_EQ(l.edge[1] - pattern, a_short) << at;
            ASSERT_EQ(l.end, upper ? std::min(tri.yM, tri.last + 1) : tri.last + 1) << at;
            if (turn) {
                ASSERT_EQ(l.lower_step, tri.s_lower) << at;
                ASSERT_EQ(l.lower_edge - pattern, sw::edge_start(tri.xM, tri.yM, tri.s_lower, tri.yM)) << at;
            }
            const EdgeLanes clipped = narrow_edges(clip, c.bx0, scalar);
            ASSERT_TRUE(clipped.halves_equal) << at;
            for (int k = 0; k < 8; ++k) {
                const int col = c.bx0 + k;
                const int want = col >= clip.cl && col <= clip.cr ? col + 1 : INT16_MIN;
                ASSERT_EQ(clipped.cols1[k], want) << "lane " << k << ", clip " << clip.cl << ".." << clip.cr << ", "
                                                  << at;
            }
        }
    }
    EXPECT_GT(turns, 50000);
}
#endif

TEST_F(SwTriangleDiff, SmallTrianglesMatchThePerPixelRules) { run(60, 80, 24); }

TEST_F(SwTriangleDiff, LargerTrianglesMatchThePerPixelRules) { run(12, 40, 160); }

// Triangles a few pixels across, whose rows all take the short-span
// loops, as models far from the camera are drawn.
TEST_F(SwTriangleDiff, TinyTrianglesMatchThePerPixelRules) { run(60, 120, 8, 35); }

// At most eight columns wide, every depth, transparent texels, odd first
// and last columns, windows now and then: the eight-pixel blocks against
// the per-pixel rules, in every form the host has.
TEST_F(SwTriangleDiff, NarrowTrianglesMatchThePerPixelRules) { run_narrow_every_form(80); }

// The same near the end of VRAM: the texels of the page's last row and
// column are read without going past the buffer, in every form.
TEST_F(SwTriangleDiff, NarrowTrianglesOnPagesAtTheEndOfVram) {
    end_pages_ = true;
    run_narrow_every_form(20);
}

// Scaled sprites: rows whose texel words lie within eight words of the
// first take one load, those a word further do not, in every form.
TEST_F(SwTriangleDiff, NarrowScaledSpritesMatchThePerPixelRules) {
    scaled_ = true;
    run_narrow_every_form(30);
}

// Rows whose eight texels lie within sixteen bytes of their first and
// rows whose texels do not, side by side in one triangle: u steps some 4.4
// texels a column, and a little a row, so that rows of either kind meet in
// one two-row pass, in either order. The right edge is upright, so that
// every row draws its last column, the one past sixteen bytes. Every form.
TEST_F(SwTriangleDiff, NarrowRowsWithinAndPastSixteenBytesMeet) {
    const int host = sw::g_tri_avx2;
    for (int form = host; form >= 0; --form) {
        sw::g_tri_avx2 = form;
        for (const int across : {34, 35, 36}) {
            for (const int down : {1, 3, 5}) {
                for (const int u0 : {0, 1, 2}) {
                    SCOPED_TRACE(std::string(form_name(form)) + ": u " + std::to_string(u0) + ", " +
                                 std::to_string(across) + " across, " + std::to_string(down) + " down");
                    plain_scene(200, 100, 160);
                    RefPrim p = page_triangle(RefPrim::kShadedTextured, 109);
                    const int xs[3] = {101, 109, 109}, us[3] = {u0, u0 + across, u0 + across + down};
                    const int vs[3] = {20, 20, 28};
                    for (int k = 0; k < 3; ++k) p.xs[k] = xs[k], p.us[k] = us[k], p.vs[k] = vs[k];
                    ASSERT_NO_FATAL_FAILURE(draw_matching(p));
                }
            }
        }
    }
    sw::g_tri_avx2 = host;
}

// The two-row pass leaves out its one-load test only where no row can fail
// it. Shaded triangles on the 4-bit page whose right edge is upright (every
// row draws its last column): where u is the same down the rows and v
// across them, within sixteen bytes or just past them; and where a row
// other than the first fails the test, by u's step down (lane 0, left of
// the triangle, wraps below 0) or by v's step across (the lanes cross a
// texel row). Every form.
TEST_F(SwTriangleDiff, NarrowPassesLeaveOutTheOneLoadTestOnlyWhereNoRowFails) {
    struct Case {
        const char* what;
        int us[3], vs[3];
    };
    static const Case kCases[] = {
        {"u across, within sixteen bytes", {0, 8, 8}, {20, 20, 28}},
        {"u across, lane 7 at byte 15", {0, 34, 34}, {20, 20, 28}},
        {"u across, lane 7 at byte 16", {0, 36, 36}, {20, 20, 28}},
        {"u across, mirrored", {40, 32, 32}, {20, 20, 28}},
        {"u down, lane 0 wraps below 0", {4, 12, 4}, {20, 20, 28}},
        {"v across, lanes cross a row", {0, 8, 8}, {20, 21, 29}},
    };
    const int host = sw::g_tri_avx2;
    for (int form = host; form >= 0; --form) {
        sw::g_tri_avx2 = form;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(form_name(form)) + ": " + c.what);
            plain_scene(200, 100, 160);
            RefPrim p = page_triangle(RefPrim::kShadedTextured, 109);
            const int xs[3] = {101, 109, 109};
            for (int k = 0; k < 3; ++k) p.xs[k] = xs[k], p.us[k] = c.us[k], p.vs[k] = c.vs[k];
            ASSERT_NO_FATAL_FAILURE(draw_matching(p));
        }
    }
    sw::g_tri_avx2 = host;
}

}  // namespace

namespace {

// A change of drawing state, texels or palette between two narrow
// triangles drawn on the same page, palette and vertices is seen by the
// second one as the console has it: nothing the small-triangle forms keep
// between triangles (the texel set-up, the pipeline choice) or load once
// per triangle (the 4-bit palette's registers) goes stale, and new palette
// entries in VRAM show only once the palette cache is cleared. Each change
// in every form the host has.
// New entries in the fixed cases' palette row, in VRAM (and the
// reference's): a transparent one among them.
void new_palette_entries(Reference& r) {
    for (int i = 0; i < 16; ++i) {
        const uint16_t c = (uint16_t)(i == 5 ? 0 : 0x8000 | (0x0C63 * i + 7));
        sw_vram_write(704 + i, 300, c);
        r.vram[300 * 1024 + 704 + i] = c;
    }
}

TEST_F(SwTriangleDiff, StateChangesBetweenNarrowTrianglesAreSeen) {
    struct Change {
        const char* what;
        void (*apply)(Reference& ref);
    };
    static const Change kChanges[] = {
        {"set-mask bit",
         [](Reference& r) {
             r.st.set = true;
             sw_set_mask_bits(1, 0);
         }},
        {"mask test",
         [](Reference& r) {
             r.st.check = true;
             sw_set_mask_bits(0, 1);
         }},
        {"semi-transparency",
         [](Reference& r) {
             r.st.semi = true;
             r.st.mode = 1;
             sw_set_semi_transparency(1, 1);
         }},
        {"modulation",
         [](Reference& r) {
             r.st.mod_r = 200 >> 3, r.st.mod_g = 40 >> 3, r.st.mod_b = 90 >> 3;
             sw_set_color_modulation(200, 40, 90, 0);
         }},
        {"modulation of blue alone",
         [](Reference& r) {
             r.st.mod_r = 128 >> 3, r.st.mod_g = 128 >> 3, r.st.mod_b = 200 >> 3;
             sw_set_color_modulation(128, 128, 200, 0);
         }},
        {"raw texels",
         [](Reference& r) {
             r.st.raw = true;
             sw_set_color_modulation(100, 100, 100, 1);
         }},
        {"texture window",
         [](Reference& r) {
             r.st.tw_mask_x = 3, r.st.tw_off_x = 1, r.st.tw_mask_y = 2, r.st.tw_off_y = 3;
             sw_set_texture_window(3 | 2 << 5 | 1 << 10 | 3 << 15);
         }},
        {"palette entries, the cache kept", new_palette_entries},
        {"palette entries, the cache cleared",
         [](Reference& r) {
             new_palette_entries(r);
             const GrPaletteCache empty{};
             sw_palette_cache_set(&empty);
             r.pal_depth = -1;
         }},
        {"page texels",
         [](Reference& r) {
             for (int y = 0; y < 256; ++y)
                 for (int x = 640; x < 704; ++x) {
                     const uint16_t c = (uint16_t)(0x7FFF - x * 3 - y * 101);
                     sw_vram_write(x, y, c);
                     r.vram[(size_t)y * 1024 + x] = c;
                 }
         }},
        {"draw area",
         [](Reference& r) {
             r.st.clip[0] = 103, r.st.clip[1] = 52, r.st.clip[2] = 105, r.st.clip[3] = 56;
             sw_set_draw_area(103, 52, 105, 56);
         }},
    };
    const int host = sw::g_tri_avx2;
    for (int form = host; form >= 0; --form) {
        sw::g_tri_avx2 = form;
        for (const Change& change : kChanges) {
            SCOPED_TRACE(std::string(change.what) + " (" + form_name(form) + ")");
            plain_scene(128, 128, 128);
            // A shaded and a flat-lit triangle, seven columns wide.
            RefPrim shaded = page_triangle(RefPrim::kShadedTextured, 108);
            RefPrim flat = shaded;
            flat.kind = RefPrim::kTextured;
            for (int k = 0; k < 3; ++k) flat.xs[k] += 20;
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1) change.apply(ref);
                draw(shaded);
                draw(flat);
                const long at = first_difference(vram, ref.vram.data(), ref.vram.size());
                ASSERT_LT(at, 0) << "pass " << pass << ": VRAM (" << at % 1024 << "," << at / 1024 << ") is 0x"
                                 << std::hex << vram[at] << ", the reference 0x" << ref.vram[at];
            }
        }
    }
    sw::g_tri_avx2 = host;
}

}  // namespace

namespace {

// Each field of a narrow textured triangle's record, changed alone between
// two draws at the same place, changes the picture as the per-pixel rules
// have it: an entry that skips a field, or keeps it from the triangle
// before, draws the second one wrong. Both kinds, every form, with the
// dirty rows tracked.
TEST_F(SwTriangleDiff, EachRecordFieldOfANarrowTriangleIsRead) {
    struct Field {
        const char* what;
        bool shaded_only;
        void (*change)(RefPrim& p);
    };
    static const Field kFields[] = {
        {"x0", false, [](RefPrim& p) { p.xs[0] += 1; }},
        {"x1", false, [](RefPrim& p) { p.xs[1] -= 2; }},
        {"x2", false, [](RefPrim& p) { p.xs[2] += 3; }},
        {"y0", false, [](RefPrim& p) { p.ys[0] += 1; }},
        {"y1", false, [](RefPrim& p) { p.ys[1] -= 1; }},
        {"y2", false, [](RefPrim& p) { p.ys[2] += 2; }},
        {"u0", false, [](RefPrim& p) { p.us[0] += 17; }},
        {"u1", false, [](RefPrim& p) { p.us[1] -= 13; }},
        {"u2", false, [](RefPrim& p) { p.us[2] += 29; }},
        {"v0", false, [](RefPrim& p) { p.vs[0] += 11; }},
        {"v1", false, [](RefPrim& p) { p.vs[1] += 23; }},
        {"v2", false, [](RefPrim& p) { p.vs[2] -= 19; }},
        {"colour 0", true, [](RefPrim& p) { p.cs[0] ^= 0x604020; }},
        {"colour 1", true, [](RefPrim& p) { p.cs[1] ^= 0x206040; }},
        {"colour 2", true, [](RefPrim& p) { p.cs[2] ^= 0x402060; }},
        {"palette x", false, [](RefPrim& p) { p.clut_x += 16; }},
        {"palette y", false, [](RefPrim& p) { p.clut_y += 1; }},
        {"page", false, [](RefPrim& p) { p.texpage = 11; }},
        {"texel depth", false, [](RefPrim& p) { p.texpage = 10 | 1 << 7; }},
        {"raw bit", true, [](RefPrim& p) { p.raw = true; }},
    };
    const int host = sw::g_tri_avx2;
    gpu_vram_dirty_set_tracking(1);
    for (int form = host; form >= 0; --form) {
        sw::g_tri_avx2 = form;
        for (const RefPrim::Kind kind : {RefPrim::kShadedTextured, RefPrim::kTextured}) {
            for (const Field& field : kFields) {
                if (field.shaded_only && kind != RefPrim::kShadedTextured) continue;
                SCOPED_TRACE(std::string(field.what) + (kind == RefPrim::kTextured ? " (flat-lit" : " (shaded") +
                             ", " + form_name(form) + ")");
                plain_scene(200, 90, 40);
                gpu_vram_dirty_clear();
                std::fill(ref.dirty, ref.dirty + 8, 0);
                // Six columns wide.
                RefPrim p = page_triangle(kind, 107);
                std::vector<uint16_t> first;
                for (int pass = 0; pass < 2; ++pass) {
                    if (pass == 1) {
                        first = ref.vram;
                        field.change(p);
                    }
                    draw(p);
                    const long at = first_difference(vram, ref.vram.data(), ref.vram.size());
                    ASSERT_LT(at, 0) << "pass " << pass << ": VRAM (" << at % 1024 << "," << at / 1024 << ") is 0x"
                                     << std::hex << vram[at] << ", the reference 0x" << ref.vram[at];
                }
                // The change shows, or the draw proves nothing.
                ASSERT_GE(first_difference(first.data(), ref.vram.data(), ref.vram.size()), 0);
                for (int w = 0; w < 8; ++w) ASSERT_EQ(gpu_vram_dirty_mask()[w], ref.dirty[w]) << "dirty rows " << 64 * w;
            }
        }
    }
    gpu_vram_dirty_set_tracking(0);
    sw::g_tri_avx2 = host;
}

}  // namespace

namespace {

// A narrow triangle drawn over its own page, where its pixels store texels
// that its later pixels read, is drawn as the per-pixel rules have it: the
// blocks, which read a pass's texels ahead of its stores, must leave it to
// the forms that keep the console's order. Both kinds, every form.
TEST_F(SwTriangleDiff, NarrowTrianglesOverTheirOwnPage) {
    struct Place {
        const char* what;
        int u0, v0;  // at the first vertex; u steps 4 a column, v 1 a row
    };
    // Vertices (644, 50), (651, 50), (644, 58) on the 4-bit page at x 640,
    // rows from 0: each pixel reads the texel word at column 640 + u / 4,
    // row v.
    static const Place kPlaces[] = {
        {"the row above, the same columns", 16, 49},
        {"the same row, the column before", 12, 50},
    };
    const int host = sw::g_tri_avx2;
    for (int form = host; form >= 0; --form) {
        sw::g_tri_avx2 = form;
        for (const RefPrim::Kind kind : {RefPrim::kShadedTextured, RefPrim::kTextured}) {
            for (const Place& place : kPlaces) {
                SCOPED_TRACE(std::string(place.what) + (kind == RefPrim::kTextured ? " (flat-lit" : " (shaded") +
                             ", " + form_name(form) + ")");
                plain_scene(128, 128, 128);
                RefPrim p = page_triangle(kind, 651);
                const int xs[3] = {644, 651, 644}, ys[3] = {50, 50, 58};
                for (int k = 0; k < 3; ++k) {
                    p.xs[k] = xs[k], p.ys[k] = ys[k];
                    p.us[k] = place.u0 + 4 * (xs[k] - 644);
                    p.vs[k] = place.v0 + (ys[k] - 50);
                }
                ASSERT_NO_FATAL_FAILURE(draw_matching(p));
            }
        }
    }
    sw::g_tri_avx2 = host;
}

}  // namespace
