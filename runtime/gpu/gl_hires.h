// High-resolution window tiles of the OpenGL back end: when the whole of
// VRAM at the output scale would pass the GPU's limit or the memory budget,
// VRAM stays at 1x and only the displayed column ranges get copies at the
// output scale A (at most four tiles, columns in multiples of 64, whole
// rows). Every batch is drawn into each tile its draw area meets right
// after its 1x draw; fills, copies and uploads refresh the tiles they touch
// from the 1x surface.
#pragma once
#include <stdint.h>

constexpr int kGlHiwTiles = 4;

struct GlHiwTile {
    int x0, x1; // VRAM columns, half-open
    unsigned tex, rb, fbo;
};

struct GlHiw {
    GlHiwTile t[kGlHiwTiles];
    int n;
    int grows;
    int refused_logged;
    int last_x0, last_x1; // the last displayed span
    // the tile under a blended batch
    unsigned back_tex, back_fbo;
    int back_w, back_h;
    int stale; // a tile's stencil no longer mirrors its mask bits
};
extern GlHiw g_glhw;

// The record as before any tile (no GL calls).
void gl_hiw_reset(void);
// The tile covering [x0, x1), made or merged as needed; null when it cannot.
const GlHiwTile* hiw_ensure(int x0, int x1);
// A new tile over [x0, x1) replacing the tiles whose bits are set in
// replace; null when refused.
const GlHiwTile* hiw_alloc_tile(int x0, int x1, unsigned replace);
// After a batch's 1x draw, with its program, vertex array and buffer
// bound: the same batch into every tile its area and box meet. prepare
// copies what a blended batch reads; draw draws.
struct GlHiwPass {
    int run;
    int x0, y0, x1, y1; // VRAM box
    int blends;
};
GlHiwPass gl_hiw_pass_prepare(const float* v, int n, int stride, int blends);
void gl_hiw_pass_draw(const GlHiwPass& p, int flat, int n, int primitive, int mask, int check);
// A 1x rectangle that changed outside the draw programs (fill, copy,
// upload) is carried into the tiles.
void gl_hiw_refresh(int x, int y, int w, int h);
// Every tile's stencil made the mirror of its mask bits again.
void gl_hiw_rebuild_stencils(void);
// The tile holding [x, x + w), for reads; null outside window mode or when
// none can be made.
const GlHiwTile* gl_hiw_for_read(int x, int w);
