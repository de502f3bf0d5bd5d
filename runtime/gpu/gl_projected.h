// Projected triangles on the OpenGL back end: triangles whose vertices
// come as homogeneous positions made on the host (re-projected guest
// geometry), clipped against the near plane and the widened drawing area
// and drawn through the textured-triangle path at their exact sub-pixel
// positions, with perspective-correct texture coordinates when asked.
#pragma once

// One projected vertex: x, y, w (screen position x / w, y / w in VRAM
// pixels), u, v (texels of the page), r, g, b (0..1).
constexpr int kGlProjFloats = 8;
// A triangle clipped by five planes keeps at most eight vertices.
constexpr int kGlProjMaxVerts = 9;

struct GlProjBounds {
    double xmin, xmax, ymin, ymax;
};

// The drawing area widened to the current wide target (VRAM pixels).
GlProjBounds gl_projected_bounds(void);
// Clips the three vertices of v against the near plane (w >= 1) and the
// bounds plus one pixel; the vertices left in out, their count (0 when
// nothing is left).
int gl_projected_clip(const double* v, const GlProjBounds& b, double (*out)[kGlProjFloats]);

// The entry of a projected triangle: v holds 3 vertices; tpage the 9-bit
// page word; semi -1 opaque, else 0..3; perspective 1 for
// perspective-correct texturing.
void gl_renderer_draw_projected_triangle(const double* v, int tpage, int clut_x, int clut_y, int raw, int semi,
                                         int perspective);
// 1 when projected triangles can be drawn now: the rasteriser is ready,
// a wide target is current and the software rasteriser does not draw
// beside it (it has no sub-pixel positions to draw them with).
int gl_renderer_projective_supported(void);

// What a projected triangle hands the textured-triangle draw beside its
// whole-pixel record: texture coordinates, colours and texel bounds at
// the exact vertices. Valid only during that draw.
struct GlProjOverride {
    int valid;
    float u[3], v[3], col[3][3];
    float du_sample, dv_sample; // u and v across the sample offset
    int lim[4];
};
extern GlProjOverride g_glproj;
// Applies a valid override to three vertices stride floats apart (the
// textured layout: u, v at 2, colour at 4, limits at 14, 1 / w at 19).
void gl_projected_apply(float* v, int stride);
