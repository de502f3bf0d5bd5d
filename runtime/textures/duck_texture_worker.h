// The background side of a hash-named pack: one thread per pack that
// writes texture dumps (always first) and decodes replacement images on
// request into a cache bounded by a byte budget; and the dumper's entry
// points that turn textured draws into dumps.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "textures/hd_texture_draw_query.h"

struct DuckTexturePack;

struct DuckTexturePixels {
    const uint8_t* rgba = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0; // width * 4
    void* handle = nullptr; // holds the image alive until released
};

// 1 ready; 0 queued or pending (ask again on a later draw); -1 failed,
// decoding off, or not a valid entry (0, past the last, ambiguous).
int duck_texture_pack_request_decode(DuckTexturePack* pack, uint64_t entry);

// 1 with *pixels filled and holding its own reference; 0 not ready; -1
// failed or bad arguments. *pixels is zeroed first.
int duck_texture_pack_acquire_decoded(DuckTexturePack* pack, uint64_t entry, DuckTexturePixels* pixels);

// Drops the reference and zeroes the record; null is ignored.
void duck_texture_pixels_release(DuckTexturePixels* pixels);

// Sets the decode budget and evicts least recently used images to fit it.
void duck_texture_pack_set_decode_budget(DuckTexturePack* pack, uint64_t bytes);

// Records the texture usage of one textured draw for dumping: 1 new usage,
// 0 none, -1 failure with the text in error (cut to fit; error may be null).
int duck_texture_pack_dump_draw(DuckTexturePack* pack, const HdTextureDrawQuery* query, int semi_transparent,
                                char* error, size_t size);

// Dumps what changed since the last checkpoint, keeping the usage: 1 or -1.
int duck_texture_pack_checkpoint_dumps(DuckTexturePack* pack, char* error, size_t size);

// Dumps all recorded usage and waits until every dump is written: 1 or -1.
int duck_texture_pack_flush_dumps(DuckTexturePack* pack, char* error, size_t size);

// Flushes, then forgets which names were dumped and clears the errors.
void duck_texture_pack_reset_dump(DuckTexturePack* pack);
