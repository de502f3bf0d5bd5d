// Packing and read-back of the OpenGL back end (see gl_coherence.h).
#include "gpu/gl_coherence.h"

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_coh_ring.h"
#include "gpu/gl_mask24.h"
#include "gpu/gpu_core.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gr_neighbours.h"

// Moves GL-drawn pixels towards their readers in two hops: packing turns the scaled surface into
// native words in the raw surface, and read-back copies those words to CPU VRAM. pack_dirty marks
// what the first hop still owes, gpu_dirty and cpu_dirty what the second does. Queued batches have
// to be flushed before either hop, since they may still draw inside the boxes. A savestate load
// goes the other way, uploading the CPU copy and then dropping the marks.
void gl_pack_flush(void)
{
    GlRenderer& r = g_glr;
    if (!r.pack_dirty.valid) return;
    const GlBox b = r.pack_dirty;
    r.pack_dirty.valid = 0;
    if (!r.raster_ok) return;
    gl_coh_record(GL_COH_PACK, b.x0, b.y0, b.x1, b.y1);
    // the top-left sample of each pixel's block, as the console's 1x
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.raw_fbo);
    gl.Viewport(0, 0, 1024, 512);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
    gl_blend_off();
    gl_stencil_off();
    gl.UseProgram(r.p.pack);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, r.hr_tex);
    gl.Uniform1i(r.p.uPackHr, 0);
    gl.Uniform1i(r.p.uPackScale, r.hr_scale);
    gl.BindVertexArray(r.empty_vao);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindVertexArray(0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.UseProgram(0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

namespace {

bool overlaps(const GlBox& b, int x0, int y0, int x1, int y1)
{
    // Both boxes include their last pixel, so sharing a single column or row counts as an overlap.
    return x0 <= b.x1 && x1 >= b.x0 && y0 <= b.y1 && y1 >= b.y0;
}

} // namespace

void gl_flush_pack_if_sampling(int page_x, int page_y, int depth, int clut_x, int clut_y)
{
    const GlBox& b = g_glr.pack_dirty;
    if (!b.valid) return;
    bool hit = false;
    if (page_x >= 0) {
        // Width in VRAM words of a page 256 texels across: four, two or one texel per word. A
        // depth 2 page at column 960 ends at 1215, so its wrapped part covers columns 0 to 191.
        const int w = depth == 0 ? 64 : depth == 1 ? 128 : 256;
        // a page past column 1023 wraps to column 0
        hit = overlaps(b, page_x, page_y, page_x + w - 1, page_y + 255) ||
              (page_x + w > 1024 && overlaps(b, 0, page_y, page_x + w - 1025, page_y + 255));
    }
    if (!hit && depth < 2) {
        const int n = depth == 0 ? 16 : 256;
        hit = overlaps(b, clut_x, clut_y, clut_x + n - 1, clut_y) ||
              (clut_x + n > 1024 && overlaps(b, 0, clut_y, clut_x + n - 1025, clut_y));
    }
    if (!hit) return;
    gl_flush_all(GL_SITE_PACK);
    // The flush can change the box that b refers to, so the record is tested again.
    if (g_glr.raster_ok && g_glr.pack_dirty.valid) gl_pack_flush();
}

void gl_ensure_cpu(void)
{
    GlRenderer& r = g_glr;
    if (!r.raster_ok || !r.gpu_dirty) return;
    if (gl_cpu_authoritative()) {
        r.gpu_dirty = 0;
        r.cpu_dirty.valid = 0;
        return;
    }
    // Batches, then pending uploads, then the pack: the raw surface read below must hold all
    // three. The box is copied after them because they may change it.
    gl_flush_all(GL_SITE_VRAM);
    flush_cpu_upload();
    gl_pack_flush();
    GlBox b = r.cpu_dirty;
    // gpu_dirty without a box gives no bounds, so the whole of VRAM is read.
    if (!b.valid) b = GlBox{0, 0, 1023, 511, 1};
    gl_coh_record(GL_COH_ENSURE, b.x0, b.y0, b.x1, b.y1);
    if (g_gld.vram) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.raw_fbo);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
        // A row length of 1024 makes a narrow box land at VRAM's own stride.
        gl.PixelStorei(GL_PACK_ROW_LENGTH, 1024);
        gl.ReadPixels(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT,
                      g_gld.vram + (size_t)b.y0 * 1024 + b.x0);
        gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    r.gpu_dirty = 0;
    r.cpu_dirty.valid = 0;
}

int gl_renderer_restage_vram_after_savestate(void)
{
    GlRenderer& r = g_glr;
    if (!r.raster_ok || !g_gld.vram) return 0;
    // what was pending belongs to the state before the load
    gl_flush_all(GL_SITE_VRAM);
    r.up_n = 0;
    r.depth24_skip_up = 0;
    r.d24_band.valid = 0;
    gl_upload_queue(0, 0, 1023, 511);
    flush_cpu_upload();
    if (gpu_display_is_depth24()) {
        r.depth24_skip_up = 1;
        gl_depth24_mark_scanout_band();
    }
    // both surfaces now hold the CPU copy
    r.pack_dirty.valid = 0;
    r.gpu_dirty = 0;
    r.cpu_dirty.valid = 0;
    // the texture session tracks again what the restored VRAM still holds
    g_gr_textures->restage();
    return r.cpu_auth_dual ? 1 : 0;
}
