// Textured primitives of the Vulkan back end: triangles and rectangles as
// 76-byte vertices carrying their page, CLUT, depth and texel bounds, so
// that one batch spans texture changes; drawn from the 16-bit raw mirror,
// packed first when the GPU drew into a page or CLUT about to be sampled.
#pragma once
#include "gpu/render_backend.h"

// Draws the pending textured batch (nothing when empty).
void vk_flush_tex_batch(void);

// The textured slots of the back-end table.
void vkb_draw_textured_triangle(const GrTriangle* t);
void vkb_draw_shaded_textured_triangle(const GrTriangle* t);
void vkb_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int tpage);
void vkb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x,
                                   int clut_y, int tpage);
