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
// Texture-window batching: non-zero keeps one textured batch across
// texture-window changes.
void gl_renderer_set_texture_window_batching(int on);
int gl_renderer_texture_window_batching(void);
// The wide surfaces' diagnostics: the ablation (0..3, anything else 0:
// 1 no wide pass, 2 no wide draw, 3 no target switch) and the fast centre
// copy (non-zero is on).
void gl_renderer_set_ws_ablate(int mode);
int gl_renderer_get_ws_ablate(void);
void gl_renderer_set_wide_fast(int on);
int gl_renderer_wide_fast(void);
int gl_renderer_anisotropy(void);
