// VK_BACKEND, the Vulkan renderer's back-end table, and the draw state its
// setter slots keep. The transfer slots are in vk_transfer.cpp, the
// primitives in vk_geo.cpp (untextured) and vk_tex.cpp (textured). The
// setters also reach the software back end, which performs the CPU's
// writes and the display read-out on the CPU copy.
#include "gpu/sw_renderer.h"
#include "gpu/vk_geo.h"
#include "gpu/vk_pipeline.h"
#include "gpu/vk_renderer.h"
#include "gpu/vk_state.h"
#include "gpu/vk_tex.h"
#include "gpu/vk_transfer.h"
#include "gpu/vk_wide.h"

namespace {

void vkb_init(uint16_t* vram)
{
    VkRenderer& r = g_vkr;
    r.cpu_vram = vram;
    sw_renderer_init(vram);
    // a GPU reset sets its draw state without telling the back ends: they
    // start again from the console's power-on state, as the software one does
    r.semi_en = r.semi_mode = 0;
    r.mask_set = r.mask_check = 0;
    r.tw_mask_x = r.tw_mask_y = r.tw_off_x = r.tw_off_y = 0;
    r.mod_r = r.mod_g = r.mod_b = 128;
    r.mod_raw = 0;
    r.da_x1 = r.da_y1 = 0;
    r.da_x2 = 1023;
    r.da_y2 = 511;
    r.pc_valid = r.pq_valid = 0;
    r.depth24_skip_up = 0;
    if (!r.ctx_ok) return;
    // a GPU reset rewrites the CPU copy behind the back end's back: it is
    // the truth now, and the GPU images get all of it before their next use
    g_vkr.gpu_dirty = 0;
    g_vkr.pack.valid = 0;
    g_vkr.upq.count = 0;
    vk_up_add(0, 0, 1023, 511);
}

int vkb_set_scale(int s)
{
    // the scaled images are made once, with the context: a scale asked for
    // later would no longer match them
    if (s >= 1 && s <= 4 && !g_vkr.ctx_ok) g_vkr.scale = s;
    return g_vkr.scale;
}

int vkb_scale(void) { return g_vkr.scale; }

int vkb_set_texture_filter(int mode, int option)
{
    g_vkr.texfilter = mode != 0;
    sw_set_texture_filter(mode, option);
    return g_vkr.texfilter;
}

int vkb_texture_filter(void) { return g_vkr.texfilter; }

void vkb_set_semi_transparency(int on, int mode)
{
    g_vkr.semi_en = on != 0;
    g_vkr.semi_mode = mode & 3;
    sw_set_semi_transparency(on, mode);
}

void vkb_set_mask_bits(int set, int check)
{
    g_vkr.mask_set = set != 0;
    g_vkr.mask_check = check != 0;
    sw_set_mask_bits(set, check);
}

void vkb_set_texture_window(uint32_t w)
{
    g_vkr.tw_mask_x = (int)(w & 31);
    g_vkr.tw_mask_y = (int)((w >> 5) & 31);
    g_vkr.tw_off_x = (int)((w >> 10) & 31);
    g_vkr.tw_off_y = (int)((w >> 15) & 31);
    sw_set_texture_window(w);
}

void vkb_set_color_modulation(int r, int g, int b, int raw)
{
    g_vkr.mod_r = r, g_vkr.mod_g = g, g_vkr.mod_b = b;
    g_vkr.mod_raw = raw != 0;
    sw_set_color_modulation(r, g, b, raw);
}

void vkb_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    g_vkr.pc_valid = valid != 0;
    if (valid) {
        const int32_t xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
        for (int i = 0; i < 3; i++) {
            g_vkr.pc_x[i] = (float)xs[i] / 65536.0f;
            g_vkr.pc_y[i] = (float)ys[i] / 65536.0f;
        }
    }
    sw_set_precise_triangle(valid, x0, y0, x1, y1, x2, y2);
}

void vkb_set_perspective_triangle(int valid, float w0, float w1, float w2)
{
    g_vkr.pq[0] = w0, g_vkr.pq[1] = w1, g_vkr.pq[2] = w2;
    g_vkr.pq_valid = valid != 0 && w0 > 0.0f && w1 > 0.0f && w2 > 0.0f;
    sw_set_perspective_triangle(valid, w0, w1, w2);
}

void vkb_set_draw_area(int x1, int y1, int x2, int y2)
{
    VkRenderer& r = g_vkr;
    if (x1 != r.da_x1 || y1 != r.da_y1 || x2 != r.da_x2 || y2 != r.da_y2) vk_flush_batches();
    r.da_x1 = x1, r.da_y1 = y1, r.da_x2 = x2, r.da_y2 = y2;
    sw_set_draw_area(x1, y1, x2, y2);
}

void vkb_get_draw_area(int* x1, int* y1, int* x2, int* y2)
{
    if (x1) *x1 = g_vkr.da_x1;
    if (y1) *y1 = g_vkr.da_y1;
    if (x2) *x2 = g_vkr.da_x2;
    if (y2) *y2 = g_vkr.da_y2;
}

void vkb_set_draw_offset(int, int) {}

} // namespace

extern "C" const RenderBackend VK_BACKEND = {
    "vulkan",
    vkb_init,
    vkb_set_scale,
    vkb_scale,
    vkb_set_texture_filter,
    vkb_texture_filter,
    vkb_set_semi_transparency,
    vkb_set_mask_bits,
    vkb_set_texture_window,
    vkb_set_color_modulation,
    vkb_set_precise_triangle,
    vkb_set_perspective_triangle,
    nullptr, // no dithering
    vkb_fill_rect,
    vkb_copy_rect,
    vkb_draw_flat_triangle,
    vkb_draw_gouraud_triangle,
    vkb_draw_textured_triangle,
    vkb_draw_shaded_textured_triangle,
    vkb_draw_flat_rect,
    vkb_draw_textured_rect,
    vkb_draw_textured_rect_scaled,
    vkb_draw_line,
    vkb_draw_shaded_line,
    vkb_render_display,
    vkb_render_display_hires,
    vkb_vram_write,
    vkb_vram_read,
    vkb_vram_transfer_in,
    vkb_vram_transfer_out,
    vkb_set_draw_area,
    vkb_get_draw_area,
    vkb_set_draw_offset,
    vkb_wide_configure,
    vkb_wide_set_view,
    vkb_wide_set_target,
    vkb_wide_disable_target,
    vkb_wide_clear,
    vkb_wide_clear_margins,
    vkb_render_wide_display,
};
