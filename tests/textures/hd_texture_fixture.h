// A CRC-named pack built in memory for tracking and matching tests: its
// entries are set directly, uploads carry words made from a seed, and the
// VRAM is a plain 1024 x 512 array.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "textures/hd_texture_draw_query.h"
#include "textures/hd_texture_names.h"
#include "textures/hd_texture_pack.h"
#include "textures/hd_texture_tracking.h"

namespace hdtest {

inline void add_entry(HdTexturePack& pack, uint32_t hash, uint32_t clut, bool ambiguous = false)
{
    HdTextureEntryRecord e{hash, clut, "/pack/" + std::to_string(hash) + "-" + std::to_string(clut) + ".png", "",
                           ambiguous};
    pack.entries[hd_texture::entry_key(hash, clut)] = e;
    pack.texture_hashes.insert(hash);
}

inline std::vector<uint16_t> words(uint32_t width, uint32_t height, uint32_t seed)
{
    std::vector<uint16_t> w((size_t)width * height);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = (uint16_t)(seed * 7919u + i * 31u);
    return w;
}

// Tracks an upload of seeded words; answers its CRC-32 (0 when refused).
inline uint32_t upload(HdTexturePack& pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t seed)
{
    const std::vector<uint16_t> w = words(width, height, seed);
    uint32_t crc = 0;
    hd_texture_pack_track_upload(&pack, x, y, width, height, w.data(), w.size(), &crc);
    return crc;
}

inline const hd_texture::Upload* newest(const HdTexturePack& pack)
{
    return pack.tracking.uploads.empty() ? nullptr : &pack.tracking.uploads.back();
}

// A draw over texels [0, u_max] x [0, v_max] of the page at page_x, row 0.
inline HdTextureDrawQuery query(const std::vector<uint16_t>& vram, uint16_t page_x, uint8_t depth, uint8_t u_max,
                                uint8_t v_max)
{
    HdTextureDrawQuery q;
    q.page_x = page_x;
    q.depth = depth;
    q.u_max = u_max;
    q.v_max = v_max;
    q.vram = vram.data();
    q.vram_words = vram.size();
    return q;
}

} // namespace hdtest
