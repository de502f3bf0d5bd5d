// Software back end: native-wide surfaces. Up to four surfaces of
// W x 512 native pixels (times the scale), one per widened frame buffer
// keyed by its VRAM x; the current one is a third target of every draw.
// Also clears, margin clears, feedback copies between surfaces, read-out
// and a whole-surface dump.
#include <stdlib.h>

#include <algorithm>

#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"

namespace sw {

// Surface width and left margin in native pixels. A width below 1 means that the wide surfaces are
// off.
int g_wide_w, g_wide_off;
// A null pointer marks a free slot. No size is kept with a surface: its stride is worked out from
// g_wide_w and g_sw.scale at each use, so surfaces must be freed before either of them changes.
uint16_t* g_wide_surf[4];
int g_wide_base[4];
// Borrowed from one of the four slots and not owned, so it must be cleared whenever the slots are
// freed. It is null when no wide target is active.
uint16_t* g_wide_cur;
int g_wide_cur_base;
int view_shift, view_pad_left, view_pad_right;

void wide_free_all() {
    for (int i = 0; i < 4; ++i) {
        free(g_wide_surf[i]);
        g_wide_surf[i] = nullptr;
        g_wide_base[i] = -1;
    }
    g_wide_cur = nullptr;
    others_changed();
}

}  // namespace sw

using namespace sw;

namespace {

// Lookup only, never allocating. The read-outs and the feedback source use it, so that asking for
// an unknown key has no side effect.
uint16_t* wide_surf_find(int key) {
    if (g_wide_w < 1) return nullptr;
    for (int i = 0; i < 4; ++i)
        if (g_wide_surf[i] && g_wide_base[i] == key) return g_wide_surf[i];
    return nullptr;
}

// The surface of a key, created zero-filled in the first free slot.
uint16_t* wide_surf_for(int key) {
    if (g_wide_w < 1) return nullptr;
    if (uint16_t* found = wide_surf_find(key)) return found;
    for (int i = 0; i < 4; ++i) {
        if (g_wide_surf[i]) continue;
        // Scale applies to both axes: width 426 at scale 2 takes 852 x 1024 pixels.
        const size_t pixels = (size_t)g_wide_w * g_sw.scale * 512 * g_sw.scale;
        g_wide_surf[i] = static_cast<uint16_t*>(calloc(pixels, sizeof(uint16_t)));
        // A failed allocation leaves the slot null and therefore free, so a later call can try
        // again.
        if (!g_wide_surf[i]) return nullptr;
        g_wide_base[i] = key;
        return g_wide_surf[i];
    }
    // With four other keys held there is no eviction. The caller gets null and has to do without
    // the surface.
    return nullptr;
}

// Rows of a clear: native rows y .. y + h - 1 on the surface.
void clear_columns(uint16_t* surf, int y, int h, int c0, int c1, uint16_t value) {
    // Rows are clamped to the surface, and an empty range clears nothing: y = -4, h = 10 at scale
    // 2 clears rows 0 to 11. Columns are scaled, c1 is exclusive, and neither is clamped, so they
    // must already lie within the stride.
    const int s = g_sw.scale, stride = g_wide_w * s;
    const int r0 = std::max(0, y * s), r1 = std::min(512 * s, (y + h) * s);
    for (int r = r0; r < r1; ++r) std::fill(surf + (size_t)r * stride + c0, surf + (size_t)r * stride + c1, value);
}

inline void convert_row(uint32_t* out, const uint16_t* src, int n) {
    for (int i = 0; i < n; ++i) out[i] = argb_of(src[i]);
}

}  // namespace

