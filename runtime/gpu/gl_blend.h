// Semi-transparency and mask bits on the GL surface: the fixed-function
// blend of each console mode, and the stencil rule that stands in for the
// set-mask and check-mask bits (stencil bit 0 mirrors each pixel's mask bit).
#pragma once

// mode taken modulo 4: 0 B/2+F/2, 1 B+F, 2 B-F, 3 B+F/4.
void apply_psx_blend(int mode);
// Blending off, both equations back to add.
void gl_blend_off(void);
// Stencil test on, write mask 1. check on: pass only where bit 0 is 0, set
// it when set is on. check off: always pass, bit 0 becomes set.
void apply_mask_rule(int set, int check);
void gl_stencil_off(void);
