// The OpenGL renderer's drawing settings backed by shader uniforms:
// accurate (5-bit exact) blending and dithering. Without a context they
// only store; with one, queued geometry is drawn first with the old value.
// The texture footprint setter is gl_renderer_set_texture_lod
// (gl_programs.h); the presentation settings are in gl_present.h.
#pragma once

void gl_renderer_set_accurate_blending(int on);
int gl_renderer_accurate_blending(void);
// 1 on the VRAM pixel grid, 2 on the surface's pixel grid, anything else off.
void gl_renderer_set_dithering(int mode);
int gl_renderer_dithering(void);
int gl_renderer_texture_lod(void);
int gl_renderer_anisotropy(void);
