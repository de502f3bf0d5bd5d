// Software back end: the VRAM fill and the VRAM-to-VRAM copy. Both work on
// VRAM and the high-resolution buffer directly, wrapping at the edges, with
// no draw area and no blending; the copy honours the mask bits.
#include <algorithm>

#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"

using namespace sw;

namespace {

// Row buffers of one copy: a VRAM row and the s x s blocks of its pixels.
uint16_t s_copy_row[1024];
uint16_t s_copy_block[4 * 4 * 1024];

}  // namespace

extern "C" {

void sw_fill_rect(int x, int y, int w, int h, uint16_t value) {
    const int x0 = x & 1023, y0 = y & 511;
    if (w > 0 && h > 0) {
        // Rows and columns repeat past one wrap; writing them again changes nothing.
        const int rows = std::min(h, 512), cols = std::min(w, 1024);
        for (int i = 0; i < rows; ++i) {
            uint16_t* line = g_sw.vram + (size_t)((y0 + i) & 511) * 1024;
            const int first = std::min(cols, 1024 - x0);
            std::fill(line + x0, line + x0 + first, value);
            std::fill(line, line + (cols - first), value);
        }
    }
    gpu_vram_dirty_mark_rect(x0, y0, w, h);
    const int s = g_sw.scale;
    if (g_sw.hr && w > 0 && h > 0) {
        const int rows = std::min(h * s, g_sw.hr_h), cols = std::min(w * s, g_sw.hr_w);
        const int r0 = y0 * s, c0 = x0 * s;
        for (int i = 0; i < rows; ++i) {
            uint16_t* line = g_sw.hr + (size_t)((r0 + i) % g_sw.hr_h) * g_sw.hr_w;
            const int first = std::min(cols, g_sw.hr_w - c0);
            std::fill(line + c0, line + c0 + first, value);
            std::fill(line, line + (cols - first), value);
        }
    }
}

void sw_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (w <= 0 || h <= 0) return;
    // One row is buffered: the command's width never exceeds VRAM's.
    if (w > 1024) w = 1024;
    const int s = g_sw.scale;
    const bool hr = g_sw.hr != nullptr;
    const bool check = g_sw.mask_check_bit != 0;
    const uint16_t set = g_sw.mask_set_bit ? 0x8000 : 0;
    for (int r = 0; r < h; ++r) {
        const int src_row = (sy + r) & 511, dst_row = (dy + r) & 511;
        const uint16_t* src = g_sw.vram + (size_t)src_row * 1024;
        uint16_t* dst = g_sw.vram + (size_t)dst_row * 1024;
        for (int c = 0; c < w; ++c) s_copy_row[c] = src[(sx + c) & 1023];
        if (hr) {
            for (int c = 0; c < w; ++c) {
                const int col = ((sx + c) & 1023) * s;
                for (int a = 0; a < s; ++a) {
                    const uint16_t* hl = g_sw.hr + (size_t)((src_row * s + a) % g_sw.hr_h) * g_sw.hr_w;
                    for (int b = 0; b < s; ++b)
                        s_copy_block[(c * s + a) * s + b] = hl[(col + b) % g_sw.hr_w];
                }
            }
        }
        for (int c = 0; c < w; ++c) {
            const int col = (dx + c) & 1023;
            if (check && (dst[col] & 0x8000)) continue;
            dst[col] = (uint16_t)(s_copy_row[c] | set);
            if (hr) {
                for (int a = 0; a < s; ++a) {
                    uint16_t* hl = g_sw.hr + (size_t)((dst_row * s + a) % g_sw.hr_h) * g_sw.hr_w;
                    for (int b = 0; b < s; ++b)
                        hl[(col * s + b) % g_sw.hr_w] = (uint16_t)(s_copy_block[(c * s + a) * s + b] | set);
                }
            }
        }
        if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl(dst_row);
    }
}

}  // extern "C"
