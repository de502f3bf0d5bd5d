// PGXP on the OpenGL back end: the precise positions, perspective weights
// and depths the GPU core hands over per triangle, the depth test of
// opaque 3D triangles (a biased colour pass, then a depth-only pass; lazy
// depth clears by reason), the depth code vertices carry to the programs,
// the seam expansion of depth-tested triangles at internal scales above 1,
// and the triangle trace.
#pragma once
#include <stdint.h>
#include <stdio.h>

enum GlDepthClearReason {
    GL_DEPTH_CLEAR_SETTING = 0,
    GL_DEPTH_CLEAR_DRAW_AREA = 1,
    GL_DEPTH_CLEAR_FILL = 2,
    GL_DEPTH_CLEAR_JUMP = 3,
    GL_DEPTH_CLEAR_PRESENT = 4,
};

struct GlPgxpState {
    int pc_valid;
    float pc_x[3], pc_y[3];
    int pq_valid;
    float pq[3];
    int pz_valid;
    float pz[3];
    // settings
    int depth_on, cpersp, seam;
    float threshold = 4096.0f;
    float near_limit = -1.0f, tol = -1.0f, seam_px = -1.0f; // -1: not read yet
    // clears
    int need_clear = 1, need_reason = 0, used;
    float last_avg;
    uint64_t tris, clears, clear_reason[5], seam_tris;
    // trace
    FILE* log;
    int log_path_read;
    char log_path[400];
};
extern GlPgxpState g_glpx;

// Back-end slots (the first two are passed on to the software back end by
// the caller).
void gl_pgxp_set_precise(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void gl_pgxp_set_perspective(int valid, float q0, float q1, float q2);
void gl_pgxp_set_depth(int valid, float z0, float z1, float z2);

// Back to the start of a renderer's life, the settings kept: a clear due,
// nothing used, the trace closed, the switches read again.
void gl_pgxp_reset(void);

// Settings (the renderer's public setters).
void gl_renderer_set_pgxp_depth(int on);
void gl_renderer_set_pgxp_depth_threshold(float threshold);
void gl_renderer_set_pgxp_seam(int mode);
void gl_renderer_set_pgxp_cpersp(int on);

// A clear due before the next depth-tested triangle (only once depth has
// been used).
void gl_pgxp_request_clear(int reason);
// 1 when the triangle about to be drawn (blend mode, -1 opaque) is depth
// tested, else 0.
int pgxp_tri_depth_mode(int semi);
// Before a depth-tested triangle enters its batch: the due clear (or the
// one a depth jump calls for), the count.
void depth_before_tri(void);
// Around a batch's draw of n vertices with depth mode `mode` (1 tested,
// 2 the clear quad); zbias_loc is the program's bias uniform, semipass_loc
// the textured program's pass uniform (or -1).
void depth_apply_ex(int mode, int zbias_loc);
void depth_restore_ex(int mode, int n, int zbias_loc, int semipass_loc);

float pgxp_depth_near(void);
float pgxp_depth_tol(void);
// The seam width in VRAM pixels at internal scale s.
float pgxp_seam_width(int scale);
// Grows the triangle outward by width along each corner's miter (capped at
// twice the width); w gets each new corner's three weights relative to the
// old corners. 1 when expanded.
int seam_expand(float* xs, float* ys, float width, float* w);
// Re-derives three consecutive floats of each of three vertices (stride
// floats apart) for the new corners; q: perspective weights or null.
void seam_attr(const float* w, float* attr, int stride, const float* q);
// Re-derives the depths (1/z interpolation), clamped to [1, zmax].
void seam_sz(const float* w, float* z);

// Colour-alpha codes of a vertex's depth sz: untextured vertices around
// their mask and dither code s, textured ones.
float pgxp_geo_alpha(float sz, int cp, int mask, int dither, float s);
float pgxp_tex_alpha(float sz, int cp);

// Applies PGXP to a triangle's three vertices (stride floats apart; x, y
// first, r, g, b at col, the alpha code after them, u and v at uv or -1
// for untextured ones): the depth decision and due clear, the precise
// positions, the seam expansion and the depth code. semi: the blend mode
// or -1. Returns the depth mode of the triangle's batch.
int pgxp_prepare_triangle(float* v, int stride, int col, int uv, int semi, int scale);

// The trace file while "<PSX_PGXP_TRI_LOG>.on" exists, else null.
FILE* pgxp_tri_log(void);
