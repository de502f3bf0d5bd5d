// The per-draw question both texture-pack readers answer: which VRAM words
// a textured draw reads (its page, depth and texel box after the texture
// window) and which palette it reads them with.
#pragma once
#include <stdint.h>

enum : uint8_t { HD_TEXTURE_DEPTH_4 = 0, HD_TEXTURE_DEPTH_8 = 1, HD_TEXTURE_DEPTH_15 = 2 };

struct HdTextureDrawQuery {
    uint16_t page_x = 0; // VRAM words, (attribute & 15) * 64
    uint16_t page_y = 0; // 0 or 256
    uint8_t depth = 0;
    uint8_t u_min = 0, u_max = 0; // inclusive, relative to the page
    uint8_t v_min = 0, v_max = 0;
    uint16_t clut_x = 0; // VRAM words
    uint16_t clut_y = 0;
    const uint16_t* vram = nullptr; // the 1024 x 512 words the draw reads
    uint64_t vram_words = 0;
};
