// Matching a textured draw to an entry of a CRC-named pack: the one
// tracked upload with an entry that still holds every VRAM pixel the draw
// can sample, and where the draw's first texel lies in that upload.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "textures/hd_texture_draw_query.h"

struct HdTexturePack;

struct HdTextureMatch {
    uint32_t hash;
    uint32_t clut; // 0xFFFFFFFF when the indexed entry was taken
    const char* path; // valid while the pack lives
    const char* text; // the Hashes.ini text, possibly empty
    uint64_t upload_serial;
    uint16_t upload_width, upload_height;
    uint16_t source_x, source_y; // of the pixel holding texel (u_min, v_min)
};

// 1 match (out filled), 0 none, 2 ambiguous (use no replacement), -1 an
// unusable query. out, when given, is zeroed first.
int hd_texture_pack_match(const HdTexturePack* pack, const HdTextureDrawQuery* query, HdTextureMatch* out);
// The same from a raw texture-page attribute word (page, depth in bits 7-8).
int hd_texture_pack_match_draw(const HdTexturePack* pack, uint32_t texpage_attribute, uint32_t clut_x,
                               uint32_t clut_y, uint8_t u_min, uint8_t u_max, uint8_t v_min, uint8_t v_max,
                               const uint16_t* vram, uint64_t vram_words, HdTextureMatch* out);
