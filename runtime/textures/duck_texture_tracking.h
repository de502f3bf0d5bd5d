// Where the texture data in VRAM came from, for hash-named packs: every
// CPU upload is kept as a captured source with its hash, upload entries
// say which VRAM still holds a source's words, and GPU writes cut them.
// Copies can be followed, and a reloaded pack can take the tracking over.
// One thread at a time (the one executing GPU commands) calls these.
#pragma once
#include <stdint.h>

struct DuckTexturePack;

// A finished CPU upload (the words are in vram already; x, y, w, h are
// taken as 16-bit values): 1 when tracked, 0 otherwise.
int duck_texture_pack_track_upload(DuckTexturePack* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                   const uint16_t* vram, uint64_t vram_words);

// VRAM written by anything but a tracked upload; may wrap at the right and
// bottom edges; larger than the whole VRAM resets the tracking.
void duck_texture_pack_invalidate(DuckTexturePack* pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

// Forget all tracking (recorded texture usage is dumped first).
void duck_texture_pack_reset_tracking(DuckTexturePack* pack);

// Around a VRAM-to-VRAM copy: begin before the GPU copies (1 when the copy
// is followed; on 0 the caller invalidates the destination), end right
// after it, only after a 1 (1 when completed).
int duck_texture_pack_begin_copy(DuckTexturePack* pack, uint32_t src_x, uint32_t src_y, uint32_t dst_x,
                                 uint32_t dst_y, uint32_t w, uint32_t h, const uint16_t* vram, uint64_t vram_words);
int duck_texture_pack_end_copy(DuckTexturePack* pack, const uint16_t* vram, uint64_t vram_words);

// Hands origin's tracking to target (a pack opened to replace it): 1 on
// success or when both are one pack, 0 with target unchanged otherwise.
int duck_texture_pack_copy_tracking(DuckTexturePack* target, DuckTexturePack* origin);
