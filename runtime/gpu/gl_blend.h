// Semi-transparency and mask bits on the GL surface. Blends run in the
// programs on 5-bit components, as the console computes them: the
// surface under a blended batch is copied to the back surface first, and
// the batch reads each pixel's old value there (fixed-function blending
// would keep an 8-bit result that a second blend reads a step off). The
// stencil stands in for the set-mask and check-mask bits (stencil bit 0
// mirrors each pixel's mask bit).
#pragma once

struct GlBox;

// Copies the surface inside box (VRAM pixels) to the back surface and
// binds it on texture unit 3 for a batch that blends.
void gl_blend_snapshot(const GlBox& box);
// Stencil bit 0 inside box made the mirror of the surface's alpha (the
// mask bits) again.
void gl_stencil_from_alpha(const GlBox& box);
// The same on any surface: its pixels [px, px + pw) x [py, py + ph) of a
// vw x vh target go to the back copy (back_fbo, back_tex, as large), and
// stencil bit 0 follows their alpha.
void gl_stencil_from_alpha_on(unsigned fbo, unsigned back_fbo, unsigned back_tex, int vw, int vh, int px, int py,
                              int pw, int ph);
// Blending off, both equations back to add.
void gl_blend_off(void);
// Stencil test on, write mask 1. check on: pass only where bit 0 is 0, set
// it when set is on. check off: always pass, bit 0 becomes set.
void apply_mask_rule(int set, int check);
void gl_stencil_off(void);
