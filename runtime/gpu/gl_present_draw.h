// The steps every OpenGL present shares: drawing a source rectangle into a
// window viewport with the present program, logging the present, copying
// the window for hold-last, and the overlays, screenshots and swap.
#pragma once
#include <stdint.h>

#include "gpu/gl_present_rules.h"

struct GlQuad {
    unsigned tex = 0;
    // the texture's size in the units of the source rectangle
    float tex_w = 1, tex_h = 1;
    float src_x = 0, src_y = 0, src_w = 1, src_h = 1;
    bool linear = false;
    GlRect vp;
    // row 0 is the picture's top (VRAM surfaces); else a window copy
    bool vram_oriented = true;
    bool use_gamma = true;
    bool scanlines = true;
    int scale = 1; // internal scale of the source
};

// The sampling a quad gets: sharp mode 3 (area resolve) and linear when it
// is minified by more than 1.25 at scale 2 or more, else none.
struct GlQuadSampling {
    int sharp;  // 0 or 3
    bool linear;
};
GlQuadSampling gl_present_quad_sampling(const GlQuad& q);

void gl_present_target_quad(const GlQuad& q);

// The window framebuffer, whole viewport, no scissor, stencil, depth or
// blending; cleared to black when asked.
void gl_present_begin_window(int win_w, int win_h, bool clear);

// The bezel over the whole window (before the picture).
void gl_present_bezel(int win_w, int win_h);

// A host image already in the present texture.
struct GlHostQuad {
    int w = 0, h = 0;
    float u_right = 1.0f;
    int sharp = -1; // -1 plain, 0..2 the present program's sharp modes
    bool linear = false;
    bool chroma = false;
    GlRect vp;
};
void gl_present_host_quad(const GlHostQuad& q);

// 0xAARRGGBB pixels into tex (bound on unit 0), re-specified when the
// size differs from the one remembered.
void gl_present_upload_bgra(unsigned tex, int* have_w, int* have_h, const uint32_t* pixels, int w, int h);

// One record of the present log (probing the window when asked).
void gl_present_log(int kind, int sx, int sy, int sw, int sh, const GlRect& dst);
// The window's back buffer into the held frame.
void gl_hold_capture_window(void);
// A native region of a surface (x, y, w, h native pixels of fbo at the
// output scale, rows top first) into the held frame.
void gl_hold_capture_native(unsigned fbo, int x, int y, int w, int h, int force_4_3, int linear);
// 0xAARRGGBB pixels at window position (x, y) from the top left, scaled
// to dst_w x dst_h and clipped to the window.
void gl_draw_osd_image(const uint32_t* pixels, int img_w, int img_h, int dst_w, int dst_h, int x, int y, int win_w,
                       int win_h);
// Overlays, a pending screenshot, then the swap (or, while frame
// generation captures the real frame, the copy into its held picture).
void gl_swap_with_osd(void);
// The window's size in pixels, and the swap alone.
void gl_present_window_size(int* w, int* h);
void gl_present_swap_window(void);
