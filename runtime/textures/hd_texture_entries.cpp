// Hashes and entry queries of CRC-named packs; see hd_texture_entries.h.
#include "textures/hd_texture_entries.h"

#include <string.h>

#include "core/crc32.h"
#include "textures/hd_texture_names.h"
#include "textures/hd_texture_pack.h"

namespace {

// Computes the CRC-32 values that name an entry and answers questions about a pack without
// changing it. A palette is first copied out of its VRAM row and then hashed by the same routine
// as an upload's words, so equal words hash alike wherever they lie. Strings handed out point into
// the pack.
constexpr uint64_t kVramWords = 1024u * 512u;

} // namespace

uint32_t hd_texture_crc32_words_le(const uint16_t* words, size_t count)
{
    if (!words || !count)
        return 0;
    // bytes in a fixed order whatever the host's byte order
    uint8_t bytes[1024];
    // The running state starts as all ones and is inverted only once, after the last block, so
    // that the blocks chain.
    uint32_t crc = 0xFFFFFFFFu;
    while (count) {
        // The buffer takes 512 words a round: 1200 words go as 512, 512 and 176.
        const size_t n = count < sizeof bytes / 2 ? count : sizeof bytes / 2;
        for (size_t i = 0; i < n; ++i) {
            bytes[2 * i] = (uint8_t)words[i];
            bytes[2 * i + 1] = (uint8_t)(words[i] >> 8);
        }
        crc = crc32_update(crc, bytes, 2 * n);
        words += n;
        count -= n;
    }
    return ~crc;
}

uint32_t hd_texture_hash_clut(const uint16_t* vram, uint64_t vram_words, uint32_t clut_x, uint32_t clut_y,
                              uint32_t depth)
{
    if (!vram || vram_words < kVramWords || (depth != 0 && depth != 1))
        return 0;
    const uint32_t count = depth == 0 ? 16 : 256;
    uint16_t palette[256];
    const uint16_t* row = vram + (size_t)(clut_y & 511) * 1024;
    // With clut_x 1020 and 16 entries this reads columns 1020 to 1023, then 0 to 11 of the same
    // row.
    for (uint32_t i = 0; i < count; ++i)
        palette[i] = row[(clut_x + i) & 1023];
    return hd_texture_crc32_words_le(palette, count);
}

int hd_texture_pack_lookup(const HdTexturePack* pack, uint32_t hash, uint32_t clut, HdTextureEntryRef* out)
{
    if (out)
        memset(out, 0, sizeof *out);
    if (!pack)
        return -1;
    const auto found = pack->entries.find(hd_texture::entry_key(hash, clut));
    if (found == pack->entries.end())
        return 0;
    if (found->second.duplicate)
        return 2;
    if (out)
        *out = {found->second.hash, found->second.clut, found->second.path.c_str(), found->second.alias.c_str()};
    return 1;
}

int hd_texture_pack_has_texture(const HdTexturePack* pack, uint32_t hash)
{
    return pack && pack->texture_hashes.count(hash) ? 1 : 0;
}

void hd_texture_pack_get_info(const HdTexturePack* pack, HdTexturePackInfo* out)
{
    if (!out)
        return;
    memset(out, 0, sizeof *out);
    if (!pack)
        return;
    out->root = pack->root.c_str();
    out->replacement_dir = pack->replacement_dir.c_str();
    out->png_count = pack->png_count;
    // An ambiguous key still occupies one entry: 10 entries with 2 ambiguous leave 8 usable.
    out->usable_entries = pack->entries.size() - pack->duplicate_count;
    out->ambiguous_keys = pack->duplicate_count;
    out->hashes_ini_rows = pack->alias_count;
}
