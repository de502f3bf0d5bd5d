// The hashes hash-named packs name their textures by: XXH3-64 (seed 0,
// default secret) of VRAM words as little-endian bytes, rows top first.
// Packs made elsewhere match only when exactly these bytes are hashed.
#pragma once
#include <stddef.h>
#include <stdint.h>

// count consecutive words; null with count 0 is the empty string's hash,
// null otherwise or count above the whole VRAM (524288) gives 0.
uint64_t duck_texture_hash_words_le(const uint16_t* words, size_t count);

// The rectangle of the 1024 x 512 VRAM; 0 when vram is null or shorter than
// 524288 words, w or h is 0, or the rectangle passes a VRAM edge.
uint64_t duck_texture_hash_rect(const uint16_t* vram, uint64_t vram_words, uint16_t x, uint16_t y, uint16_t w,
                                uint16_t h);

// A w x h rectangle at (x, y) of a captured block `stride` words wide,
// which the caller keeps inside the block; h 0 is the empty string's hash.
uint64_t duck_texture_hash_block(const uint16_t* words, uint32_t stride, uint32_t x, uint32_t y, uint32_t w,
                                 uint32_t h);
