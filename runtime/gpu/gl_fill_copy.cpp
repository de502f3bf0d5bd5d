// Fills and VRAM-to-VRAM copies on the GL surface (see gl_fill_copy.h).
// Both wrap at the VRAM edges as the console does, split into segments
// that do not. A copy reads each row whole before writing it and goes row
// after row, so when the destination lies k rows below the source (modulo
// 512) a row reads what the copy wrote k rows earlier: it runs in bands of
// k rows, each band's source taken from the surface as the bands before
// it left it.
#include "gpu/gl_present.h"
#include "gpu/gl_fill_copy.h"

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_coh_ring.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_mask24.h"
#include "gpu/gl_state.h"

namespace {

using Seg = GlVramSeg;

void note_written(const Seg& s)
{
    GlRenderer& r = g_glr;
    r.pack_dirty.grow(s.x, s.y, s.x + s.w - 1, s.y + s.h - 1);
    gl_present_note_dirty(s.x, s.y, s.x + s.w - 1, s.y + s.h - 1);
    if (!gl_cpu_authoritative()) {
        r.cpu_dirty.grow(s.x, s.y, s.x + s.w - 1, s.y + s.h - 1);
        r.gpu_dirty = 1;
    }
}

// One band: rows oy0 .. oy0 + rows - 1 of the copy.
void copy_band(int sx, int sy, int dx, int dy, int w, int oy0, int rows)
{
    GlRenderer& r = g_glr;
    const int s = r.hr_scale;
    // the band's source, in copy coordinates, onto the back surface
    Seg src[4];
    const int ns = gl_vram_split(sx, sy + oy0, w, rows, src);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.hr_fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, r.bk_fbo);
    gl.Disable(GL_SCISSOR_TEST);
    for (int i = 0; i < ns; i++) {
        const Seg& g = src[i];
        gl.BlitFramebuffer(g.x * s, g.y * s, (g.x + g.w) * s, (g.y + g.h) * s, g.ox * s, g.oy * s,
                           (g.ox + g.w) * s, (g.oy + g.h) * s, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl_blit_begin(r.bk_tex, g_gld.mask_set, 1);
    Seg dst[4];
    const int nd = gl_vram_split(dx, dy + oy0, w, rows, dst);
    for (int i = 0; i < nd; i++) {
        const Seg& g = dst[i];
        gl.Scissor(g.x * s, g.y * s, g.w * s, g.h * s);
        gl.Uniform2i(r.p.uBlitSrcOff, (g.ox - g.x) * s, (g.oy - g.y) * s);
        gl_blit_quad(g.x, g.y, g.x + g.w, g.y + g.h);
        // mask-clear source pixels take the set-mask bit, mask-set ones
        // keep theirs: stencil bit 0 follows
        apply_mask_rule(g_gld.mask_set, g_gld.mask_check);
        gl.Uniform1i(r.p.uBlitPass, 1);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        apply_mask_rule(1, g_gld.mask_check);
        gl.Uniform1i(r.p.uBlitPass, 2);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        note_written(g);
    }
    gl_unbind_all();
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

int gl_vram_split(int x, int y, int w, int h, GlVramSeg* out)
{
    x &= 1023, y &= 511;
    const int w0 = w < 1024 - x ? w : 1024 - x, h0 = h < 512 - y ? h : 512 - y;
    int n = 0;
    out[n++] = GlVramSeg{x, y, w0, h0, 0, 0};
    if (w > w0) out[n++] = GlVramSeg{0, y, w - w0, h0, w0, 0};
    if (h > h0) out[n++] = GlVramSeg{x, 0, w0, h - h0, 0, h0};
    if (w > w0 && h > h0) out[n++] = GlVramSeg{0, 0, w - w0, h - h0, w0, h0};
    return n;
}

void gl_fill_rect(int x, int y, int w, int h, uint16_t colour)
{
    GlRenderer& r = g_glr;
    if (w < 1 || h < 1 || !r.raster_ok) return;
    gl_coh_record(GL_COH_FILL, x, y, x + w - 1, y + h - 1);
    gl_flush_all(GL_SITE_FILL);
    flush_cpu_upload();
    const int s = r.hr_scale;
    float c[3];
    for (int i = 0; i < 3; i++) {
        const int k = (colour >> (5 * i)) & 31;
        c[i] = g_gld.accurate_blend ? (float)(k * 8) / 255.0f : (float)k / 31.0f;
    }
    Seg seg[4];
    const int n = gl_vram_split(x, y, w < 1024 ? w : 1024, h < 512 ? h : 512, seg);
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.hr_fbo);
    gl.Viewport(0, 0, 1024 * s, 512 * s);
    gl.Enable(GL_SCISSOR_TEST);
    // a scissored clear passes no stencil test: the fill ignores the check
    // bit and clears every mask bit
    gl.ClearColor(c[0], c[1], c[2], 0.0f);
    gl.ClearStencil(0);
    gl.StencilMask(0xFF);
    for (int i = 0; i < n; i++) {
        gl.Scissor(seg[i].x * s, seg[i].y * s, seg[i].w * s, seg[i].h * s);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        note_written(seg[i]);
    }
    gl.ClearColor(0, 0, 0, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    for (int i = 0; i < n; i++) hiw_clear_rect(seg[i].x, seg[i].y, seg[i].w, seg[i].h, c[0], c[1], c[2]);
}

void gl_copy_rect(int sx, int sy, int dx, int dy, int w, int h)
{
    if (w < 1 || h < 1 || !g_glr.raster_ok) return;
    // boxes as the guest asked them (a copy may wrap past the edges)
    gl_coh_record(GL_COH_COPY_SRC, sx, sy, sx + w - 1, sy + h - 1);
    gl_coh_record(GL_COH_COPY, dx, dy, dx + w - 1, dy + h - 1);
    gl_flush_all(GL_SITE_COPY);
    flush_cpu_upload();
    if (w > 1024) w = 1024;
    if (h > 512) h = 512;
    const int k = (dy - sy) & 511;
    const int band = k == 0 || k >= h ? h : k;
    for (int oy = 0; oy < h; oy += band) {
        const int rows = h - oy < band ? h - oy : band;
        // the tiles first: columns no tile holds come from the 1x surface
        // as the band found it
        gl_hiw_copy_band(sx, sy, dx, dy, w, oy, rows);
        copy_band(sx, sy, dx, dy, w, oy, rows);
    }
}
