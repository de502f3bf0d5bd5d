// Drawing, logging, holding, overlays, screenshots and the swap shared by
// every OpenGL present (see gl_present_draw.h).
#include "gpu/gl_present_draw.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_blend.h"
#include "gpu/gl_coh_ring.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_present.h"
#include "gpu/gl_present_thread.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_state.h"
#include "gpu/present_neighbours.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"

namespace {

// Acts on whatever texture is bound to the active unit, so bind first. Neither filter uses
// mipmaps, as these textures have a single level, and clamping stops edge reads from wrapping to
// the far side.
void set_texture_filter(bool linear)
{
    const GLint f = linear ? GL_LINEAR : GL_NEAREST;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A uniform that the linked program lacks has location -1. These wrappers skip it, so callers need
// no test of their own.
void uniform1i(int loc, int v)
{
    if (loc >= 0) gl.Uniform1i(loc, v);
}
void uniform1f(int loc, float v)
{
    if (loc >= 0) gl.Uniform1f(loc, v);
}
void uniform2f(int loc, float a, float b)
{
    if (loc >= 0) gl.Uniform2f(loc, a, b);
}
void uniform4f(int loc, float a, float b, float c, float d)
{
    if (loc >= 0) gl.Uniform4f(loc, a, b, c, d);
}

// Scanlines on only at more than one output row per source row.
void set_scanline(float lines, float src_rows, float out_rows)
{
    const GlPrograms& p = g_glr.p;
    if (p.present_uScanline < 0) return;
    // Off is written explicitly because uniforms keep their value in the program, and an earlier
    // draw may have left scanlines on.
    if (!g_glp.scanline_on || lines <= 0 || src_rows <= 0 || out_rows <= 0) {
        gl.Uniform1i(p.present_uScanline, 0);
        return;
    }
    gl.Uniform1i(p.present_uScanline, 1);
    uniform1f(p.present_uScanStrength, g_glp.scanline_strength);
    uniform1f(p.present_uScanLines, lines);
    // Output rows per source row: 240 rows shown on 1080 give 4.5.
    uniform1f(p.present_uScanScale, out_rows / src_rows);
}

// Modes of 0 and below turn sharpening off and leave the size uniforms as they were. The scale is
// output pixels per texel: 320 shown across 1440 gives 4.5.
void set_sharp(int mode, float tex_w, float tex_h, float out_w, float out_h)
{
    const GlPrograms& p = g_glr.p;
    if (p.present_uSharp < 0) return;
    if (tex_w <= 0 || tex_h <= 0 || mode <= 0) {
        gl.Uniform1i(p.present_uSharp, 0);
        return;
    }
    gl.Uniform1i(p.present_uSharp, mode);
    uniform2f(p.present_uTexSize, tex_w, tex_h);
    uniform2f(p.present_uSharpScale, out_w / tex_w, out_h / tex_h);
}

// Three vertices make one triangle, and the viewport set by the caller limits where it lands. The
// program and texture are unbound afterwards, so every uniform must be set before this call.
void draw_fullscreen()
{
    gl.BindVertexArray(g_glr.present_vao);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Chroma and expansion are reset for each draw, so a caller that wants them sets them after this.
// Sharpening, scanlines and the texture rectangle are left to the caller, as they would otherwise
// carry over from the last draw.
void begin_program(float gamma)
{
    const GlPrograms& p = g_glr.p;
    gl.UseProgram(p.present);
    uniform1i(p.present_uTex, 0);
    uniform1f(p.present_uGamma, gamma);
    uniform1i(p.present_uChroma, 0);
    uniform1i(p.present_uExpand, 0);
}

void window_size(int* w, int* h)
{
    *w = *h = 0;
    psx_sdl_get_window_size_in_pixels(g_glr.win, w, h);
}

} // namespace

// Decides between the requested filter and shrink mode 3, by how many surface texels fall on one
// window pixel.
GlQuadSampling gl_present_quad_sampling(const GlQuad& q)
{
    // A surface at scale 1 keeps the requested filter, and so do empty rectangles, which would
    // otherwise divide by zero.
    if (q.scale < 2 || q.vp.w < 1 || q.vp.h < 1 || q.src_w < 1 || q.src_h < 1) return {0, q.linear};
    const float mx = q.src_w * (float)q.scale / (float)q.vp.w;
    const float my = q.src_h * (float)q.scale / (float)q.vp.h;
    // One axis is enough. A 320-wide source at scale 8 has 2560 texels over 1440 pixels, about
    // 1.78, so mode 3 is used; at scale 4 the ratio is 0.89 and the requested filter stays.
    if (mx > 1.25f || my > 1.25f) return {3, true};
    return {0, q.linear};
}

// Draws a surface region into the window, and does nothing without a program or texture. It does
// not touch scissor, stencil, depth or blending, so gl_present_begin_window must have run before
// it.
void gl_present_target_quad(const GlQuad& q)
{
    const GlPrograms& p = g_glr.p;
    if (!p.present || !q.tex) return;
    const GlQuadSampling s = gl_present_quad_sampling(q);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(q.vp.x, q.vp.y, q.vp.w, q.vp.h);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, q.tex);
    set_texture_filter(s.linear);
    begin_program(q.use_gamma ? g_glp.gamma : 1.0f);
    if (s.sharp == 3) {
        uniform1i(p.present_uSharp, 3);
        // Mode 3 works in real texels, so the VRAM-pixel sizes are multiplied up: 1024 at scale 4
        // is 4096. The scale below is then less than 1 on an axis that shrinks, such as 1440 /
        // 2560 = 0.5625.
        uniform2f(p.present_uTexSize, (float)q.scale * q.tex_w, (float)q.scale * q.tex_h);
        uniform2f(p.present_uSharpScale, (float)q.vp.w / (q.src_w * (float)q.scale),
                  (float)q.vp.h / (q.src_h * (float)q.scale));
    } else {
        uniform1i(p.present_uSharp, 0);
    }
    // The line count covers the whole texture height while the ratio uses only the rows shown: 240
    // rows of a 512-row surface on 1080 pixels pass 512 and 4.5.
    if (q.vram_oriented && q.scanlines)
        set_scanline(q.tex_h, q.src_h, (float)q.vp.h);
    else
        set_scanline(0, 0, 0);
    // the VRAM surface shows its 5-bit colours widened as the console does
    if (q.tex == g_glr.hr_tex) uniform1i(p.present_uExpand, g_gld.accurate_blend ? 2 : 1);
    // Half a texel in from the edges keeps filtered reads off the
    // neighbours; nearest reads take the exact edges, or every picture
    // would shrink by one source pixel.
    const float R = !s.linear ? 0.0f : q.scale < 2 ? 0.5f : 0.5f / (float)q.scale;
    // At scale 4 with linear reads the inset is 0.125 VRAM pixels, so a source 320 wide at x 320
    // is read from 320.125 to 639.875, each divided by 1024.
    const float u0 = (q.src_x + R) / q.tex_w, u1 = (q.src_x + q.src_w - R) / q.tex_w;
    const float va = (q.src_y + R) / q.tex_h, vb = (q.src_y + q.src_h - R) / q.tex_h;
    // The two orders of va and vb flip the picture vertically, so top-first surfaces and
    // bottom-first window copies both come out upright.
    if (q.vram_oriented)
        uniform4f(p.present_uUvRect, u0, va, u1, vb);
    else
        uniform4f(p.present_uUvRect, u0, vb, u1, va);
    draw_fullscreen();
}

// Puts the state that batches may have left behind into a known form. Each present calls it before
// its first quad.
void gl_present_begin_window(int win_w, int win_h, bool clear)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The scissor box and the colour mask also limit glClear, so both are reset before the clear
    // below, or part of the old picture could remain.
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl_blend_off();
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Viewport(0, 0, win_w, win_h);
    if (clear) {
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
}

// Stretched over the whole window whatever its own shape. Gamma is fixed at 1, so the gamma
// setting changes the picture and not its frame.
void gl_present_bezel(int win_w, int win_h)
{
    const GlPrograms& p = g_glr.p;
    if (!p.present || !g_glp.bezel_tex || win_w < 1 || win_h < 1) return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl_blend_off();
    gl.Viewport(0, 0, win_w, win_h);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, g_glp.bezel_tex);
    begin_program(1.0f);
    uniform1i(p.present_uSharp, 0);
    set_scanline(0, 0, 0);
    uniform4f(p.present_uUvRect, 0.0f, 0.0f, 1.0f, 1.0f);
    draw_fullscreen();
}