extern "C" {

void sw_wide_configure(int width, int margin) {
    if (width < 1) {
        wide_free_all();
        g_wide_w = 0;
        g_wide_off = 0;
        return;
    }
    // The same width keeps the surfaces and their pixels and only moves the margin used by later
    // drawing. A new width changes the stride, so the surfaces are dropped and a target has to be
    // set again.
    if (width == g_wide_w) {
        g_wide_off = margin;
        return;
    }
    wide_free_all();
    g_wide_w = width;
    g_wide_off = margin;
}

// A disabled view is stored as zeros, which lets the drawing code add shift and pads without
// testing a flag.
void sw_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
    view_shift = enabled ? shift : 0;
    view_pad_left = enabled ? pad_left : 0;
    view_pad_right = enabled ? pad_right : 0;
}

// Creates the surface on first use. Null means that wide drawing is off, the slots are full or
// memory ran out; the drawing calls below then do nothing.
uint16_t* sw_wide_set_target(int key) {
    g_wide_cur = wide_surf_for(key);
    g_wide_cur_base = key;
    others_changed();
    return g_wide_cur;
}

void sw_wide_disable_target(void) {
    g_wide_cur = nullptr;
    others_changed();
}

void sw_wide_clear(int key, int y, int h, uint16_t value) {
    uint16_t* surf = wide_surf_for(key);
    if (!surf) return;
    clear_columns(surf, y, h, 0, g_wide_w * g_sw.scale, value);
}

void sw_wide_clear_margins(int key, int y, int h, uint16_t value, int flags) {
    uint16_t* surf = wide_surf_for(key);
    if (!surf) return;
    const int e = g_sw.scale * g_wide_off, g = g_sw.scale * g_wide_w;
    // Margins that would meet or overlap are not cleared at all, even if only one side was asked
    // for. Width 426 with margin 53 at scale 1 clears columns 0 to 52 and 373 to 425.
    if (e <= 0 || 2 * e >= g) return;
    if (flags & 1) clear_columns(surf, y, h, 0, e, value);
    if (flags & 2) clear_columns(surf, y, h, g - e, g, value);
}

int sw_render_wide_display(uint32_t* out, int stride_bytes, int key, int y, int h) {
    const uint16_t* surf = wide_surf_find(key);
    const int s = g_sw.scale;
    if (!surf || !out || g_wide_w <= 0 || h * s <= 0) return 0;
    const int width = g_wide_w * s, rows = 512 * s;
    for (int r = 0; r < h * s; ++r) {
        // Rows outside the surface repeat its edge row instead of wrapping: y = 500, h = 20 at
        // scale 1 shows row 511 for the last eight lines as well.
        const int src = std::clamp(y * s + r, 0, rows - 1);
        uint32_t* o = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) +
                                                  (ptrdiff_t)r * stride_bytes);
        convert_row(o, surf + (size_t)src * width, width);
    }
    return width * h * s;
}

// Output is tightly packed and capacity counts pixels, not bytes. Width and height are written
// only on success, so on a 0 result they keep their old values.
int sw_wide_dump_full(uint32_t* out, size_t capacity, int* width, int* height, int key) {
    const uint16_t* surf = wide_surf_find(key);
    if (!surf || !out || g_wide_w <= 0) return 0;
    const int w = g_wide_w * g_sw.scale, h = 512 * g_sw.scale;
    if (capacity < (size_t)w * h) return 0;
    convert_row(out, surf, w * h);
    if (width) *width = w;
    if (height) *height = h;
    return w * h;
}

