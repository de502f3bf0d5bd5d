// Fill rate of the software back end at 1x: flat, Gouraud, textured and
// shaded-textured triangles and sprites, in pixels per second. Each case
// draws squares as two triangles (or one sprite) so the pixel count is
// exact. For scale: the console's GPU draws at most about 33 million
// pixels per second.
#include <stdio.h>

#include <chrono>
#include <functional>

#include "gpu/gpu_vram.h"
#include "gpu/sw_renderer.h"

namespace {

// Runs draw(i) until about 0.4 s have passed; draw returns the pixels it covered.
double pixels_per_second(const std::function<long(int)>& draw) {
    using clock = std::chrono::steady_clock;
    long pixels = 0;
    int i = 0;
    const auto start = clock::now();
    double elapsed = 0.0;
    do {
        for (int k = 0; k < 64; ++k) pixels += draw(i++);
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < 0.4);
    return (double)pixels / elapsed;
}

void report(const char* name, double value) { printf("%s %.4g pixels/s\n", name, value); }

// Textures right of the drawn area (x 0..639): a 4-bit page at x 640 with its
// CLUT at (704, 300), a 15-bit page at x 768.
void make_textures() {
    for (int y = 0; y < 256; ++y)
        for (int x = 640; x < 1024; ++x) vram[y * 1024 + x] = (uint16_t)(0x1234 + x * 7 + y * 13);
    for (int i = 0; i < 16; ++i) vram[300 * 1024 + 704 + i] = (uint16_t)(0x0421 * (i + 1));
}

constexpr int kPage4 = 10;                 // x 640, 4-bit
constexpr int kPage15 = 12 | (2 << 7);     // x 768, 15-bit

}  // namespace

int main() {
    sw_renderer_init(vram);
    sw_renderer_set_scale(1);
    make_textures();
    sw_set_draw_area(0, 0, 639, 511);

    for (int size : {256, 32, 8}) {
        const long area = (long)size * size;
        char name[96];
        auto at = [size](int i) { return (i * 37) % (640 - size); };

        snprintf(name, sizeof name, "sw_flat_triangle_%d", size);
        report(name, pixels_per_second([&](int i) {
                   const int x = at(i), y = at(i + 5) % (512 - size);
                   sw_draw_flat_triangle(x, y, x + size, y, x, y + size, 0x1234);
                   sw_draw_flat_triangle(x + size, y, x, y + size, x + size, y + size, 0x1234);
                   return area;
               }));

        snprintf(name, sizeof name, "sw_flat_triangle_semi_%d", size);
        sw_set_semi_transparency(1, 0);
        report(name, pixels_per_second([&](int i) {
                   const int x = at(i), y = at(i + 5) % (512 - size);
                   sw_draw_flat_triangle(x, y, x + size, y, x, y + size, 0x1234);
                   sw_draw_flat_triangle(x + size, y, x, y + size, x + size, y + size, 0x1234);
                   return area;
               }));
        sw_set_semi_transparency(0, 0);

        snprintf(name, sizeof name, "sw_gouraud_triangle_%d", size);
        report(name, pixels_per_second([&](int i) {
                   const int x = at(i), y = at(i + 5) % (512 - size);
                   sw_draw_gouraud_triangle(x, y, 0x001F, x + size, y, 0x03E0, x, y + size, 0x7C00);
                   sw_draw_gouraud_triangle(x + size, y, 0x03E0, x, y + size, 0x7C00, x + size,
                                            y + size, 0x7FFF);
                   return area;
               }));

        const int t = size < 256 ? size : 255;
        snprintf(name, sizeof name, "sw_textured_triangle_4bit_%d", size);
        report(name, pixels_per_second([&](int i) {
                   const int x = at(i), y = at(i + 5) % (512 - size);
                   sw_draw_textured_triangle(x, y, 0, 0, x + size, y, t, 0, x, y + size, 0, t, 704,
                                             300, kPage4);
                   sw_draw_textured_triangle(x + size, y, t, 0, x, y + size, 0, t, x + size,
                                             y + size, t, t, 704, 300, kPage4);
                   return area;
               }));

        snprintf(name, sizeof name, "sw_shaded_textured_triangle_15bit_%d", size);
        report(name, pixels_per_second([&](int i) {
                   const int x = at(i), y = at(i + 5) % (512 - size);
                   sw_draw_shaded_textured_triangle(x, y, 0, 0, 0x808080, x + size, y, t, 0,
                                                    0x4080C0, x, y + size, 0, t, 0xC08040, 0, 0,
                                                    kPage15, 0);
                   sw_draw_shaded_textured_triangle(x + size, y, t, 0, 0x4080C0, x, y + size, 0,
                                                    t, 0xC08040, x + size, y + size, t, t,
                                                    0x808080, 0, 0, kPage15, 0);
                   return area;
               }));

        snprintf(name, sizeof name, "sw_sprite_4bit_%d", size);
        report(name, pixels_per_second([&](int i) {
                   const int x = at(i), y = at(i + 5) % (512 - size);
                   sw_draw_textured_rect(x, y, size, size, 0, 0, 704, 300, kPage4);
                   return area;
               }));

        snprintf(name, sizeof name, "sw_sprite_15bit_%d", size);
        report(name, pixels_per_second([&](int i) {
                   const int x = at(i), y = at(i + 5) % (512 - size);
                   sw_draw_textured_rect(x, y, size, size, 0, 0, 0, 0, kPage15);
                   return area;
               }));
    }
    return 0;
}
