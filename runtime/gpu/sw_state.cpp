// Software back end: its state record with the one reset, the
// state-setting operations, internal scale with its high-resolution
// buffer, faithful authority, the one-shot sub-pixel and perspective
// hints, the backdrop stretch of the wide mapping, and the palette cache.
#include <stdlib.h>
#include <string.h>

#include "gpu/gr_neighbours.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"

namespace sw {

// Holds the back end's single state record, g_sw, and the operations that change it.
// sw_renderer_init resets the record on a VRAM pointer; the setters then edit fields in place.
// Changes to the palette, texture window or VRAM pointer are announced through tex_state_changed,
// the clip box and VRAM pointer through native_changed, and scale, filter and authority through
// others_changed. Faithful authority overrides the texture filter and both triangle hints, so
// their setters consult it.
constinit SwState g_sw;

namespace {
// Gives 2 only when all four AVX-512 subsets are present on top of AVX2 and FMA, 1 for AVX2 with
// FMA, and 0 otherwise. The sets match the target strings in sw_tri.h; code built for them would
// fault on a host lacking one of the features.
int host_tri_form() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    // This runs in a static initialiser, perhaps before the compiler's runtime has filled in its
    // CPU data, so the explicit call comes first.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return 0;
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return avx512 ? 2 : 1;
#else
    return 0;
#endif
}
}  // namespace

int g_tri_avx2 = host_tri_form();

// Builds a default record, carries over what must outlive a reset, and assigns it in one go. The
// hr pointer moves together with its size and scale: dropping it would leak the buffer, and
// dropping the scale would leave the two in disagreement. The clip box opens to the full 1024 by
// 512 area.
void sw_state_reset(uint16_t* vram) {
    SwState fresh;
    fresh.hr = g_sw.hr;
    fresh.hr_w = g_sw.hr_w;
    fresh.hr_h = g_sw.hr_h;
    fresh.scale = g_sw.scale;
    fresh.faithful_authority = g_sw.faithful_authority;
    fresh.perspective_triangles = g_sw.perspective_triangles;
    fresh.tex_gen = g_sw.tex_gen;
    fresh.vram = vram;
    fresh.clip_x2 = 1023;
    fresh.clip_y2 = 511;
    fresh.mod_r = fresh.mod_g = fresh.mod_b = 16;
    g_sw = fresh;
    tex_state_changed();
    native_changed();
    others_changed();
}

// The split tables from the entries: every write of them ends here.
static void palette_split() {
    // Low bytes go to 0..15 and high bytes to 16..31, for the first 16 entries only: 0x7C1F at
    // entry 2 puts 0x1F in split[2] and 0x7C in split[18].
    for (int i = 0; i < 16; ++i) {
        g_sw.palette.split[i] = (uint8_t)g_sw.palette.entries[i];
        g_sw.palette.split[16 + i] = (uint8_t)(g_sw.palette.entries[i] >> 8);
    }
}

// The key holds x in its low 32 bits and y in its high 32.
void palette_load(uint64_t key, int depth) {
    const int x = (int)(uint32_t)key, y = (int)(uint32_t)(key >> 32);
    const uint16_t* row = g_sw.vram + (size_t)(y & 511) * 1024;
    const int n = depth ? 256 : 16;
    // Columns wrap within the same row: with x 1020, entry 5 comes from column 1. A 16-entry load
    // leaves entries 16..255 as they were.
    for (int i = 0; i < n; ++i) g_sw.palette.entries[i] = row[(x + i) & 1023];
    palette_split();
    g_sw.palette.key = key;
    g_sw.palette.depth = depth;
    tex_state_changed();
}

// The last test keeps the width that backdrop_stretch_x divides by above zero, so call this first.
bool backdrop_stretch_applies() {
    if (!g_ws_bd_stretch_on || g_wide_w <= 0) return false;
    if (!psx_ws_prim_in_backdrop()) return false;
    return g_wide_w - 2 * g_wide_off > 0;
}

