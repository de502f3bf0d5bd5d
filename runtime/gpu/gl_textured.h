// Textured primitives of the OpenGL back end: the textured batch (27-float
// vertices, textured program), the UV limits that keep sampling on the
// texels the console reads, and the triangles and sprites themselves.
// Texels come from the raw surface (native VRAM words), packed from the
// scaled surface first when a draw samples what GL drew since.
#pragma once
#include <stdint.h>

#include "gpu/gl_batch.h"
#include "gpu/render_backend.h"

constexpr int kGlTexFloats = 27;

struct GlTexBatch {
    float v[kGlBatchVertices * kGlTexFloats];
    int n;
    GlTexKey key;
    int any_semi;     // some vertex blends: the batch reads the back surface
    GlBlendBoxes drawn;
};
extern GlTexBatch g_gltb;

// UV limits (u min, v min, u max, v max) of one axis pair.
struct GlUvLimits {
    int lim[4];
};
// A sprite's limits from its start and (exclusive) end coordinates.
GlUvLimits gl_rect_uv_limits(int u0, int v0, int u1, int v1);
// A triangle's limits: the vertices' range, one texel short of a far
// vertex that no pixel centre reaches when the coordinate runs along one
// screen axis only.
GlUvLimits gl_tri_uv_limits(const int* xs, const int* ys, const int* us, const int* vs);

// The drawing entries of the back-end slots (after the software mirror).
// colours: 24-bit 0xBBGGRR per vertex; raw: no modulation.
void gl_textured_triangle(const GrTriangle* t, const uint32_t* colours, int raw);
void gl_textured_rect(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                      int texpage);
