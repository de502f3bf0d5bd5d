// Mask-stencil rebuild and the 24-bit display policy (see gl_mask24.h).
#include "gpu/gl_mask24.h"

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"

// Tracks whether the CPU copy of VRAM leads, and repairs the GL copies when that ends.
// gl_depth24_policy sets depth24_skip_up on entering a 24-bit display; meanwhile
// gl_depth24_skips_upload picks out the uploads to skip and d24_band collects the displayed area.
// On return leave_depth24 zeroes that band and flushes the pending uploads. The mask stencil
// rebuild is separate work on the same surfaces.
bool gl_cpu_authoritative(void) { return g_glr.cpu_auth_dual || g_glr.depth24_skip_up; }

void gl_depth24_mark_scanout_band(void)
{
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    // Three bytes a pixel over 16-bit VRAM cells, rounded up: a width of 320 covers 480 cells.
    const int bw = (d.width * 3 + 1) / 2, bh = d.visible_height;
    const int x1 = d.x & 1023, y1 = d.y & 511;
    int x2 = x1 + (bw > 8 ? bw : 8) - 1, y2 = y1 + (bh > 1 ? bh : 1) - 1;
    if (x2 > 1023) x2 = 1023;
    if (y2 > 511) y2 = 511;
    if (x1 > x2 || y1 > y2) return;
    g_glr.d24_band.grow(x1, y1, x2, y2);
}

bool gl_depth24_skips_upload(int x, int y, int w, int h)
{
    if (!g_glr.depth24_skip_up || w < 1 || h < 1) return false;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const int b = (d.width * 3 + 1) / 2 > 8 ? (d.width * 3 + 1) / 2 : 8;
    const int hh = d.visible_height > 1 ? d.visible_height : 1;
    if (w <= 256 && h <= 256) return false;
    const int dx = d.x & 1023, dy = d.y & 511, ux = x & 1023, uy = y & 511;
    if (!(dx < ux + w && ux < dx + b) || !(dy < uy + h && uy < dy + hh)) return false;
    // For a 320x240 picture b is 480 and hh 240, so an upload counts when it is 232 to 256 lines
    // high and at least 360 cells wide, or covers at least 57600 cells.
    return (h >= hh - 8 && h <= hh + 16 && w >= (3 * b) / 4) || w * h >= (b * hh) / 2;
}

namespace {

void leave_depth24()
{
    GlRenderer& r = g_glr;
    // Cleared first, because gl_cpu_authoritative below reads it and would otherwise keep the band
    // from being marked for readback.
    r.depth24_skip_up = 0;
    if (r.raster_ok && r.d24_band.valid) {
        const GlBox b = r.d24_band;
        gl_flush_all(GL_SITE_VRAM);
        const int s = r.hr_scale;
        gl.BindFramebuffer(GL_FRAMEBUFFER, r.hr_fbo);
        gl.Viewport(0, 0, 1024 * s, 512 * s);
        gl_blend_off();
        gl.Disable(GL_STENCIL_TEST);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(b.x0 * s, b.y0 * s, (b.x1 - b.x0 + 1) * s, (b.y1 - b.y0 + 1) * s);
        gl.ClearColor(0, 0, 0, 0);
        gl.ClearStencil(0);
        // The stencil mask also limits clears.
        gl.StencilMask(0xFF);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.BindFramebuffer(GL_FRAMEBUFFER, r.raw_fbo);
        gl.Viewport(0, 0, 1024, 512);
        gl.Scissor(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
        const GLuint zero[4] = {0, 0, 0, 0};
        // An integer target needs this call; glClear is undefined on it.
        gl.ClearBufferuiv(GL_COLOR, 0, zero);
        gl.Disable(GL_SCISSOR_TEST);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        hiw_clear_rect(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1, 0.0f, 0.0f, 0.0f);
        r.pack_dirty.grow(b.x0, b.y0, b.x1, b.y1);
        if (!gl_cpu_authoritative()) {
            r.cpu_dirty.grow(b.x0, b.y0, b.x1, b.y1);
            r.gpu_dirty = 1;
        }
    }
    r.d24_band.valid = 0;
    // After the clear, so that pending uploads land on top of the zeroed band.
    if (r.raster_ok) flush_cpu_upload();
    gpu_depth24_upload_span_reset();
    gl_renderer_invalidate_present();
}

} // namespace

int gl_depth24_policy(void)
{
    GlRenderer& r = g_glr;
    if (!r.raster_ok) return r.depth24_skip_up;
    if (gpu_display_is_depth24()) {
        if (!r.depth24_skip_up) {
            // Runs before the flag is set, since the flag makes gl_cpu_authoritative true.
            gl_ensure_cpu();
            r.up_n = 0;
            r.d24_band.valid = 0;
        }
        r.depth24_skip_up = 1;
        return 1;
    }
    if (r.depth24_skip_up) leave_depth24();
    return 0;
}

void gl_rebuild_mask_stencils(void)
{
    GlRenderer& r = g_glr;
    if (!r.raster_ok) return;
    GlBox b = r.stencil_stale;
    // at scale 1 nothing tracks the stale pixels: the whole surface
    if (r.out_scale < 2) b = GlBox{0, 0, 1023, 511, 1};
    if (b.valid) gl_stencil_from_alpha(b);
    gl_wide_rebuild_stencils();
    gl_hiw_rebuild_stencils();
    r.stencil_stale.valid = 0;
    r.stencil_valid = 1;
}
