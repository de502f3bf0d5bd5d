// Software back end: single-pixel VRAM access, CPU<->VRAM block transfers
// and the display read-out into 0xAARRGGBB words, at native or internal
// scale. All addressing wraps (VRAM 1024 x 512, the high-resolution buffer
// at its own size); no draw area, mask bits or blending apply here.
#include <string.h>

#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"

using namespace sw;

namespace {

// 5-bit channels widened to 8 bits as (c << 3) | (c >> 2); bit 15 ignored.
inline uint32_t to_argb(uint16_t p) {
    // Red sits in the low five bits and moves to bits 16 to 23 of the result: 0x001F gives
    // 0xFFFF0000. Copying the top bits into the low ones makes 31 reach 255, and 16 becomes 132.
    const uint32_t r = p & 31, g = (p >> 5) & 31, b = (p >> 10) & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
           ((b << 3) | (b >> 2));
}

// One entry per 15-bit colour, filled by the constructor during static initialisation. Until that
// has run the table reads as zero, so argb_of must not be called from another file's static
// initialiser.
struct ArgbTable {
    uint32_t v[32768];
    ArgbTable() {
        for (uint32_t i = 0; i < 32768; ++i) v[i] = to_argb((uint16_t)i);
    }
};

const ArgbTable s_argb;

inline uint32_t convert(uint16_t p) { return s_argb.v[p & 0x7FFF]; }

}  // namespace

uint32_t sw::argb_of(uint16_t p) { return convert(p); }

namespace {

// The stride is in bytes, hence the step through uint8_t. It is widened before the multiplication,
// and a negative stride walks the output upwards.
inline uint32_t* out_row(uint32_t* out, int stride_bytes, int i) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + (ptrdiff_t)i * stride_bytes);
}

// The s x s block of native pixel (x, y) in the high-resolution buffer.
inline void hr_block_write(int x, int y, uint16_t p) {
    // At scale 2, native (3, 5) fills columns 6 and 7 of rows 10 and 11. The remainders only wrap
    // upwards, so x and y must not be negative; the callers mask them first.
    const int s = g_sw.scale;
    for (int a = 0; a < s; ++a) {
        uint16_t* line = g_sw.hr + (size_t)((y * s + a) % g_sw.hr_h) * g_sw.hr_w;
        for (int b = 0; b < s; ++b) line[(x * s + b) % g_sw.hr_w] = p;
    }
}

bool whole_vram(int x, int y, int w, int h) { return x == 0 && y == 0 && w == 1024 && h == 512; }

// Tests the wrapped start, so x = 1030 with w = 10 fits as columns 6 to 15. Ending exactly on the
// edge still fits; one pixel more needs the wrapping loops.
bool fits(int x, int y, int w, int h) { return (x & 1023) + w <= 1024 && (y & 511) + h <= 512; }

}  // namespace

