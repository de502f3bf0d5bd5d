// The two hashes of CRC-named packs (an upload's words, a draw's palette)
// and the read-only questions about a pack's entries: lookup by key,
// whether a texture hash occurs at all, and the pack's summary.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct HdTexturePack;

struct HdTextureEntryRef {
    uint32_t hash;
    uint32_t clut; // 0xFFFFFFFF: the indexed entry
    const char* path; // valid while the pack lives
    const char* text; // the Hashes.ini text, possibly empty
};

struct HdTexturePackInfo {
    const char* root;
    const char* replacement_dir;
    uint64_t png_count;
    uint64_t usable_entries; // entries minus ambiguous keys
    uint64_t ambiguous_keys;
    uint64_t hashes_ini_rows;
};

// CRC-32 of 16-bit words, each fed low byte first; 0 for no words.
uint32_t hd_texture_crc32_words_le(const uint16_t* words, size_t count);
// The palette hash of a draw: 16 (depth 0) or 256 (depth 1) words from
// row clut_y, wrapping to column 0 past column 1023. 0 for 15-bit draws
// and for a VRAM shorter than 1024 x 512 words.
uint32_t hd_texture_hash_clut(const uint16_t* vram, uint64_t vram_words, uint32_t clut_x, uint32_t clut_y,
                              uint32_t depth);

// -1 null pack, 0 no entry, 2 ambiguous, 1 found (out filled; zeroed first
// when given). No fallback to the indexed entry.
int hd_texture_pack_lookup(const HdTexturePack* pack, uint32_t hash, uint32_t clut, HdTextureEntryRef* out);
// 1 when some replacement file names this texture hash.
int hd_texture_pack_has_texture(const HdTexturePack* pack, uint32_t hash);
// Zeroes out, then fills it for a pack.
void hd_texture_pack_get_info(const HdTexturePack* pack, HdTexturePackInfo* out);