// Draws the image last uploaded to present_tex, so gl_present_upload_bgra must come first with the
// same w and h.
void gl_present_host_quad(const GlHostQuad& q)
{
    const GlPrograms& p = g_glr.p;
    if (!p.present) return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(q.vp.x, q.vp.y, q.vp.w, q.vp.h);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, g_glr.present_tex);
    set_texture_filter(q.linear);
    begin_program(g_glp.gamma);
    set_sharp(q.sharp, (float)q.w, (float)q.h, (float)q.vp.w, (float)q.vp.h);
    set_scanline((float)q.h, (float)q.h, (float)q.vp.h);
    // Half a texel of inset applies to linear reads only: 0.5 / 320 for a 320-wide image. With a
    // cropped u_right it keeps the filter from mixing in the first hidden column.
    const float iw = q.linear ? 0.5f / (float)q.w : 0.0f, ih = q.linear ? 0.5f / (float)q.h : 0.0f;
    uniform4f(p.present_uUvRect, iw, ih, q.u_right - iw, 1.0f - ih);
    if (q.chroma) {
        // Has to follow begin_program, which clears the flag. The size is set again because
        // set_sharp does not write it while sharpening is off.
        uniform1i(p.present_uChroma, 1);
        uniform2f(p.present_uTexSize, (float)q.w, (float)q.h);
    }
    draw_fullscreen();
}