void sw_wide_feedback_rect(int src_key, int src_x, int src_y, int dst_x, int dst_y, int w, int h,
                           int r, int g, int b, int raw, int semi_mode) {
    if (g_wide_w < 1) return;
    const uint16_t* src = wide_surf_find(src_key);
    if (!src || !g_wide_cur || src == g_wide_cur || w <= 0 || h <= 0) return;
    // The blend settings are borrowed for this copy and put back at the end. The early returns
    // come before this point; any return added later must restore them too.
    const int saved_enabled = g_sw.semi_trans_enabled, saved_mode = g_sw.semi_trans_mode;
    if (semi_mode >= 0) {
        g_sw.semi_trans_enabled = 1;
        g_sw.semi_trans_mode = semi_mode;
    } else {
        g_sw.semi_trans_enabled = 0;
    }
    const int s = g_sw.scale, width = g_wide_w * s, rows = 512 * s;
    // VRAM x becomes a surface column relative to the key of its own surface. With src_x = 330,
    // key 320, margin 53, no shift and scale 2, the copy starts at column 126.
    const int cs = s * (src_x - src_key + g_wide_off + view_shift);
    const int cd = s * (dst_x - g_wide_cur_base + g_wide_off + view_shift);
    // clip_y2 is inclusive, so its whole scaled block counts: 239 at scale 2 ends at row 479.
    // Columns are bounded by the view pads instead of the clip area.
    const int row_lo = std::max(0, s * g_sw.clip_y1), row_hi = std::min(rows - 1, s * g_sw.clip_y2 + s - 1);
    const int col_lo = std::max(0, s * view_pad_left);
    const int col_hi = std::min(width - 1, s * (g_wide_w - view_pad_right) - 1);
    // Modulation works on 5-bit factors, so 128 becomes 16.
    const int mr = r >> 3, mg = g >> 3, mb = b >> 3;
    const bool blending = g_sw.semi_trans_enabled != 0;
    const int mode = g_sw.semi_trans_mode & 3;
    for (int j = s * dst_y; j < s * (dst_y + h); ++j) {
        const int i = s * src_y + (j - s * dst_y);
        if (i < 0 || i >= rows || j < row_lo || j > row_hi) continue;
        const uint16_t* sl = src + (size_t)i * width;
        uint16_t* dl = g_wide_cur + (size_t)j * width;
        for (int k = 0; k < w * s; ++k) {
            const int sc = cs + k, dc = cd + k;
            if (sc < 0 || sc >= width || dc < col_lo || dc > col_hi) continue;
            const uint16_t p = sl[sc];
            // A fully zero pixel is transparent; 0x8000 is not zero and is drawn as black.
            if (p == 0) continue;
            const uint16_t q = dl[dc];
            if (g_sw.mask_check_bit && (q & 0x8000)) continue;
            uint16_t colour = raw ? (uint16_t)(p & 0x7FFF) : modulate(p, mr, mg, mb);
            if (blending) colour = blend(q, colour, mode);
            // Bit 15 is set on each pixel written, so a later draw that checks the mask bit will
            // leave it alone.
            dl[dc] = (uint16_t)(colour | 0x8000);
        }
    }
    g_sw.semi_trans_enabled = saved_enabled;
    g_sw.semi_trans_mode = saved_mode;
}

int sw_wide_width(void) { return g_wide_w; }

// Draws one tile of 16 x 16 native pixels on the current surface. The modulation, raw and blend
// settings made here stay in g_sw after the call.
void sw_wide_emit_tile(int top, int x, int y, int u, int v, int clut_x, int clut_y, int texpage,
                       uint32_t colour, int semi, int mode, int raw) {
    if (!g_wide_cur) return;
    // Keeps the top five bits of each colour byte, red lowest: 0x808080 gives 16 for all three.
    g_sw.mod_r = (uint8_t)((colour >> 3) & 0x1F);
    g_sw.mod_g = (uint8_t)((colour >> 11) & 0x1F);
    g_sw.mod_b = (uint8_t)((colour >> 19) & 0x1F);
    tex_state_changed();
    g_sw.raw_texture = raw != 0;
    g_sw.semi_trans_enabled = semi != 0;
    g_sw.semi_trans_mode = mode & 3;
    palette_use(clut_x, clut_y, texpage);
    const int s = g_sw.scale, width = g_wide_w * s;
    // The clip spans the full surface width and 240 native rows from top: top = 256 at scale 2
    // allows rows 512 to 991.
    const RasterTarget t =
        clipped_target(g_wide_cur, (uint32_t)width, 512 * s, (uint32_t)s, 0, s * top, width - 1, s * (top + 240) - 1);
    raster_textured_rect(t, s * (x + view_shift + g_wide_off - g_wide_cur_base), s * y, 16 * s,
                         16 * s, u, v, texpage);
}

}  // extern "C"
