// Inside the software back end: its module state, the RasterTarget record
// with the three targets of a draw, the coordinate mapping onto them, and
// the pixel pipeline (mask test, blending, set-mask, texel fetch with
// texture window and CLUT, modulation, bilinear filter) that every draw
// ends in. Only the sw_*.cpp units include this.
#pragma once
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "gpu/gpu_vram_dirty.h"

namespace sw {

// One drawing target: VRAM, the high-resolution buffer or a wide surface.
struct RasterTarget {
    uint16_t* pixels;
    uint32_t stride;  // pixels per row
    int32_t height;
    uint32_t scale;   // target pixels per native pixel
    // Inclusive, and always inside the target's rows and columns, so the
    // rasterisers take them as they are.
    int32_t clip_x1, clip_y1, clip_x2, clip_y2;
};

// A target whose clip box is cut to its own size.
inline RasterTarget clipped_target(uint16_t* pixels, uint32_t stride, int32_t height, uint32_t scale, int x1, int y1,
                                   int x2, int y2) {
    return RasterTarget{pixels, stride, height, scale, x1 > 0 ? x1 : 0, y1 > 0 ? y1 : 0,
                        x2 < (int)stride - 1 ? x2 : (int)stride - 1, y2 < height - 1 ? y2 : height - 1};
}

// ---- palette cache (sw_state.cpp) ----
// The console GPU's palette cache: the entries of the palette the last
// textured draw of a 4- or 8-bit page named. A draw that names another
// palette or depth loads 16 or 256 entries from VRAM (wrapping at column
// 1024); VRAM writes in between, the draw's own included, do not reach
// the cache. Every texel of such a page takes its colour from here.
struct PaletteCache {
    alignas(32) uint16_t entries[256];
    uint64_t key;  // tex_clut_key of the loaded palette
    int depth;     // 0 4-bit, 1 8-bit; -1 nothing loaded
    // The first sixteen entries' low bytes, then their high bytes: the
    // 4-bit block's byte-shuffle tables, made by the entries' writers so
    // a draw only loads them.
    alignas(16) uint8_t split[32];
};

// ---- module state (sw_state.cpp) ----
// Everything the back end keeps between calls, in one record: its values
// here are those at program load; sw_renderer_init (sw_state_reset)
// returns to them and then binds VRAM, the whole draw area and neutral
// modulation.
struct SwState {
    uint16_t* vram = nullptr;
    // The high-resolution buffer and its scale: kept by the reset (only
    // sw_renderer_set_scale makes or frees the buffer).
    uint16_t* hr = nullptr;
    int hr_w = 1024, hr_h = 512;
    int scale = 1;
    int clip_x1 = 0, clip_y1 = 0, clip_x2 = 0, clip_y2 = 0;
    int semi_trans_enabled = 0, semi_trans_mode = 0;
    int mask_set_bit = 0, mask_check_bit = 0;
    uint8_t tw_mask_x = 0, tw_mask_y = 0, tw_off_x = 0, tw_off_y = 0;
    uint8_t mod_r = 0, mod_g = 0, mod_b = 0;
    int raw_texture = 0;
    int texture_filter_req = 0, texture_filter = 0;
    // texture_filter, hr or a wide target: a packet draws more than the
    // native target's plain form. Kept by others_changed().
    int packet_others = 0;
    // A host setting the reset keeps, as the scale.
    int faithful_authority = 0;
    // The one-shot sub-pixel and perspective hints of the next triangle.
    int precise_valid = 0;
    int32_t precise_x16[3] = {}, precise_y16[3] = {};
    int perspective_valid = 0;
    float perspective_q[3] = {};
    uint32_t perspective_triangles = 0;  // since start: the reset keeps it
    int uv_lim[4] = {0, 0, 255, 255};  // u_min, v_min, u_max, v_max
    // Changes whenever vram, the texture window, the modulation factors or
    // the palette cache's palette change: textured triangles keep their
    // texel set-up while it stays. Every writer of those goes through
    // tex_state_changed(); the reset moves it on, never back.
    uint64_t tex_gen = 0;
    PaletteCache palette = {{}, 0, -1, {}};
    // The native target, built once for each change of the bound VRAM or
    // the draw area (their writers call native_changed()), not per draw.
    RasterTarget native = {nullptr, 1024, 512, 1, 0, 0, 0, 0};
    // mask_set_bit as bit 15 of both halves of each word, for the blocks
    // to load rather than build per triangle: kept by sw_set_mask_bits.
    alignas(32) uint32_t set_words[8] = {};
};
extern SwState g_sw;
// Back to the state at load, then bound to `vram` with the whole draw
// area and neutral modulation; the host's settings (scale, buffer,
// faithful authority) and the perspective count stay.
void sw_state_reset(uint16_t* vram);
inline void tex_state_changed() { ++g_sw.tex_gen; }
// The modulation factors of flat-lit textured primitives from 8-bit r, g,
// b, and the raw flag: sw_set_color_modulation's store.
inline void modulation_set(int r, int g, int b, int raw) {
    // GP0 sets the factors with every textured primitive; most keep them.
    if ((uint8_t)(r >> 3) != g_sw.mod_r || (uint8_t)(g >> 3) != g_sw.mod_g || (uint8_t)(b >> 3) != g_sw.mod_b)
        tex_state_changed();
    g_sw.mod_r = (uint8_t)(r >> 3);
    g_sw.mod_g = (uint8_t)(g >> 3);
    g_sw.mod_b = (uint8_t)(b >> 3);
    g_sw.raw_texture = raw;
}
// A packet's blend, as sw_set_semi_transparency sets it.
inline void packet_blend(int semi, int mode) {
    g_sw.semi_trans_enabled = semi;
    g_sw.semi_trans_mode = mode & 3;
}
// The same from a 24-bit colour word (red in bits 0-7): the three factors
// as one word of bytes, read and compared at once and stored only when
// they change, as the packets' factors mostly stay.
inline void modulation_set_colour(uint32_t colour, int raw) {
    static_assert(offsetof(SwState, mod_g) == offsetof(SwState, mod_r) + 1 &&
                      offsetof(SwState, mod_b) == offsetof(SwState, mod_r) + 2 &&
                      offsetof(SwState, raw_texture) >= offsetof(SwState, mod_r) + 4,
                  "the factors side by side, a word's room from the next field");
    const uint32_t f = (colour >> 3) & 0x1F1F1Fu;
    uint32_t have;
    memcpy(&have, &g_sw.mod_r, sizeof have);
    if ((have & 0xFFFFFFu) != f) {
        tex_state_changed();
        g_sw.mod_r = (uint8_t)f;
        g_sw.mod_g = (uint8_t)(f >> 8);
        g_sw.mod_b = (uint8_t)(f >> 16);
    }
    g_sw.raw_texture = raw;
}
// Nonzero where the host has AVX2: small textured triangles then take the
// eight-lane form in one register; 2 where it has AVX-512 too (F, BW, VL
// and DQ), for the forms that use its masks. Tests lower it to check the
// AVX2 and SSE2 forms. The host's, not the back end's state: outside the
// record, and the reset keeps it.
extern int g_tri_avx2;

// ---- wide-surface state (sw_wide.cpp) ----
extern int g_wide_w, g_wide_off;
extern uint16_t* g_wide_surf[4];
extern int g_wide_base[4];
extern uint16_t* g_wide_cur;
extern int g_wide_cur_base;
extern int view_shift, view_pad_left, view_pad_right;

void wide_free_all();

// Every writer of texture_filter, hr or g_wide_cur calls this after.
inline void others_changed() {
    g_sw.packet_others = g_sw.texture_filter || g_sw.hr || g_wide_cur;
}

// ---- targets ----
// The draw area's setter keeps it within VRAM, and the high-resolution
// target is VRAM scaled: both clip boxes lie inside without a cut.
inline void native_changed() {
    g_sw.native = RasterTarget{g_sw.vram, 1024, 512, 1, g_sw.clip_x1, g_sw.clip_y1, g_sw.clip_x2, g_sw.clip_y2};
}
inline const RasterTarget& native_target() { return g_sw.native; }

inline bool hr_target(RasterTarget* t) {
    if (!g_sw.hr) return false;
    const int s = g_sw.scale;
    *t = RasterTarget{g_sw.hr, (uint32_t)g_sw.hr_w, g_sw.hr_h, (uint32_t)s,
                      s * g_sw.clip_x1, s * g_sw.clip_y1, s * g_sw.clip_x2 + s - 1, s * g_sw.clip_y2 + s - 1};
    return true;
}

inline bool wide_target(RasterTarget* t) {
    if (!g_wide_cur) return false;
    const int s = g_sw.scale;
    const int w = g_wide_w;
    *t = clipped_target(g_wide_cur, (uint32_t)(s * w), 512 * s, (uint32_t)s, s * view_pad_left, s * g_sw.clip_y1,
                        s * (w - view_pad_right) - 1, s * g_sw.clip_y2 + s - 1);
    return true;
}

// Native column -> wide-surface column offset (before scaling).
inline int wide_shift() { return view_shift + g_wide_off - g_wide_cur_base; }

// 16.16 sub-pixel value times the scale, rounded half away from zero.
inline int precise_round(int64_t v) {
    return v >= 0 ? (int)((v + 0x8000) >> 16) : -(int)((0x8000 - v) >> 16);
}

// Float to int, truncating; out-of-range and NaN give INT32_MIN as the
// hardware conversion does, so the result never depends on undefined
// behaviour.
inline int ftoi(float f) {
    if (f > -2147483648.0f && f < 2147483648.0f) return (int)f;
    return INT32_MIN;
}

// Backdrop stretch on the wide target (sw_state.cpp).
bool backdrop_stretch_applies();
int backdrop_stretch_x(int x);

// ---- pixel pipeline ----
inline uint16_t blend(uint16_t b, uint16_t f, int mode) {
    const int br = b & 31, bg = (b >> 5) & 31, bb = (b >> 10) & 31;
    const int fr = f & 31, fg = (f >> 5) & 31, fb = (f >> 10) & 31;
    int r, g, bl;
    switch (mode) {
    case 0:
        r = (br + fr) >> 1;
        g = (bg + fg) >> 1;
        bl = (bb + fb) >> 1;
        break;
    case 1:
        r = br + fr;
        g = bg + fg;
        bl = bb + fb;
        if (r > 31) r = 31;
        if (g > 31) g = 31;
        if (bl > 31) bl = 31;
        break;
    case 2:
        r = br - fr;
        g = bg - fg;
        bl = bb - fb;
        if (r < 0) r = 0;
        if (g < 0) g = 0;
        if (bl < 0) bl = 0;
        break;
    default:
        r = br + (fr >> 2);
        g = bg + (fg >> 2);
        bl = bb + (fb >> 2);
        if (r > 31) r = 31;
        if (g > 31) g = 31;
        if (bl > 31) bl = 31;
        break;
    }
    return (uint16_t)(r | (g << 5) | (bl << 10));
}

// The pipeline flags of one draw, read once from the module state.
struct PixelState {
    bool check;
    bool semi;
    int mode;
    uint16_t set;  // 0x8000 with set-mask on
    bool mark;     // the target is the bound VRAM and dirty tracking is on

