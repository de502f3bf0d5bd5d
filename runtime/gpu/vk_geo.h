// Untextured primitives of the Vulkan back end: flat and shaded triangles,
// lines and flat rectangles appended to the geometry batch (vertices in the
// mapped vertex buffer) and drawn into the VRAM image with one draw per
// batch when the batch must end.
#pragma once
#include <stdint.h>

#include "gpu/render_backend.h"

// Draws the pending geometry batch (nothing when empty).
void vk_flush_geometry(void);

// The geometry slots of the back-end table.
void vkb_draw_flat_triangle(const GrTriangle* t);
void vkb_draw_gouraud_triangle(const GrTriangle* t);
void vkb_draw_flat_rect(int x, int y, int w, int h, uint16_t colour);
void vkb_draw_line(int x0, int y0, int x1, int y1, uint16_t colour);
void vkb_draw_shaded_line(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1);

// The quad of a line one pixel wide, centred on the segment and not
// extended past its end points: two triangles, six (x, y) pairs.
void vk_line_quad(int x0, int y0, int x1, int y1, float out[12]);
