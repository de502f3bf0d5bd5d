// Opening a CRC-named texture pack: finding its replacement folder under
// the root (numeric PNGs in the root itself, or Hashes.ini beside exactly
// one "*-texture-replacements" folder), indexing the PNGs by key with the
// Hashes.ini texts, and the pack's identity, which save states use to
// recognise the same pack again. Tracking, matching and decoding work on
// these fields later.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "textures/hd_texture_decode.h"
#include "textures/hd_texture_tracking.h"

struct HdTextureEntryRecord {
    uint32_t hash = 0;
    uint32_t clut = 0;
    std::string path; // UTF-8, lexically normal
    std::string alias; // the Hashes.ini text of the key, or empty
    bool duplicate = false; // a second file gave the same key
};

struct HdTexturePack {
    std::string root;
    std::string replacement_dir;
    std::unordered_map<uint64_t, HdTextureEntryRecord> entries;
    std::unordered_set<uint32_t> texture_hashes;
    uint32_t identity = 0;
    uint64_t png_count = 0;
    uint64_t duplicate_count = 0;
    uint64_t alias_count = 0;
    hd_texture::Tracking tracking;
    hd_texture::DecodeCache decode; // last: its worker stops first
};

// root is UTF-8; null or empty reads KELVANITE_HD_TEXTURE_ROOT at this call.
// 1 with *out set, or 0 with *out null and the reason copied into error
// (cut to fit).
int hd_texture_pack_create(const char* root, HdTexturePack** out, char* error, size_t error_size);

// Null is ignored.
void hd_texture_pack_destroy(HdTexturePack* pack);

// 0 for a null pack; never 0 otherwise.
uint32_t hd_texture_pack_identity(const HdTexturePack* pack);