    explicit PixelState(const RasterTarget& t)
        : check(g_sw.mask_check_bit != 0),
          semi(g_sw.semi_trans_enabled != 0),
          mode(g_sw.semi_trans_mode & 3),
          set(g_sw.mask_set_bit ? 0x8000 : 0),
          mark(marks(t)) {}

    static bool marks(const RasterTarget& t) { return t.pixels == g_sw.vram && g_psx_vram_dirty_tracking != 0; }

    // No mask test and no blending: every pixel is a plain store.
    bool plain() const { return !check && !semi; }

    // Untextured source word (flat colour as passed, shaded with bit 15 clear).
    inline bool put(uint16_t* dst, uint16_t src) const {
        const uint16_t d = *dst;
        if (check && (d & 0x8000)) return false;
        uint16_t r = semi ? blend(d, src, mode) : src;
        *dst = (uint16_t)(r | set);
        return true;
    }

    // Textured: colour is the modulated or raw 15-bit colour of texel t (t != 0).
    inline bool put_textured(uint16_t* dst, uint16_t colour, uint16_t t) const {
        const uint16_t d = *dst;
        if (check && (d & 0x8000)) return false;
        uint16_t r = (semi && (t & 0x8000)) ? blend(d, colour, mode) : colour;
        *dst = (uint16_t)(r | (t & 0x8000) | set);
        return true;
    }
};

// Calls f.template operator()<plain>() for the draw's pipeline.
template <class F>
inline void with_pipeline(const PixelState& ps, F&& f) {
    if (ps.plain())
        f.template operator()<true>();
    else
        f.template operator()<false>();
}

// Span work is done in chunks of up to kChunk pixels: colours first, then
// the store.
constexpr int kChunk = 64;

inline void mark_row(const PixelState& ps, int y) {
    if (ps.mark) gpu_vram_dirty_mark_row_impl(y);
}

// Writable rows and columns of a target: its size and its clip box.
inline int clip_left(const RasterTarget& t) { return t.clip_x1; }
inline int clip_right(const RasterTarget& t) { return t.clip_x2; }
inline int clip_top(const RasterTarget& t) { return t.clip_y1; }
inline int clip_bottom(const RasterTarget& t) { return t.clip_y2; }

// One pixel with the full writable test.
inline void put_pixel_checked(const RasterTarget& t, const PixelState& ps, int x, int y,
                              uint16_t src) {
    if (x < clip_left(t) || x > clip_right(t) || y < clip_top(t) || y > clip_bottom(t)) return;
    if (ps.put(&t.pixels[(size_t)y * t.stride + (size_t)x], src)) mark_row(ps, y);
}

// ---- palette cache ----
// CLUT x and y side by side (x low), as a triangle record holds them: the
// palette's key.
inline uint64_t tex_clut_key(int clut_x, int clut_y) { return (uint32_t)clut_x | (uint64_t)(uint32_t)clut_y << 32; }


// Loads the palette of key at depth 0 or 1 (the draw's page set-up kept
// between triangles is renewed with it).
void palette_load(uint64_t key, int depth);

// The palette of a draw of page `texpage` in the cache: loaded unless it
// is there (15-bit pages use none).
inline void palette_use(uint64_t key, int texpage) {
    const int depth = (texpage >> 7) & 3;
    if (depth < 2 && (key != g_sw.palette.key || depth != g_sw.palette.depth)) palette_load(key, depth);
}
inline void palette_use(int clut_x, int clut_y, int texpage) { palette_use(tex_clut_key(clut_x, clut_y), texpage); }

// ---- texels ----
// Palette entries come from the cache: the draw has made it hold its own
// palette (palette_use) before its first texel.
inline uint16_t texel_fetch(int u, int v, int texpage) {
    if (g_sw.tw_mask_x | g_sw.tw_mask_y) {
        u = (u & ~(g_sw.tw_mask_x * 8)) | ((g_sw.tw_mask_x & g_sw.tw_off_x) * 8);
        v = (v & ~(g_sw.tw_mask_y * 8)) | ((g_sw.tw_mask_y & g_sw.tw_off_y) * 8);
    }
    const int base = (texpage & 0xF) * 64;
    const int row = (v + ((texpage >> 4) & 1) * 256) & 511;
    const uint16_t* line = g_sw.vram + (size_t)row * 1024;
    switch ((texpage >> 7) & 3) {
    case 0: {
        const uint16_t word = line[(base + u / 4) & 1023];
        return g_sw.palette.entries[(word >> ((u & 3) * 4)) & 0xF];
    }
    case 1: {
        const uint16_t word = line[(base + u / 2) & 1023];
        return g_sw.palette.entries[(word >> ((u & 1) * 8)) & 0xFF];
    }
    default:
        return line[(base + u) & 1023];
    }
}

// The texel fetch of one draw with its page and window decoded once; u
// and v must already lie in 0..255. Palette entries as texel_fetch.
struct TexSource {
    const uint16_t* vram;
    const uint16_t* clut;  // the cached palette's entry 0
    int base, ybit;
    bool window;
    int keep_u, set_u, keep_v, set_v;
    int depth;  // 0 4-bit, 1 8-bit, 2 15-bit

