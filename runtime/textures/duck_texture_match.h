// Draw matching for hash-named packs: which replacement entries cover the
// texels a textured draw reads, found through the tracked uploads (by the
// hash of the whole upload) and through the page entries (by hashing the
// rectangle each one names, live), each placed in the draw's page.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "textures/duck_texture_name.h"
#include "textures/hd_texture_draw_query.h"

struct DuckTexturePack;

struct DuckTextureMatch {
    DuckTextureKey key;
    uint64_t entry = 0; // 1-based entry number, the decode handle
    const char* path = nullptr; // owned by the pack
    int32_t origin_u = 0; // the entry's texture rectangle, page texels
    int32_t origin_v = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t cover_u = 0; // the piece of the draw's UV box it covers
    int32_t cover_v = 0;
    uint16_t cover_width = 0;
    uint16_t cover_height = 0;
};

// 1 parts found, sorted (*count >= 1); 0 none; 2 ambiguous; -1 failure
// (bad arguments, over budget, more than 64 parts, capacity too small).
// *count is 0 unless the result is 1.
int duck_texture_pack_match_parts(DuckTexturePack* pack, const HdTextureDrawQuery* query, int semi_transparent,
                                  DuckTextureMatch* parts, size_t capacity, size_t* count);

// The single part covering the whole UV box: 1 with *out, 0 none, 2 more
// than one (or ambiguous), -1 failure.
int duck_texture_pack_match_draw(DuckTexturePack* pack, const HdTextureDrawQuery* query, int semi_transparent,
                                 DuckTextureMatch* out);
int duck_texture_pack_match(DuckTexturePack* pack, const HdTextureDrawQuery* query, DuckTextureMatch* out);
