// Shared steps of drawing commands: vertex decoding, texture set-up and
// page decoding, the per-triangle precision slots and the early draw-area
// rejection tests.
#include "gpu/gpu_internal.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"

namespace gpu {

int32_t s_texture_correction_enabled;
uint64_t s_texcorr[5];

int32_t parse_vertex(uint32_t word, int32_t* x, int32_t* y) {
    *x = sext11(word);
    *y = sext11(word >> 16);
    return *x;
}

void setup_textured_draw(uint32_t colour, int semi, int raw) {
    gr_set_color_modulation((int)(colour & 0xFF), (int)((colour >> 8) & 0xFF), (int)(colour >> 16), raw);
    gr_set_semi_transparency(semi, semi_transparency);
}

void apply_texpage(uint32_t half) {
    texpage_x = (int32_t)(half & 0xF);
    texpage_y = (int32_t)((half >> 4) & 1);
    semi_transparency = (int32_t)((half >> 5) & 3);
    texpage_colors = (int32_t)((half >> 7) & 3);
}

uint32_t current_texpage() {
    return (uint32_t)(texpage_x | (texpage_y << 4) | (semi_transparency << 5) | (texpage_colors << 7));
}

// The precision layer of the geometry coprocessor is not part of this
// build, so no vertex ever carries a recorded depth: the weights stay
// cleared and each attempt counts by the reason it stopped.
void prepare_texture_triangle(int, int, int) {
    gr_set_perspective_triangle(0, 0.f, 0.f, 0.f);
    ++s_texcorr[0];
    if (!s_texture_correction_enabled) {
        ++s_texcorr[2];
        return;
    }
    if (gp0_cmd_source_addr == 0xFFFFFFFFu) {
        ++s_texcorr[3];
        return;
    }
    ++s_texcorr[4];
}

void prepare_precise_triangle(int, int, int, const int32_t*, const int32_t*) {
    gr_set_perspective_triangle(0, 0.f, 0.f, 0.f);
    gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
}

void draw_area_host_x_bounds(int32_t* left, int32_t* right) {
    *left = draw_area_left;
    *right = draw_area_right;
}

int draw_area_out_bbox(const int32_t* xs, const int32_t* ys, int n) {
    int32_t minx = xs[0], maxx = xs[0], miny = ys[0], maxy = ys[0];
    for (int k = 1; k < n; ++k) {
        if (xs[k] < minx) minx = xs[k];
        if (xs[k] > maxx) maxx = xs[k];
        if (ys[k] < miny) miny = ys[k];
        if (ys[k] > maxy) maxy = ys[k];
    }
    int32_t left, right;
    draw_area_host_x_bounds(&left, &right);
    return right < minx || maxx < left || maxy < draw_area_top || draw_area_bottom < miny;
}

int draw_area_out_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w < 1 || h < 1) return 1;
    int32_t left, right;
    draw_area_host_x_bounds(&left, &right);
    return !(left < x + w && right >= x && draw_area_top < y + h && draw_area_bottom >= y);
}

}  // namespace gpu