    TexSource() = default;
    explicit TexSource(int texpage)
        : vram(g_sw.vram),
          clut(g_sw.palette.entries),
          base((texpage & 0xF) * 64),
          ybit(((texpage >> 4) & 1) * 256),
          window((g_sw.tw_mask_x | g_sw.tw_mask_y) != 0),
          keep_u(~(g_sw.tw_mask_x * 8)),
          set_u((g_sw.tw_mask_x & g_sw.tw_off_x) * 8),
          keep_v(~(g_sw.tw_mask_y * 8)),
          set_v((g_sw.tw_mask_y & g_sw.tw_off_y) * 8),
          depth(((texpage >> 7) & 3) >= 2 ? 2 : ((texpage >> 7) & 3)) {}

    // Split fetch for span loops: where() is pure arithmetic (vectorisable),
    // read() does the memory accesses. u and v in 0..255.
    template <int kDepth>
    inline int where(int u, int v, int* shift) const {
        u = (u & keep_u) | set_u;  // the identity without a window
        v = (v & keep_v) | set_v;
        const int row = ((v + ybit) & 511) * 1024;
        if constexpr (kDepth == 0) {
            *shift = (u & 3) * 4;
            return row + ((base + (u >> 2)) & 1023);
        } else if constexpr (kDepth == 1) {
            *shift = (u & 1) * 8;
            return row + ((base + (u >> 1)) & 1023);
        } else {
            *shift = 0;
            return row + ((base + u) & 1023);
        }
    }