extern "C" {

void sw_vram_write(int x, int y, uint16_t pixel) {
    const int col = x & 1023, row = y & 511;
    g_sw.vram[(size_t)row * 1024 + col] = pixel;
    if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl(row);
    if (g_sw.hr) hr_block_write(col, row, pixel);
}

uint16_t sw_vram_read(int x, int y) { return g_sw.vram[(size_t)(y & 511) * 1024 + (x & 1023)]; }

// The source is tightly packed, w pixels per row. Three paths give the same VRAM contents: one
// copy for the whole of VRAM, one copy per row when nothing wraps, and a pixel loop for the rest.
void sw_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src) {
    if (!src || !g_sw.vram || w <= 0 || h <= 0) return;
    if (whole_vram(x, y, w, h)) {
        memcpy(g_sw.vram, src, 1024 * 512 * sizeof(uint16_t));
        gpu_vram_dirty_mark_all();
        if (g_sw.hr && g_sw.scale > 1) {
            // Nearest-neighbour upscale, one expanded row built once per VRAM row.
            const int s = g_sw.scale;
            for (int row = 0; row < 512; ++row) {
                // Row 0 of each block is widened from the VRAM just copied, then duplicated into
                // the s - 1 rows below it. This relies on hr_w being 1024 * s.
                uint16_t* first = g_sw.hr + (size_t)row * s * g_sw.hr_w;
                const uint16_t* line = g_sw.vram + (size_t)row * 1024;
                for (int c = 0; c < 1024; ++c)
                    for (int b = 0; b < s; ++b) first[c * s + b] = line[c];
                for (int a = 1; a < s; ++a)
                    memcpy(first + (size_t)a * g_sw.hr_w, first, (size_t)g_sw.hr_w * sizeof(uint16_t));
            }
        }
        return;
    }
    // Row copies touch only native VRAM, so this path is closed while a high-resolution buffer
    // exists; the loop below keeps both in step.
    if (!g_sw.hr && fits(x, y, w, h)) {
        const int col = x & 1023, row = y & 511;
        for (int i = 0; i < h; ++i)
            memcpy(g_sw.vram + (size_t)(row + i) * 1024 + col, src + (size_t)i * w,
                   (size_t)w * sizeof(uint16_t));
        gpu_vram_dirty_mark_rect(col, row, w, h);
        return;
    }
    // Rows and columns wrap separately. With w above 1024 later pixels overwrite earlier ones:
    // pixel 1024 of a row lands on the column of pixel 0.
    for (int i = 0; i < h; ++i) {
        const int row = (y + i) & 511;
        uint16_t* line = g_sw.vram + (size_t)row * 1024;
        for (int j = 0; j < w; ++j) {
            const int col = (x + j) & 1023;
            const uint16_t p = src[(size_t)i * w + j];
            line[col] = p;
            if (g_sw.hr) hr_block_write(col, row, p);
        }
        if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl(row);
    }
}

void sw_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) {
    if (!dst || !g_sw.vram || w <= 0 || h <= 0) return;
    if (whole_vram(x, y, w, h)) {
        memcpy(dst, g_sw.vram, 1024 * 512 * sizeof(uint16_t));
        return;
    }
    if (fits(x, y, w, h)) {
        const int col = x & 1023, row = y & 511;
        for (int i = 0; i < h; ++i)
            memcpy(dst + (size_t)i * w, g_sw.vram + (size_t)(row + i) * 1024 + col,
                   (size_t)w * sizeof(uint16_t));
        return;
    }
    for (int i = 0; i < h; ++i) {
        const uint16_t* line = g_sw.vram + (size_t)((y + i) & 511) * 1024;
        for (int j = 0; j < w; ++j) dst[(size_t)i * w + j] = line[(x + j) & 1023];
    }
}

int sw_render_display(uint32_t* out, int stride_bytes, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return 0;
    for (int i = 0; i < h; ++i) {
        const uint16_t* line = g_sw.vram + (size_t)((y + i) & 511) * 1024;
        uint32_t* o = out_row(out, stride_bytes, i);
        for (int j = 0; j < w; ++j) o[j] = convert(line[(x + j) & 1023]);
    }
    return w * h;
}

// Without a scaled buffer the output is native size, so a caller must take the size from the
// returned pixel count or the scale, not assume w * s by h * s.
int sw_render_display_hires(uint32_t* out, int stride_bytes, int x, int y, int w, int h) {
    const int s = g_sw.scale;
    if (!g_sw.hr || s <= 1) return sw_render_display(out, stride_bytes, x, y, w, h);
    if (h * s <= 0 || w * s <= 0) return 0;
    const int r0 = y * s, c0 = x * s;
    for (int r = 0; r < h * s; ++r) {
        // The second addition and remainder bring a negative coordinate back into range, since %
        // keeps the sign in C++: -1 becomes hr_h - 1.
        const int row = ((r0 + r) % g_sw.hr_h + g_sw.hr_h) % g_sw.hr_h;
        const uint16_t* line = g_sw.hr + (size_t)row * g_sw.hr_w;
        uint32_t* o = out_row(out, stride_bytes, r);
        for (int c = 0; c < w * s; ++c) o[c] = convert(line[((c0 + c) % g_sw.hr_w + g_sw.hr_w) % g_sw.hr_w]);
    }
    // Counts scaled pixels: 320 x 240 at scale 2 returns 307200.
    return (w * s) * (h * s);
}

}  // extern "C"
