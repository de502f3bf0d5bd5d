// The CPU-upload queue of the OpenGL back end: the rectangles where the
// CPU copy of VRAM is newer than the GL surfaces, merged as they come (at
// most 16, flushed when full), and their upload onto the scaled surface
// (colour and mask stencil) and the raw surface of native words.
#include <string.h>

#include "gpu/gl_present.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_coh_ring.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_state.h"

// Gathers VRAM rectangles with inclusive corners and later copies their words from the CPU copy to
// two textures and the scaled surface. gl_upload_transfer splits a transfer that wraps round VRAM
// and queues each piece; gl_upload_queue clips and merges them. Only coordinates are queued: stage
// reads the words at flush time, so overlapping entries are harmless. flush_cpu_upload stages each
// rectangle first, then draws them all with gl_blit_begin and gl_blit_quad, and needs raster_ok
// and a VRAM pointer; without them the queue stays pending.
void gl_upload_queue(int x0, int y0, int x1, int y1)
{
    GlRenderer& r = g_glr;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > 1023) x1 = 1023;
    if (y1 > 511) y1 = 511;
    if (x0 > x1 || y0 > y1) return;
    for (int i = 0; i < r.up_n; i++) {
        GlBox& q = r.up_rects[i];
        if (x0 >= q.x0 && x1 <= q.x1 && y0 >= q.y0 && y1 <= q.y1) return;
        if (x0 <= q.x0 && x1 >= q.x1 && y0 <= q.y0 && y1 >= q.y1) {
            q = GlBox{x0, y0, x1, y1, 1};
            return;
        }
        // Boxes with equal rows join when they overlap or touch: 0..63 and 64..127 become 0..127.
        // The + 1 and - 1 admit direct neighbours because the ends are inclusive. Equal rows are
        // required so that the union covers no word outside the two boxes.
        if (y0 == q.y0 && y1 == q.y1 && x0 <= q.x1 + 1 && x1 >= q.x0 - 1) {
            q.x0 = x0 < q.x0 ? x0 : q.x0;
            q.x1 = x1 > q.x1 ? x1 : q.x1;
            return;
        }
        if (x0 == q.x0 && x1 == q.x1 && y0 <= q.y1 + 1 && y1 >= q.y0 - 1) {
            q.y0 = y0 < q.y0 ? y0 : q.y0;
            q.y1 = y1 > q.y1 ? y1 : q.y1;
            return;
        }
    }
    if (r.up_n == kGlUploadRects) {
        if (r.raster_ok) {
            flush_cpu_upload();
        } else {
            // no surface to upload to yet: one bounding rectangle
            GlBox all{x0, y0, x1, y1, 1};
            for (int i = 0; i < r.up_n; i++) all.grow(r.up_rects[i].x0, r.up_rects[i].y0, r.up_rects[i].x1, r.up_rects[i].y1);
            r.up_rects[0] = all;
            r.up_n = 1;
            return;
        }
    }
    r.up_rects[r.up_n++] = GlBox{x0, y0, x1, y1, 1};
}

// Up to four pieces, since a transfer can wrap on both axes. With x = 1000 and w = 48 the first
// piece is columns 1000..1023 and the second 0..23, as x + w - 1025 = 23 is its inclusive end.
void gl_upload_transfer(int x, int y, int w, int h)
{
    if (w < 1 || h < 1) return;
    x &= 1023, y &= 511;
    // Capped at the size of VRAM, so that each axis wraps at most once.
    if (w > 1024) w = 1024;
    if (h > 512) h = 512;
    const int xe = x + w < 1024 ? x + w : 1024, ye = y + h < 512 ? y + h : 512;
    gl_upload_queue(x, y, xe - 1, ye - 1);
    if (x + w > 1024) gl_upload_queue(0, y, x + w - 1025, ye - 1);
    if (y + h > 512) {
        gl_upload_queue(x, 0, xe - 1, y + h - 513);
        if (x + w > 1024) gl_upload_queue(0, 0, x + w - 1025, y + h - 513);
    }
}