    template <int kDepth>
    inline uint16_t read(int where, int shift) const {
        const uint16_t word = vram[where];
        if constexpr (kDepth == 0)
            return clut[(word >> shift) & 0xF];
        else if constexpr (kDepth == 1)
            return clut[(word >> shift) & 0xFF];
        else
            return word;
    }

    // True when drawing columns x0..x1 of rows y0..y1 of target t cannot
    // change a texel this source reads, so a span may read all its texels
    // before it stores any pixel. The palette is the cache's: no store
    // reaches it.
    bool disjoint_box(const RasterTarget& t, int y0, int y1, int x0, int x1) const {
        if (t.pixels != vram) return true;
        const int first = base, end = base + (depth == 0 ? 64 : (depth == 1 ? 128 : 256));  // may pass 1024 and wrap
        if (!(y0 < ybit + 256 && y1 >= ybit)) return true;
        if (x0 < (end < 1024 ? end : 1024) && x1 >= first) return false;
        return !(end > 1024 && x0 < end - 1024);
    }
};

// Calls f.template operator()<depth>() for the source's texel depth.
template <class F>
inline void with_depth(const TexSource& src, F&& f) {
    switch (src.depth) {
    case 0: f.template operator()<0>(); break;
    case 1: f.template operator()<1>(); break;
    default: f.template operator()<2>(); break;
    }
}

// Sample offset of the bilinear filter on a target of the given scale.
inline float bilinear_offset(uint32_t scale) {
    return 0.5f / (float)(scale > 1 ? scale : 1) - 0.015625f;
}

uint16_t texel_fetch_bilinear(float u, float v, int texpage);

// The texels of one chunk and their colours, raw or modulated (factors per
// pixel or one for all), for a span store.
struct TexelChunk {
    uint16_t texel[kChunk];
    uint16_t colour[kChunk];

