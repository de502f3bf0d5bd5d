// High-resolution window tiles of the OpenGL back end: when the whole of
// VRAM at the output scale would pass the GPU's limit or the memory budget,
// VRAM stays at 1x and only the displayed column ranges get copies at the
// output scale A (at most four tiles, columns in multiples of 64, whole
// rows). Every batch is drawn into each tile its draw area meets from the
// deferred draw queue; fills and copies are repeated in the tiles at full
// resolution, uploads refresh them from the 1x surface.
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
    // a copy's source at full resolution
    unsigned copy_tex, copy_fbo;
    int copy_w, copy_h;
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
    int depth; // PGXP depth mode of the batch (2: depth only)
};
GlHiwPass gl_hiw_pass_prepare(const float* v, int n, int stride, int blends, int depth);
void gl_hiw_pass_draw(const GlHiwPass& p, int flat, int n, int primitive, int mask, int check);
// A 1x rectangle that changed outside the draw programs (an upload) is
// carried into the tiles.
void gl_hiw_refresh(int x, int y, int w, int h);
// A fill's segment cleared on every tile it meets (colour as the surface
// holds it, mask bit and stencil 0).
void hiw_clear_rect(int x, int y, int w, int h, float r, float g, float b);
// Rows [oy, oy + rows) of a VRAM copy of w columns from (sx, sy) to
// (dx, dy), wrapping at the edges, repeated at full resolution in the
// tiles: source columns a tile holds come from it, others from the 1x
// surface; the mask bits rule as on VRAM.
void gl_hiw_copy_band(int sx, int sy, int dx, int dy, int w, int oy, int rows);
// The size a held copy of a w x h picture is kept at: in window mode no
// more pixels than the largest rectangle of the display aspect (4:3 with
// force_4_3) the window can show, else w x h.
void hiw_capture_size(int w, int h, int force_4_3, int* out_w, int* out_h);
// Every tile's stencil made the mirror of its mask bits again.
void gl_hiw_rebuild_stencils(void);
// The tile holding [x, x + w), for reads; null outside window mode or when
// none can be made.
const GlHiwTile* gl_hiw_for_read(int x, int w);
