// Blend snapshots and mask-stencil state of the GL back end (see gl_blend.h).
#include "gpu/gl_blend.h"

#include "gpu/gl_api.h"
#include "gpu/gl_state.h"

// Prepares what blended and mask-checked draws read: a back copy of the surface and stencil bit 0.
// Both copies keep pixels at the same position, so the back copy is addressed with the
// destination's own coordinates. Boxes come in VRAM pixels and are multiplied by hr_scale here,
// while the general stencil routine takes surface pixels. A draw then picks its test with
// apply_mask_rule, and the two off functions return the state to neutral.
void gl_blend_snapshot(const GlBox& box)
{
    const GlRenderer& r = g_glr;
    if (!box.valid) return;
    const int s = r.hr_scale;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.hr_fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, r.bk_fbo);
    gl.Disable(GL_SCISSOR_TEST);
    // The box includes its last pixel, so 1 is added before scaling: x0 = x1 = 10 at scale 4 gives
    // 40 to 44, four surface pixels.
    const int x0 = box.x0 * s, y0 = box.y0 * s, x1 = (box.x1 + 1) * s, y1 = (box.y1 + 1) * s;
    gl.BlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.ActiveTexture(GL_TEXTURE3);
    gl.BindTexture(GL_TEXTURE_2D, r.bk_tex);
    gl.ActiveTexture(GL_TEXTURE0);
}

void gl_stencil_from_alpha_on(unsigned fbo, unsigned back_fbo, unsigned back_tex, int vw, int vh, int px, int py,
                              int pw, int ph)
{
    const GlRenderer& r = g_glr;
    if (pw <= 0 || ph <= 0) return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, back_fbo);
    gl.Disable(GL_SCISSOR_TEST);
    // The pass below samples this copy, because reading a texture while drawing into it is
    // undefined in GL.
    gl.BlitFramebuffer(px, py, px + pw, py + ph, px, py, px + pw, py + ph, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.Viewport(0, 0, vw, vh);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(px, py, pw, ph);
    // The stencil mask limits clears as well as draws, so bits 1 to 7 keep their values.
    gl.StencilMask(1);
    gl.ClearStencil(0);
    gl.Clear(GL_STENCIL_BUFFER_BIT);
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilFunc(GL_ALWAYS, 1, 1);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.UseProgram(r.p.stencil);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, back_tex);
    gl.Uniform1i(r.p.uStencilSrc, 0);
    gl.Uniform2i(r.p.uStencilOff, 0, 0);
    gl.BindVertexArray(r.empty_vao);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindVertexArray(0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.UseProgram(0);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_stencil_off();
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void gl_stencil_from_alpha(const GlBox& box)
{
    const GlRenderer& r = g_glr;
    if (!box.valid) return;
    const int s = r.hr_scale;
    gl_stencil_from_alpha_on(r.hr_fbo, r.bk_fbo, r.bk_tex, 1024 * s, 512 * s, box.x0 * s, box.y0 * s,
                             (box.x1 - box.x0 + 1) * s, (box.y1 - box.y0 + 1) * s);
    // the back surface keeps what a blended batch reads on unit 3
    gl.ActiveTexture(GL_TEXTURE3);
    gl.BindTexture(GL_TEXTURE_2D, r.bk_tex);
    gl.ActiveTexture(GL_TEXTURE0);
}

void gl_blend_off(void)
{
    gl.Disable(GL_BLEND);
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
}

void apply_mask_rule(int set, int check)
{
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilMask(1);
    if (check) {
        gl.StencilFunc(GL_EQUAL, 0, 1);
        // A pixel that passed has bit 0 at 0, so inverting sets it; GL_REPLACE would write the
        // reference value, which is 0 here.
        gl.StencilOp(GL_KEEP, GL_KEEP, set ? GL_INVERT : GL_KEEP);
    } else {
        gl.StencilFunc(GL_ALWAYS, set ? 1 : 0, 1);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
}

void gl_stencil_off(void)
{
    gl.Disable(GL_STENCIL_TEST);
    gl.StencilMask(0xFF);
}