namespace {

// One rectangle's words into the staging texture (as RGBA8, alpha the
// mask bit) and the raw surface.
void stage(const GlBox& b)
{
    GlRenderer& r = g_glr;
    const int w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
    const bool acc = g_gld.accurate_blend != 0;
    for (int y = 0; y < h; y++) {
        const uint16_t* src = g_gld.vram + (size_t)(b.y0 + y) * 1024 + b.x0;
        uint32_t* dst = r.conv + (size_t)y * w;
        for (int x = 0; x < w; x++) {
            const uint32_t p = src[x];
            uint32_t c[3] = {p & 31, (p >> 5) & 31, (p >> 10) & 31};
            // Five bits to eight: 16 becomes 128 in accurate mode, which keeps the low three bits
            // clear, and 132 otherwise, where the rounding lets 31 reach 255.
            for (uint32_t& k : c) k = acc ? k << 3 : (k * 255 + 15) / 31;
            dst[x] = c[0] | c[1] << 8 | c[2] << 16 | ((p & 0x8000) ? 0xFF000000u : 0u);
        }
    }
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.BindTexture(GL_TEXTURE_2D, r.up_tex);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, b.x0, b.y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, r.conv);
    gl.BindTexture(GL_TEXTURE_2D, r.raw_tex);
    // The source is now VRAM itself, whose rows are 1024 words apart, while conv was packed w
    // texels to a row. The row length must return to 0 afterwards, or the next packed upload would
    // be read with the wrong stride.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 1024);
    const uint16_t* first = g_gld.vram + (size_t)b.y0 * 1024 + b.x0;
    if (r.pbo_upload) {
        if (!r.raw_pbo) gl.GenBuffers(1, &r.raw_pbo);
        gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, r.raw_pbo);
        // from the first word to the last: (h - 1) whole rows and w words
        gl.BufferData(GL_PIXEL_UNPACK_BUFFER, (GLsizeiptr)(((size_t)(h - 1) * 1024 + w) * 2), first,
                      GL_STREAM_DRAW);
        // With an unpack buffer bound the pointer is an offset into it, so nullptr means its first
        // byte. The buffer is unbound next because the conv upload passes a client pointer.
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, b.x0, b.y0, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
        gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    } else {
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, b.x0, b.y0, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, first);
    }
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

// Leaves program, source texture, vertex array and buffer bound for the draws that follow. The
// caller still sets the source offset, the pass and the scissor box, and unbinds everything when
// done.
void gl_blit_begin(unsigned src_tex, int maskset, int src_div)
{
    const GlRenderer& r = g_glr;
    const int s = r.hr_scale;
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.hr_fbo);
    gl.Viewport(0, 0, 1024 * s, 512 * s);
    gl.Enable(GL_SCISSOR_TEST);
    gl_blend_off();
    gl.UseProgram(r.p.blit);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, src_tex);
    gl.Uniform1i(r.p.uBlitSrc, 0);
    gl.Uniform1i(r.p.uBlitMaskset, maskset);
    gl.Uniform1i(r.p.uBlitSrcDiv, src_div);
    gl.BindVertexArray(r.blit_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, r.blit_vbo);
}

// Two triangles from (x0, y0) to the exclusive corner (x1, y1). They go into whichever array
// buffer is bound, so gl_blit_begin comes first; the caller issues the draw of six vertices.
void gl_blit_quad(int x0, int y0, int x1, int y1)
{
    const float a = (float)x0, b = (float)y0, c = (float)x1, d = (float)y1;
    const float quad[12] = {a, b, c, b, a, d, c, b, a, d, c, d};
    gl.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
}

void flush_cpu_upload(void)
{
    GlRenderer& r = g_glr;
    if (!r.up_n || !r.raster_ok || !g_gld.vram) return;
    // queued batches sample the raw surface as it was
    hiw_flush_queue();
    // The list is copied and emptied before any upload, so a rectangle queued meanwhile would wait
    // for the next flush instead of disturbing this loop.
    GlBox rects[kGlUploadRects];
    const int n = r.up_n;
    memcpy(rects, r.up_rects, sizeof(GlBox) * (size_t)n);
    r.up_n = 0;
    for (int i = 0; i < n; i++) {
        gl_coh_record(GL_COH_UPLOAD, rects[i].x0, rects[i].y0, rects[i].x1, rects[i].y1);
        stage(rects[i]);
        gl_present_note_dirty(rects[i].x0, rects[i].y0, rects[i].x1, rects[i].y1);
    }

    // onto the surface at scale with the blit program, mask-clear texels
    // then mask-set ones, so that stencil bit 0 follows the mask bits
    const int s = r.hr_scale;
    // All staging is over by now: stage unbinds the 2D texture when it ends, which would take the
    // source away from a blit already set up.
    gl_blit_begin(r.up_tex, 0, s);
    gl.Uniform2i(r.p.uBlitSrcOff, 0, 0);
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilMask(1);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (int i = 0; i < n; i++) {
        const GlBox& b = rects[i];
        gl.Scissor(b.x0 * s, b.y0 * s, (b.x1 - b.x0 + 1) * s, (b.y1 - b.y0 + 1) * s);
        gl_blit_quad(b.x0, b.y0, b.x1 + 1, b.y1 + 1);
        for (int pass = 1; pass <= 2; pass++) {
            gl.Uniform1i(r.p.uBlitPass, pass);
            // Pass 1 writes 0 and pass 2 writes 1 wherever a fragment survives; the stencil mask
            // of 1 leaves the other bits alone.
            gl.StencilFunc(GL_ALWAYS, pass == 2 ? 1 : 0, 1);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
    }
    gl_stencil_off();
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.UseProgram(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    for (int i = 0; i < n; i++)
        gl_hiw_refresh(rects[i].x0, rects[i].y0, rects[i].x1 - rects[i].x0 + 1, rects[i].y1 - rects[i].y0 + 1);
}