// Stretches a native x about the centre of the 4:3 area so the backdrop
// spans the whole wide picture.
int backdrop_stretch_x(int x) {
    const int n = g_wide_w - 2 * g_wide_off;
    // Without a set percentage the factor is wide over native width. With g_wide_w 428, g_wide_off
    // 54 and a base of 54, n is 320 and the centre 214, so x 54 lands on 0 and x 374 on 428.
    const float f = g_ws_bd_stretch_pct > 0 ? (float)g_ws_bd_stretch_pct / 100.0f
                                            : (float)g_wide_w / (float)n;
    const float c = (float)g_wide_cur_base + (float)n * 0.5f;
    const float z = ((float)x - c) * f + c;
    return z < 0.0f ? ftoi(z - 0.5f) : ftoi(z + 0.5f);
}

}  // namespace sw

using namespace sw;

extern "C" {

void sw_renderer_init(uint16_t* vram) { sw_state_reset(vram); }

void sw_renderer_rebind_vram(uint16_t* vram) {
    // The comparison has to precede the assignment, or a new pointer would go unnoticed.
    if (vram != g_sw.vram) tex_state_changed();
    g_sw.vram = vram;
    native_changed();
}

namespace {
// Releases the old buffers before allocating, so on failure there is nothing to return to: it
// falls back to scale 1 without a buffer and returns 0. Requests are clamped to 1..4; 9 becomes 4,
// a zeroed buffer of 4096 by 2048 pixels. At scale 1 hr stays null.
int set_scale(int scale) {
    free(g_sw.hr);
    g_sw.hr = nullptr;
    wide_free_all();
    const int s = scale < 1 ? 1 : (scale > 4 ? 4 : scale);
    g_sw.scale = s;
    if (scale > 1) {
        g_sw.hr_w = 1024 * s;
        g_sw.hr_h = 512 * s;
        g_sw.hr = static_cast<uint16_t*>(calloc((size_t)g_sw.hr_w * (size_t)g_sw.hr_h, sizeof(uint16_t)));
        if (g_sw.hr) return 1;
        g_sw.scale = 1;
        g_sw.hr_w = 1024;
        g_sw.hr_h = 512;
        return 0;
    }
    g_sw.hr_w = 1024;
    g_sw.hr_h = 512;
    return 1;
}
}  // namespace

int sw_renderer_set_scale(int scale) {
    const int ok = set_scale(scale);
    // Needed on failure too, since the previous buffer and scale are gone by then.
    others_changed();
    return ok;
}

int sw_renderer_scale(void) { return g_sw.scale; }

// Remembers the request separately from the filter in effect, and returns the latter: 0 while
// faithful authority is on, whatever was asked.
int sw_set_texture_filter(int mode, int option) {
    (void)option;
    g_sw.texture_filter_req = mode != 0;
    g_sw.texture_filter = g_sw.texture_filter_req && !g_sw.faithful_authority;
    others_changed();
    return g_sw.texture_filter;
}

int sw_texture_filter(void) { return g_sw.texture_filter; }

// Turning it on also cancels pending triangle hints. Turning it off brings back the requested
// filter but not the hints, which have to be set again.
int sw_set_faithful_authority(int on) {
    if (on) {
        g_sw.faithful_authority = 1;
        g_sw.precise_valid = 0;
        g_sw.perspective_valid = 0;
        g_sw.texture_filter = 0;
    } else {
        g_sw.faithful_authority = 0;
        g_sw.texture_filter = g_sw.texture_filter_req;
    }
    others_changed();
    return g_sw.texture_filter;
}

int sw_faithful_authority(void) { return g_sw.faithful_authority; }

void sw_set_semi_transparency(int enabled, int mode) {
    g_sw.semi_trans_enabled = enabled;
    g_sw.semi_trans_mode = mode & 3;
}

void sw_set_mask_bits(int set_mask, int check_mask) {
    g_sw.mask_set_bit = set_mask;
    // Bit 15 is set in both halves, so one 32-bit word serves two pixels.
    for (uint32_t& w : g_sw.set_words) w = set_mask ? 0x80008000u : 0;
    g_sw.mask_check_bit = check_mask;
}

void sw_set_texture_window(uint32_t word) {
    // Compares the 20 bits in use with the stored fields before they are overwritten; sending the
    // same window again announces no change.
    if ((word & 0xFFFFF) != (uint32_t)(g_sw.tw_mask_x | g_sw.tw_mask_y << 5 | g_sw.tw_off_x << 10 | g_sw.tw_off_y << 15))
        tex_state_changed();
    g_sw.tw_mask_x = word & 0x1F;
    g_sw.tw_mask_y = (word >> 5) & 0x1F;
    g_sw.tw_off_x = (word >> 10) & 0x1F;
    g_sw.tw_off_y = (word >> 15) & 0x1F;
}

void sw_set_color_modulation(int r, int g, int b, int raw) { modulation_set(r, g, b, raw); }

// The coordinates are stored in every case; only precise_valid tells whether they may be used.
void sw_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2) {
    g_sw.precise_x16[0] = x0;
    g_sw.precise_y16[0] = y0;
    g_sw.precise_x16[1] = x1;
    g_sw.precise_y16[1] = y1;
    g_sw.precise_x16[2] = x2;
    g_sw.precise_y16[2] = y2;
    g_sw.precise_valid = (valid && !g_sw.faithful_authority) ? 1 : 0;
}

