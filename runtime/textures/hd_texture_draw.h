// Draw acquisition: the replacement image of one textured draw, looked up
// through the session's readers without ever waiting for a decode.
#pragma once
#include <stdint.h>

struct HdTextureImageHold;

struct GpuHdTextureImage {
    const uint8_t* pixels = nullptr; // RGBA8, rows top first; null when the renderer holds it already
    int32_t width = 0, height = 0, stride = 0;
    uint64_t key = 0;
    uint64_t generation = 0;
    int32_t origin_u = 0, origin_v = 0; // page texels of the image's top-left corner
    int32_t extent_u = 0, extent_v = 0; // texels the whole image covers
    // 1 CRC-named with a palette hash, 5 without; 2 hash-named part, 3 the
    // same with the semi-transparent marker; 4 composition
    int32_t kind = 0;
    HdTextureImageHold* hold = nullptr;
};

extern "C" {
// 1 with a filled image (release it whatever the answer), 0 with a cleared one.
int gpu_hd_textures_acquire_gl_draw(uint16_t texpage, uint16_t clut_x, uint16_t clut_y, const int32_t box[4],
                                    uint32_t window, int semi, GpuHdTextureImage* image);
int gpu_hd_textures_acquire_draw(uint16_t texpage, uint16_t clut_x, uint16_t clut_y, const int32_t box[4],
                                 uint32_t window, int semi, GpuHdTextureImage* image);
void gpu_hd_textures_release_image(GpuHdTextureImage* image);
}