// Called after the picture is drawn and before post effects and overlays, so a probed window pixel
// shows the plain picture.
void gl_present_log(int kind, int sx, int sy, int sw, int sh, const GlRect& dst)
{
    int win_w, win_h;
    window_size(&win_w, &win_h);
    const GpuPresentNeighbours* nb = gpu_present_neighbours();
    nb->telemetry_compose(2, g_glr.out_scale, sw, sh, win_w, win_h, dst.w, dst.h);
    // The switch is read once, at the first present, and the answer is kept.
    if (g_glp.probe < 0) g_glp.probe = psx_switch(PSX_SW_GL_PRESENT_PROBE) ? 1 : 0;
    GlPresentRecord& r = g_glp.ring[g_glp.seq % kGlPresentLog];
    // Clears the reused slot, so that with the probe off the colours, the error and vram_valid
    // read 0 instead of values from 4096 presents ago.
    r = GlPresentRecord{};
    r.frame = nb->frame_count();
    r.ms = (uint32_t)psx_sdl_get_ticks();
    r.kind = (uint8_t)kind;
    r.src_x = (int16_t)sx;
    r.src_y = (int16_t)sy;
    r.src_w = (int16_t)sw;
    r.src_h = (int16_t)sh;
    r.dst_x = (int16_t)dst.x;
    r.dst_y = (int16_t)dst.y;
    r.dst_w = (int16_t)dst.w;
    r.dst_h = (int16_t)dst.h;
    // Reading pixels back makes the CPU wait for the GPU, so it happens only when the probe was
    // asked for.
    if (g_glp.probe) {
        r.gl_error = (int16_t)gl.GetError();
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        // Samples the centre of the drawn rectangle; an empty one has no centre and is skipped.
        if (dst.w >= 1 && dst.h >= 1) {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            gl.ReadPixels(dst.x + dst.w / 2, dst.y + dst.h / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, r.win_rgb);
        }
        // Only a VRAM present has source coordinates that can be looked up directly on the VRAM
        // surface.
        if (kind == 0 && sw >= 1 && sh >= 1 && g_glr.hr_fbo) {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.hr_fbo);
            // VRAM position times the surface scale: the centre of a 320-wide picture at x 0 is
            // column 640 at scale 4.
            gl.ReadPixels(g_glr.hr_scale * (sx + sw / 2), g_glr.hr_scale * (sy + sh / 2), 1, 1, GL_RGB,
                          GL_UNSIGNED_BYTE, r.vram_rgb);
            r.vram_valid = 1;
        }
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    ++g_glp.seq;
    // The box is inclusive, hence the -1: x 0 with width 320 ends at 319.
    gl_coh_record(GL_COH_PRESENT, sx, sy, sx + sw - 1, sy + sh - 1);
}

namespace {

// The held frame's texture and framebuffer at w x h.
void hold_ensure_tex(int w, int h)
{
    // Storage is reallocated only when the size changes. In that case hold_fbo is left bound for
    // both reading and drawing, so callers bind their own framebuffers afterwards.
    GlPresent& s = g_glp;
    if (!s.hold_tex) gl.GenTextures(1, &s.hold_tex);
    if (!s.hold_fbo) gl.GenFramebuffers(1, &s.hold_fbo);
    if (w == s.hold_tw && h == s.hold_th) return;
    gl.BindTexture(GL_TEXTURE_2D, s.hold_tex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    set_texture_filter(false);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, s.hold_fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.hold_tex, 0);
    s.hold_tw = w;
    s.hold_th = h;
}

} // namespace

