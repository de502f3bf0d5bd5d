// Opening a hash-named texture pack folder: its "replacements" folder is
// walked (bounded in entries, depth and files), every image whose name is
// a texture name is indexed, and config.yaml is read last. Problems with
// single files or lines become notes; only a bad root, an unreadable folder
// or an exceeded limit fails the opening.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "textures/duck_texture_config.h"

struct DuckTexturePack;

struct DuckTexturePackInfo {
    const char* root;
    const char* notes;
    uint64_t replacements;
    uint64_t ambiguous;
    uint64_t ignored;
    uint64_t dumps_queued;
    uint64_t dirty_sources;
    uint64_t palette_records;
    uint64_t snapshot_bytes;
    uint64_t images_decoded;
    uint64_t images_evicted;
    uint64_t decoded_bytes;
};

// root is UTF-8: the pack folder or its "replacements" folder. 1 with *out
// set, or 0 with *out null and the reason copied into error (cut to fit).
int duck_texture_pack_create(const char* root, DuckTexturePack** out, char* error, size_t error_size);

// Writes out every pending dump first, then stops the pack's worker and
// frees it. Null is ignored.
void duck_texture_pack_destroy(DuckTexturePack* pack);

// Zeroes *info and fills it for a pack; the texts stay valid until the next
// call on the pack or its destruction.
void duck_texture_pack_get_info(DuckTexturePack* pack, DuckTexturePackInfo* info);

// The pack's config.yaml options; all zero for a null pack.
void duck_texture_pack_get_config(const DuckTexturePack* pack, DuckTexturePackConfig* config);

// 1 when replacements are to be scaled with a linear filter.
int duck_texture_pack_linear_filter(const DuckTexturePack* pack);

// The tracking revision; 0 for a null pack.
uint64_t duck_texture_pack_revision(const DuckTexturePack* pack);
