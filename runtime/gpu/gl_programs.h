// Building the OpenGL renderer's programs and framebuffers, looking up
// their uniforms, and pushing the live settings (anisotropy, accurate
// blending, dithering) into them.
#pragma once

#include <stdint.h>

unsigned compile_shader(unsigned type, const char* source);
unsigned build_program_ex(const char* vs, const char* fs, int dual_source);
inline unsigned build_program(const char* vs, const char* fs) { return build_program_ex(vs, fs, 0); }
// Framebuffer with the texture as colour 0 and, when non-zero, the
// renderbuffer as depth-stencil. 1 when complete (the status is kept in
// g_glr.last_fbo_status); the framebuffer stays for the caller to delete.
int make_fbo(unsigned* fbo, unsigned texture, unsigned renderbuffer);
// An RGBA8 texture of w x h, nearest, clamped to the edge, no data.
void make_rgba8_texture(unsigned* tex, int w, int h);
// A colour-only target (texture and framebuffer) at least w x h, grown
// (to the larger of each side) when smaller; false, with all zero, when it
// cannot be made.
bool grow_rgba8_target(unsigned* tex, unsigned* fbo, int* have_w, int* have_h, int w, int h);
// Reads w x h BGRA pixels at (x, y) of a framebuffer into out, rows row_len
// pixels apart; the read binding and the pack state are put back.
void read_bgra(unsigned fbo, int x, int y, int w, int h, uint32_t* out, int row_len);

// The present and interpolation programs (step 5 of the set-up); 1 when both built.
int gl_programs_build_present(void);
// The six raster programs; 1 when all built.
int gl_programs_build_raster(void);
// Uniform locations and initial values of the raster programs.
void gl_programs_lookup_raster(void);

void lod_apply_uniforms(void);
// Footprint-averaged sampling of projected primitives (on = 1) with up to
// `aniso` taps (1..16) along the longer footprint axis.
void gl_renderer_set_texture_lod(int on, int aniso);
void accurate_apply_uniforms(void);
void dither_apply_uniforms(void);