    template <bool kPerPixel>
    inline void colours(int n, bool as_is, const uint16_t* fr, const uint16_t* fg,
                        const uint16_t* fb, int mr, int mg, int mb) {
        if (as_is) {
            for (int k = 0; k < n; ++k) colour[k] = texel[k] & 0x7FFF;
            return;
        }
        // 16-bit arithmetic throughout: channel times factor is at most 31 * 31.
        const uint16_t cr = (uint16_t)mr, cg = (uint16_t)mg, cb = (uint16_t)mb;
        for (int k = 0; k < n; ++k) {
            const uint16_t t = texel[k];
            uint16_t r = (uint16_t)((uint16_t)((t & 31) * (kPerPixel ? fr[k] : cr)) >> 4);
            uint16_t g = (uint16_t)((uint16_t)(((t >> 5) & 31) * (kPerPixel ? fg[k] : cg)) >> 4);
            uint16_t b = (uint16_t)((uint16_t)(((t >> 10) & 31) * (kPerPixel ? fb[k] : cb)) >> 4);
            r = r > 31 ? (uint16_t)31 : r;
            g = g > 31 ? (uint16_t)31 : g;
            b = b > 31 ? (uint16_t)31 : b;
            colour[k] = (uint16_t)(r | (g << 5) | (b << 10));
        }
    }
};

// Modulation by table: entry f * 32 + c is channel c times factor f, >> 4,
// at most 31 (modulate() below, without the multiplies).
struct ModTable {
    uint8_t v[32 * 32];
    constexpr ModTable() : v() {
        for (int f = 0; f < 32; ++f)
            for (int c = 0; c < 32; ++c) v[f * 32 + c] = (uint8_t)((c * f) >> 4 > 31 ? 31 : (c * f) >> 4);
    }
};
inline constexpr ModTable kMod;

// A texel modulated by three fixed factors, given as their kMod rows.
inline uint16_t modulate_rows(uint16_t t, const uint8_t* mr, const uint8_t* mg, const uint8_t* mb) {
    return (uint16_t)(mr[t & 31] | (mg[(t >> 5) & 31] << 5) | (mb[(t >> 10) & 31] << 10));
}
inline const uint8_t* mod_row(int factor) { return kMod.v + 32 * (factor & 31); }

// The same products already in place in a 15-bit word: rows of red, green
// (<< 5) and blue (<< 10), so a modulated texel is three loads and two ORs.
struct ModTable555 {
    uint16_t r[32 * 32], g[32 * 32], b[32 * 32];
    constexpr ModTable555() : r(), g(), b() {
        for (int i = 0; i < 32 * 32; ++i) {
            const int m = ((i & 31) * (i >> 5)) >> 4;
            r[i] = (uint16_t)(m > 31 ? 31 : m);
            g[i] = (uint16_t)(r[i] << 5);
            b[i] = (uint16_t)(r[i] << 10);
        }
    }
};
inline constexpr ModTable555 kMod555;

inline uint16_t modulate(uint16_t t, int mr, int mg, int mb) {
    int r = ((t & 31) * mr) >> 4;
    int g = (((t >> 5) & 31) * mg) >> 4;
    int b = (((t >> 10) & 31) * mb) >> 4;
    if (r > 31) r = 31;
    if (g > 31) g = 31;
    if (b > 31) b = 31;
    return (uint16_t)(r | (g << 5) | (b << 10));
}

// The 256-texel span rule of the clamp box: an axis keeps its low 8 bits
// only when both ends lie in one span.
inline void uv_fold_axis(int* lo, int* hi) {
    if ((*lo >> 8) == (*hi >> 8)) {
        *lo &= 0xFF;
        *hi &= 0xFF;
    } else {
        *lo = 0;
        *hi = 255;
    }
}

// Read-out pixel: 0xAARRGGBB, alpha 0xFF, channels widened as (c << 3) | (c >> 2).
uint32_t argb_of(uint16_t p);

// Rasterising functions on one target.
void raster_flat_rect(const RasterTarget& t, int x, int y, int w, int h, uint16_t colour);
// The textured ones read the palette cache: their draw loads it first.
void raster_textured_rect(const RasterTarget& t, int x, int y, int w, int h, int u, int v, int texpage);
void raster_textured_rect_scaled(const RasterTarget& t, int x, int y, int w, int h, int u0, int v0,
                                 int u1, int v1, int texpage);

}  // namespace sw