void sw_set_perspective_triangle(int valid, float q0, float q1, float q2) {
    g_sw.perspective_q[0] = q0;
    g_sw.perspective_q[1] = q1;
    g_sw.perspective_q[2] = q2;
    // All three q must be positive, which also rejects NaN. The count rises even under faithful
    // authority, where the hint itself stays off.
    if (valid && q0 > 0.0f && q1 > 0.0f && q2 > 0.0f) {
        ++g_sw.perspective_triangles;
        g_sw.perspective_valid = g_sw.faithful_authority ? 0 : 1;
    } else {
        g_sw.perspective_valid = 0;
    }
}

uint32_t sw_perspective_triangle_count(void) { return g_sw.perspective_triangles; }

// Each bound is clamped on its own and the pairs are not reordered, so x1 above x2 stays that way.
void sw_set_draw_area(int x1, int y1, int x2, int y2) {
    auto clampi = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    g_sw.clip_x1 = clampi(x1, 1023);
    g_sw.clip_y1 = clampi(y1, 511);
    g_sw.clip_x2 = clampi(x2, 1023);
    g_sw.clip_y2 = clampi(y2, 511);
    native_changed();
}

void sw_get_draw_area(int* x1, int* y1, int* x2, int* y2) {
    if (x1) *x1 = g_sw.clip_x1;
    if (y1) *y1 = g_sw.clip_y1;
    if (x2) *x2 = g_sw.clip_x2;
    if (y2) *y2 = g_sw.clip_y2;
}

// An empty cache, marked by a negative depth, reports zero position and depth, yet its entries are
// still copied.
void sw_palette_cache_get(GrPaletteCache* out) {
    if (!out) return;
    out->valid = g_sw.palette.depth >= 0;
    out->clut_x = out->valid ? (int32_t)(uint32_t)g_sw.palette.key : 0;
    out->clut_y = out->valid ? (int32_t)(uint32_t)(g_sw.palette.key >> 32) : 0;
    out->depth = out->valid ? g_sw.palette.depth : 0;
    memcpy(out->entries, g_sw.palette.entries, sizeof out->entries);
}

// Replaces the entries even when the record is not valid; depth -1 then marks the cache empty.
// Depths other than 0 and 1 count as invalid.
void sw_palette_cache_set(const GrPaletteCache* in) {
    if (!in) return;
    memcpy(g_sw.palette.entries, in->entries, sizeof g_sw.palette.entries);
    palette_split();
    const bool valid = in->valid && (in->depth == 0 || in->depth == 1);
    g_sw.palette.key = valid ? tex_clut_key(in->clut_x, in->clut_y) : 0;
    g_sw.palette.depth = valid ? in->depth : -1;
    tex_state_changed();
}

// Coordinates reaching the back end already include the drawing offset.
void sw_set_draw_offset(int x, int y) {
    (void)x;
    (void)y;
}

}  // extern "C"
