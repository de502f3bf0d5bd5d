// gr_: the GPU core's one road to the picture. Each forwarder calls its slot
// of the active RenderBackend, skips optional slots the back end leaves
// empty, and keeps the texture-replacement layer told of VRAM changes.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gpu/render_backend.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { GR_BACKEND_SOFTWARE = 0, GR_BACKEND_OPENGL = 1, GR_BACKEND_VULKAN = 2 };

void gr_set_backend(int kind);
int gr_backend(void);
void gr_refresh_backend(void);
void gr_init(uint16_t* vram);

int gr_set_scale(int scale);
int gr_scale(void);
int gr_set_texture_filter(int mode);
int gr_texture_filter(void);
void gr_set_semi_transparency(int enabled, int mode);
void gr_set_mask_bits(int set_mask, int check_mask);
void gr_set_texture_window(uint32_t word);
void gr_set_color_modulation(int r, int g, int b, int raw);

/* Optional slots: 0 and nothing done when the back end leaves them empty,
   else 1 (or the slot's own result). */
int gr_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2);
int gr_set_perspective_triangle(int valid, float w0, float w1, float w2);
/* Both hints cleared (perspective first), as the two setters with valid 0 do. */
void gr_clear_triangle_hints(void);
int gr_set_dither(int on);
int gr_set_depth_triangle(int valid, float z0, float z1, float z2);
int gr_vram_upload_set_open(int open);
/* The console's palette cache, where the back end keeps one: read out
   (0 and an empty record without), replaced, and emptied (GP0 0x01). */
int gr_palette_cache_get(GrPaletteCache* out);
int gr_palette_cache_set(const GrPaletteCache* in);
void gr_palette_cache_clear(void);

void gr_fill_rect(int x, int y, int w, int h, uint16_t colour);
void gr_copy_rect(int sx, int sy, int dx, int dy, int w, int h);
void gr_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour);
void gr_draw_gouraud_triangle(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1, int x2,
                              int y2, uint32_t c2);
void gr_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                               int texpage);
void gr_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1,
                                      int u1, int v1, uint32_t c1, int x2, int y2, int u2, int v2,
                                      uint32_t c2, int clut_x, int clut_y, int texpage, int raw);
/* The same four from a filled record (the GP0 path's form). */
void gr_flat_triangle(const GrTriangle* t);
void gr_gouraud_triangle(const GrTriangle* t);
void gr_textured_triangle(const GrTriangle* t);
void gr_shaded_textured_triangle(const GrTriangle* t);
/* A GP0 triangle packet's set-up and draw in one call: the calls
   gr_set_semi_transparency(semi, mode), gr_clear_triangle_hints() and the
   kind's record draw make one after the other, the textured kind's
   gr_set_color_modulation (from its 24-bit colour and raw flag) first.
   The textured kinds' records come with their x range. */
void gr_packet_flat_triangle(const GrTriangle* t, int semi, int mode);
void gr_packet_gouraud_triangle(const GrTriangle* t, int semi, int mode);
void gr_packet_textured_triangle(const GrPacketTriangle* p, uint32_t colour, int raw, int semi, int mode);
void gr_packet_shaded_textured_triangle(const GrPacketTriangle* p, int semi, int mode);
void gr_draw_flat_rect(int x, int y, int w, int h, uint16_t colour);
void gr_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                           int texpage);
void gr_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  int clut_x, int clut_y, int texpage);
void gr_draw_line(int x0, int y0, int x1, int y1, uint16_t colour);
void gr_draw_shaded_line(int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1);

int gr_render_display(uint32_t* out, int stride_bytes, int x, int y, int w, int h);
int gr_render_display_hires(uint32_t* out, int stride_bytes, int x, int y, int w, int h);
void gr_vram_write(int x, int y, uint16_t pixel);
uint16_t gr_vram_read(int x, int y);
void gr_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src);
void gr_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst);
/* A GP0 CPU-to-VRAM upload: begin when it starts, commit when its data is complete. */
void gr_vram_upload_begin(int x, int y, int w, int h);
/* Called at each upload's begin, before its pixels reach the CPU copy
   (a render pass saves what they will overwrite); null: none. */
void gr_set_upload_guard(void (*guard)(int x, int y, int w, int h));
void gr_vram_upload_commit(int x, int y, int w, int h, const uint16_t* pixels);

void gr_set_draw_area(int left, int top, int right, int bottom);
void gr_get_draw_area(int* left, int* top, int* right, int* bottom);
void gr_set_draw_offset(int x, int y);

int gr_wide_supported(void);
int gr_wide_configure(int width, int margin);
int gr_wide_set_view(int enabled, int shift, int pad_left, int pad_right);
/* The surface the back end selected, or null. */
uint16_t* gr_wide_set_target(int key);
int gr_wide_disable_target(void);
int gr_wide_clear(int key, int y, int h, uint16_t colour);
int gr_wide_clear_margins(int key, int y, int h, uint16_t colour, int flags);
int gr_wide_feedback_rect(int src_key, int src_x, int src_y, int dst_x, int dst_y, int w, int h,
                          int r, int g, int b, int raw, int semi_mode);
int gr_render_wide_display(uint32_t* out, int stride_bytes, int key, int y, int h);
int gr_wide_dump_full(uint32_t* out, size_t capacity, int* width, int* height, int key);

#ifdef __cplusplus
}
#endif
