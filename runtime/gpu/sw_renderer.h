// The software back end: the bit-exact reference rasteriser behind
// SW_BACKEND. It draws into the bound VRAM at native resolution and, when
// set up, a second time into a high-resolution copy (internal scale 2..4)
// and a third time into the current native-wide surface. The OpenGL and
// Vulkan renderers call these operations directly to keep a CPU copy of
// VRAM that matches the reference. No locks: callers never overlap.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gpu/render_backend.h"

#ifdef __cplusplus
extern "C" {
#endif

/* State and targets */
void sw_renderer_init(uint16_t* vram);
void sw_renderer_rebind_vram(uint16_t* vram);
int sw_renderer_set_scale(int scale);
int sw_renderer_scale(void);
int sw_set_texture_filter(int mode, int option);
int sw_texture_filter(void);
int sw_set_faithful_authority(int on);
int sw_faithful_authority(void);
void sw_set_semi_transparency(int enabled, int mode);
void sw_set_mask_bits(int set_mask, int check_mask);
void sw_set_texture_window(uint32_t word);
void sw_set_color_modulation(int r, int g, int b, int raw);
void sw_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2);
void sw_set_perspective_triangle(int valid, float q0, float q1, float q2);
uint32_t sw_perspective_triangle_count(void);
void sw_set_draw_area(int x1, int y1, int x2, int y2);
void sw_get_draw_area(int* x1, int* y1, int* x2, int* y2);
void sw_set_draw_offset(int x, int y);
/* The palette cache: a textured draw of a 4- or 8-bit page loads its
   palette from VRAM when the cache holds another palette or depth, and
   reads its colours from the cache; VRAM writes do not reach the cache
   until a later load. Init empties it. */
void sw_palette_cache_get(GrPaletteCache* out);
void sw_palette_cache_set(const GrPaletteCache* in);

/* Triangles */
void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour);
/* Shaded kinds take 24-bit colours (0xBBGGRR). */
void sw_draw_gouraud_triangle(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1, int x2,
                              int y2, uint32_t c2);
void sw_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                               int texpage);
void sw_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1,
                                      int u1, int v1, uint32_t c1, int x2, int y2, int u2, int v2,
                                      uint32_t c2, int clut_x, int clut_y, int texpage, int raw);
/* The same four from a filled record: the back-end table's slots. */
void sw_flat_triangle(const GrTriangle* t);
void sw_gouraud_triangle(const GrTriangle* t);
void sw_textured_triangle(const GrTriangle* t);
void sw_shaded_textured_triangle(const GrTriangle* t);
/* A GP0 packet's triangle: sw_set_semi_transparency(semi, mode), then the
   kind's draw from its record; the flat-lit textured kind first
   sw_set_color_modulation from its 24-bit colour and raw flag. The
   textured kinds' u and v are bytes (0..255), as GP0 gives them, and their
   records come with their x range; they are called with no sub-pixel or
   perspective hint standing (the forwarders take them only then). */
void sw_packet_flat_triangle(const GrTriangle* t, int semi, int mode);
void sw_packet_gouraud_triangle(const GrTriangle* t, int semi, int mode);
void sw_packet_textured_triangle(const GrPacketTriangle* p, uint32_t colour, int raw, int semi, int mode);
void sw_packet_shaded_textured_triangle(const GrPacketTriangle* p, int semi, int mode);
/* Clamp box of the bilinear fetch for a triangle. */
void sw_tri_uv_limits(const int* xs, const int* ys, const int* us, const int* vs);
/* The same limits (u min, v min, u max, v max) into lim; affine: no
   perspective weights. */
void sw_uv_limits_of(const int* xs, const int* ys, const int* us, const int* vs, int affine, int* lim);

/* Rectangles, lines, fill and copy */
void sw_draw_flat_rect(int x, int y, int w, int h, uint16_t colour);
void sw_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                           int texpage);
void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  int clut_x, int clut_y, int texpage);
void sw_draw_line(int x0, int y0, int x1, int y1, uint16_t colour);
void sw_draw_shaded_line(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1);
void sw_fill_rect(int x, int y, int w, int h, uint16_t value);
void sw_copy_rect(int sx, int sy, int dx, int dy, int w, int h);

/* VRAM access and display read-out */
void sw_vram_write(int x, int y, uint16_t pixel);
uint16_t sw_vram_read(int x, int y);
void sw_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src);
void sw_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst);
int sw_render_display(uint32_t* out, int stride_bytes, int x, int y, int w, int h);
int sw_render_display_hires(uint32_t* out, int stride_bytes, int x, int y, int w, int h);

/* Native-wide surfaces */
void sw_wide_configure(int width, int margin);
void sw_wide_set_view(int enabled, int shift, int pad_left, int pad_right);
uint16_t* sw_wide_set_target(int key);
void sw_wide_disable_target(void);
void sw_wide_clear(int key, int y, int h, uint16_t value);
void sw_wide_clear_margins(int key, int y, int h, uint16_t value, int flags);
int sw_render_wide_display(uint32_t* out, int stride_bytes, int key, int y, int h);
int sw_wide_dump_full(uint32_t* out, size_t capacity, int* width, int* height, int key);
void sw_wide_feedback_rect(int src_key, int src_x, int src_y, int dst_x, int dst_y, int w, int h,
                           int r, int g, int b, int raw, int semi_mode);
int sw_wide_width(void);
void sw_wide_emit_tile(int top, int x, int y, int u, int v, int clut_x, int clut_y, int texpage,
                       uint32_t colour, int semi, int mode, int raw);

#ifdef __cplusplus
}
#endif