void gl_hold_capture_window(void)
{
    int w, h;
    window_size(&w, &h);
    // A window without area, for instance a minimised one, leaves the earlier held frame as it is.
    if (!g_glr.ctx || w < 1 || h < 1) return;
    GlPresent& s = g_glp;
    hold_ensure_tex(w, h);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.hold_fbo);
    // A one-to-one copy of the back buffer, bars included. A scissor box would clip it, so this
    // relies on gl_present_begin_window having turned the test off.
    gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    s.hold_kind = 1;
}

// Keeps a region of a surface instead of the window, for presents that do not draw the window
// themselves. The rectangle is in VRAM pixels and is scaled here.
void gl_hold_capture_native(unsigned fbo, int x, int y, int w, int h, int force_4_3, int linear)
{
    if (!g_glr.ctx || !fbo || w <= 0 || h <= 0) return;
    GlPresent& s = g_glp;
    const int a = g_glr.out_scale > 1 ? g_glr.out_scale : 1;
    // no more pixels than the window can show
    int cw = w * a, ch = h * a;
    // At scale 4 a 320 x 240 picture is 1280 x 960 texels before this call, which may change cw
    // and ch.
    hiw_capture_size(w * a, h * a, force_4_3, &cw, &ch);
    const bool same = cw == w * a && ch == h * a;
    hold_ensure_tex(cw, ch);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.hold_fbo);
    // Blits obey the scissor test, and the flushed batches may have left it on.
    gl.Disable(GL_SCISSOR_TEST);
    // Equal sizes are copied exactly; the linear filter is used only when the blit really resizes
    // and the caller wants smoothing.
    gl.BlitFramebuffer(x * a, y * a, (x + w) * a, (y + h) * a, 0, 0, cw, ch, GL_COLOR_BUFFER_BIT,
                       !same && linear ? GL_LINEAR : GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    s.hold_kind = 2;
    // Kept with the copy because its aspect and filter are applied when it is shown, not now.
    s.hold_force_4_3 = force_4_3 ? 1 : 0;
    s.hold_linear = linear ? 1 : 0;
}

// Leaves tex bound on unit 0, which gl_draw_osd_image needs for the filter call that follows.
// have_w and have_h must describe this very texture, as they decide between allocating storage and
// overwriting it.
void gl_present_upload_bgra(unsigned tex, int* have_w, int* have_h, const uint32_t* pixels, int w, int h)
{
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, tex);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (w != *have_w || h != *have_h) {
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        *have_w = w;
        *have_h = h;
    } else {
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
}

