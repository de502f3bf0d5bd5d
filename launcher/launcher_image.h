// The launcher's pictures: image files (PNG, JPEG, TGA) decoded to RGBA
// pixels, and the same as OpenGL textures, optionally with the top-left
// colour keyed out. Texture calls need the launcher's context current.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct LauncherTexture {
    uint32_t id; // 0: not loaded
    int32_t w, h;
};

// Most pixels a texture may hold (4096 x 4096).
constexpr int64_t kLauncherImageMaxPixels = 16777216;

// RGBA pixels, rows top to bottom; release with launcher_image_free.
uint8_t* launcher_image_load_rgba(const char* path, int32_t* out_w, int32_t* out_h);
void launcher_image_free(uint8_t* pixels);

// The size an image's header gives (JPEG, PNG or TGA); 0 when none is
// recognised or a side is not positive.
int launcher_image_header(const uint8_t* data, size_t size, int32_t* w, int32_t* h);
// The texture path's checks and decode over bytes in memory: the header,
// the pixel limit and the largest side `max_side`, then the RGBA pixels.
uint8_t* launcher_image_decode_checked(const uint8_t* data, size_t size, int32_t max_side, int32_t* w, int32_t* h);
// Clears the alpha of every pixel within `tolerance` (per channel) of the
// top-left pixel's colour.
void launcher_image_colorkey(uint8_t* rgba, int32_t w, int32_t h, int tolerance);

LauncherTexture launcher_texture_load(const char* path);
LauncherTexture launcher_texture_load_colorkey(const char* path, int tolerance);
void launcher_texture_free(LauncherTexture* texture);
