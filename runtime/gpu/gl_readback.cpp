// The scaled picture read back at internal scale: the read (no fallback)
// and the capture (falling back to the software rasteriser's picture).
#include <limits.h>
#include <string.h>

#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_mask24.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/sw_renderer.h"

namespace {

bool inside(int x, int y, int w, int h) { return w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 512; }

// Where the scaled picture of columns [x, x + w) is: the VRAM surface, or in
// the high-resolution window the tile holding them; false when none is.
bool source(int x, int w, unsigned* fbo, int* px)
{
    const GlRenderer& r = g_glr;
    if (!r.hiw) {
        *fbo = r.hr_fbo, *px = x * r.out_scale;
        return true;
    }
    const GlHiwTile* t = gl_hiw_for_read(x, w);
    if (!t) return false;
    *fbo = t->fbo, *px = (x - t->x0) * r.out_scale;
    return true;
}

// Rows of S w pixels at row_len pixels apart, alpha forced opaque.
bool read_surface(int x, int y, int w, int h, uint32_t* out, int row_len)
{
    const GlRenderer& r = g_glr;
    const int s = r.out_scale;
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload();
    unsigned fbo = 0;
    int px = 0;
    if (!source(x, w, &fbo, &px)) return false;
    read_bgra(fbo, px, y * s, w * s, h * s, out, row_len);
    for (int j = 0; j < h * s; j++)
        for (int i = 0; i < w * s; i++) out[(size_t)j * row_len + i] |= 0xFF000000u;
    return true;
}

} // namespace

int gl_renderer_read_display_hires(int x, int y, int w, int h, uint32_t* out, size_t capacity, int* out_w,
                                   int* out_h)
{
    const GlRenderer& r = g_glr;
    if (!r.raster_ok || !r.ctx || !out || !inside(x, y, w, h) || !r.hr_fbo) return 0;
    const int s = r.out_scale;
    if ((size_t)w * s * (size_t)h * s > capacity) return 0;
    if (!read_surface(x, y, w, h, out, w * s)) return 0;
    if (out_w) *out_w = w * s;
    if (out_h) *out_h = h * s;
    return w * s * h * s;
}

int gl_renderer_capture_display_hires(uint32_t* out, int stride, int x, int y, int w, int h)
{
    GlRenderer& r = g_glr;
    const int s = r.out_scale;
    if (!out || w < 1 || h < 1 || (int64_t)stride < (int64_t)4 * w * s) return 0;
    if (r.raster_ok) gl_depth24_policy();
    const bool gpu = r.raster_ok && r.ctx && r.hr_fbo && stride > 0 && stride % 4 == 0 && !r.depth24_skip_up &&
                     inside(x, y, w, h) && (int64_t)w * s * h * s <= INT_MAX;
    if (gpu && read_surface(x, y, w, h, out, stride / 4)) return w * s * h * s;
    gl_ensure_cpu();
    if (stride % 4 == 0) return sw_render_display_hires(out, stride, x, y, w, h);
    // rows that do not start on a pixel boundary: the picture goes through
    // aligned rows first
    const int ss = SW_BACKEND.scale() > 1 ? SW_BACKEND.scale() : 1;
    std::vector<uint32_t> tmp((size_t)w * ss * h * ss);
    const int n = sw_render_display_hires(tmp.data(), w * ss * 4, x, y, w, h);
    const int rows = n > 0 ? n / (w * ss) : 0;
    for (int r = 0; r < rows; r++)
        memcpy(reinterpret_cast<uint8_t*>(out) + (size_t)r * stride, tmp.data() + (size_t)r * w * ss, (size_t)w * ss * 4);
    return n;
}