// x and y are the image's top left corner, counted from the top of the window. One texture serves
// all overlay images, so each draw uploads its pixels again, even if unchanged.
void gl_draw_osd_image(const uint32_t* pixels, int img_w, int img_h, int dst_w, int dst_h, int x, int y, int win_w,
                       int win_h)
{
    const GlPrograms& p = g_glr.p;
    if (!pixels || img_w < 1 || img_h < 1 || dst_w < 1 || dst_h < 1 || !p.present || win_w < 1 || win_h < 1)
        return;
    GlPresent& s = g_glp;
    if (!s.osd_tex) gl.GenTextures(1, &s.osd_tex);
    gl_present_upload_bgra(s.osd_tex, &s.osd_w, &s.osd_h, pixels, img_w, img_h);
    set_texture_filter(false);
    // clipped at the window's right and bottom edges, not squeezed
    float u1 = 1.0f, v1 = 1.0f;
    // The texture edge is worked out before dst_w changes, so the image keeps its scale: 100
    // pixels at x 600 in a 640-wide window leave 40, with u1 at 0.4.
    if (x + dst_w > win_w) {
        u1 = (float)(win_w - x) / (float)dst_w;
        dst_w = win_w - x;
    }
    if (y + dst_h > win_h) {
        v1 = (float)(win_h - y) / (float)dst_h;
        dst_h = win_h - y;
    }
    // Nothing is left when the image starts at or beyond an edge. The early return still unbinds
    // the texture that the upload bound.
    if (dst_w < 1 || dst_h < 1) {
        gl.BindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl_blend_off();
    // GL counts rows from the bottom, and dst_h is already clipped here: y 16 with height 32 in a
    // 720-row window becomes 672.
    gl.Viewport(x, win_h - y - dst_h, dst_w, dst_h);
    begin_program(1.0f);
    uniform1i(p.present_uSharp, 0);
    set_scanline(0, 0, 0);
    uniform4f(p.present_uUvRect, 0.0f, 0.0f, u1, v1);
    draw_fullscreen();
}

namespace {

// Draw order is stacking order: message, volume bar, rewind panel, menu, then the HUD and the
// overlay on top.
void draw_overlays(int W, int H)
{
    const GpuPresentNeighbours* nb = gpu_present_neighbours();
    const GlOverlayCopies& rec = g_gl_overlay_copies;
    int k, margin;
    gl_present_overlay_scale(H, &k, &margin);
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    // a present replayed on the render thread brings copies of its images
    auto image = [&](int t, int (*provider)(const uint32_t**, int*, int*)) {
        if (!rec.on) return provider(&px, &w, &h) && px;
        px = rec.px[t], w = rec.w[t], h = rec.h[t];
        return px != nullptr;
    };
    if (image(0, nb->osd_image)) gl_draw_osd_image(px, w, h, k * w, k * h, margin, margin, W, H);
    if (image(1, nb->osd_volume_image)) {
        // Right-aligned and centred vertically. If the window is too small, the bar moves back to
        // the margin and is clipped on the far side.
        int x = W - margin - k * w;
        if (x < margin) x = margin;
        int y = (H - k * h) / 2;
        if (k * h > H) y = margin;
        gl_draw_osd_image(px, w, h, k * w, k * h, x, y, W, H);
    }
    if (image(2, nb->rewind_image) && h > 0) {
        // The panel grows with the window, taking 480 rows as its base: 96 rows at H 1080 become
        // 216. When scaling would give fewer than 8 rows, it keeps its own height.
        const int height = (int64_t)H * h < 3840 ? h : (int)((int64_t)H * h / 480);
        const float slide = rec.on ? rec.slide : nb->rewind_slide();
        // The panel slides up from the bottom edge: at slide 0 it starts at H and is not drawn, at
        // 0.5 a 216-row panel shows its top 108 rows, and at 1 it is fully in view.
        const int y = H - (int)lroundf((float)height * slide);
        if (y < H) gl_draw_osd_image(px, w, h, W, height, 0, y, W, H);
    }
    if (image(3, nb->menu_image)) gl_draw_osd_image(px, w, h, W, H, 0, 0, W, H);
    nb->hud_draw(W, H);
    nb->overlay_draw(W, H);
    // a recorded present told the OSD when it was recorded
    if (!rec.on) nb->osd_present_done();
}

// The window as RGB rows top first.
bool read_window(int W, int H, std::vector<uint8_t>* rgb)
{
    const size_t row = (size_t)W * 3;
    try {
        // Running out of memory here is returned as a failed read, so the caller can still close
        // the request.
        rgb->resize(row * (size_t)H);
    } catch (...) {
        return false;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Rows are packed without padding. At the default alignment of 4, a 641-wide row of 1923 bytes
    // would take 1924 and the read would overrun the buffer.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb->data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint8_t> tmp(row);
    // GL returns the bottom row first, so rows are swapped from the outside inwards. With an odd
    // height the middle row stays in place.
    for (int y = 0; y < H / 2; ++y) {
        uint8_t* a = rgb->data() + (size_t)y * row;
        uint8_t* b = rgb->data() + (size_t)(H - 1 - y) * row;
        memcpy(tmp.data(), a, row);
        memcpy(a, b, row);
        memcpy(b, tmp.data(), row);
    }
    return true;
}

// A burst in progress: the frames held so far and where they go.
struct Burst {
    bool active = false;
    char path[512];
    int w = 0, h = 0;
    // Raw RGB kept in memory until the burst ends, so no PNG is written between its frames. A 1920
    // x 1080 frame takes 6220800 bytes.
    std::vector<std::vector<uint8_t>> frames;
};
Burst s_burst;

// Writes every held frame even after one has failed, then reports one result for the whole
// request. A burst without frames is reported as failed.
void finish_burst()
{
    const GpuPresentNeighbours* nb = gpu_present_neighbours();
    int ok = s_burst.frames.empty() ? 0 : 1;
    for (size_t i = 0; i < s_burst.frames.size(); ++i) {
        // Room for the longest path of 511 characters plus a suffix such as _00_r_f0.png.
        char name[600];
        // frame generation is not built: every frame is a real one
        snprintf(name, sizeof name, "%s_%02d_%c_f%llu.png", s_burst.path, (int)i, 'r', 0ull);
        if (!nb->shot_write_png(name, s_burst.w, s_burst.h, s_burst.frames[i].data())) ok = 0;
    }
    // The state is cleared before the report, so the next request starts a new burst.
    s_burst = Burst{};
    nb->shot_done(ok);
}

// Runs once per swap, after the overlays are drawn and before the window is swapped, so shots
// include the overlays. A burst adds one frame per call.
void serve_screenshot(int W, int H)
{
    const GpuPresentNeighbours* nb = gpu_present_neighbours();
    GlPresent& s = g_glp;
    if (s.burst < 0) s.burst = gl_present_burst_frames(psx_switch(PSX_SW_PRESENT_SHOT_BURST));
    if (s.shot_generated < 0) {
        const char* t = psx_switch_text(PSX_SW_PRESENT_SHOT_GENERATED);
        s.shot_generated = t && t[0] != '0' ? 1 : 0;
    }
    if (s.burst > 0) {
        if (!s_burst.active) {
            if (!nb->shot_take(s_burst.path, sizeof s_burst.path)) return;
            s_burst.active = true;
            s_burst.w = W;
            s_burst.h = H;
        }
        // One width and height describe all frames of a burst, so a resize ends it with what it
        // has, and the frame at the new size is not taken.
        if (W != s_burst.w || H != s_burst.h) {
            finish_burst();
            return;
        }
        std::vector<uint8_t> rgb;
        if (!read_window(W, H, &rgb)) {
            // Later requests then take the single-shot path below.
            s.burst = 0; // no memory for the frames: bursts are off
            finish_burst();
            return;
        }
        s_burst.frames.push_back(std::move(rgb));
        if ((int)s_burst.frames.size() >= s.burst) finish_burst();
        return;
    }
    // With generated-only shots on, a request waits for a generated
    // frame; frame generation is never on here, so the real frame serves
    // it rather than leaving it pending for ever.
    char path[512];
    if (!nb->shot_take(path, sizeof path)) return;
    std::vector<uint8_t> rgb;
    // Either failure gives 0, and shot_done is called in both cases so that the request does not
    // stay open.
    const int ok = read_window(W, H, &rgb) && nb->shot_write_png(path, W, H, rgb.data()) ? 1 : 0;
    nb->shot_done(ok);
}

void window_swap()
{
    if (gl_pt_on()) gl_pt_swap();
    else psx_sdl_gl_swap_window(g_glr.win);
    // SDL2's swap reports nothing
    gpu_present_neighbours()->telemetry_present(-1);
    GlPresent& s = g_glp;
    if (s.swap_timing < 0) {
        const char* t = psx_switch_text(PSX_SW_PRESENT_TIMING);
        // Only the exact text "1" turns timing on; any other text, or none, turns it off for good.
        s.swap_timing = t && strcmp(t, "1") == 0 ? 1 : 0;
    }
    if (s.swap_timing == 1) {
        const uint64_t now = psx_sdl_get_ticks();
        // 0 means there was no earlier swap, so the first one only sets the starting time.
        if (s.last_swap_ms) {
            const uint64_t gap = now - s.last_swap_ms;
            // One bucket per whole millisecond, the last collecting everything longer: 16 ms goes
            // to bucket 16, 100 ms to bucket 63.
            ++s.gap_ms[gap < 63 ? gap : 63];
        }
        s.last_swap_ms = now;
    }
}

} // namespace

// Last step of a present. A window without area gets no overlays or screenshots but is still
// swapped.
void gl_swap_with_osd(void)
{
    int W, H;
    window_size(&W, &H);
    if (g_glr.p.present && g_glr.ctx && W >= 1 && H >= 1) {
        draw_overlays(W, H);
        serve_screenshot(W, H);
    }
    // When this takes the window, no swap happens here and swaps_total does not move.
    if (fg_capture_window()) return;
    ++g_glp.swaps_total;
    window_swap();
}

void gl_present_window_size(int* w, int* h) { window_size(w, h); }

// Swaps what the window already holds, without overlays or a screenshot, and counts it like any
// other swap.
void gl_present_swap_window(void)
{
    ++g_glp.swaps_total;
    window_swap();
}
