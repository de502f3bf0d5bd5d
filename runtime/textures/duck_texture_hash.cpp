// Streaming XXH3-64 over words turned into little-endian bytes in a stack
// buffer, so hashing allocates nothing and agrees on any host byte order.
#include "textures/duck_texture_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

// Feeds 16-bit words to one running XXH3 state in chunks and returns the digest. Consecutive words
// and rectangles go through the same feed, so equal words in equal order hash alike, wherever they
// were read from.
constexpr size_t kVramWords = 1024 * 512;
constexpr size_t kChunkWords = 1024;

void feed(XXH3_state_t* st, const uint16_t* words, size_t count)
{
    unsigned char buf[kChunkWords * 2];
    while (count) {
        // Chunk borders do not affect a streamed digest: 2500 words go in as 1024, 1024 and 452.
        const size_t n = count < kChunkWords ? count : kChunkWords;
        for (size_t i = 0; i < n; ++i) {
            buf[2 * i] = (unsigned char)(words[i] & 0xFF);
            buf[2 * i + 1] = (unsigned char)(words[i] >> 8);
        }
        XXH3_64bits_update(st, buf, n * 2);
        words += n;
        count -= n;
    }
}

} // namespace

uint64_t duck_texture_hash_words_le(const uint16_t* words, size_t count)
{
    if (count > kVramWords || (!words && count))
        return 0;
    XXH3_state_t st;
    XXH3_64bits_reset(&st);
    if (count)
        feed(&st, words, count);
    return XXH3_64bits_digest(&st);
}

uint64_t duck_texture_hash_block(const uint16_t* words, uint32_t stride, uint32_t x, uint32_t y, uint32_t w,
                                 uint32_t h)
{
    XXH3_state_t st;
    XXH3_64bits_reset(&st);
    // Rows follow each other without the words between them, so a rectangle hashes the same in
    // VRAM at stride 1024 as in a narrow captured block.
    for (uint32_t row = 0; row < h; ++row)
        feed(&st, words + (size_t)(y + row) * stride + x, w);
    return XXH3_64bits_digest(&st);
}

uint64_t duck_texture_hash_rect(const uint16_t* vram, uint64_t vram_words, uint16_t x, uint16_t y, uint16_t w,
                                uint16_t h)
{
    if (!vram || vram_words < kVramWords || w == 0 || h == 0 || (uint32_t)x + w > 1024 || (uint32_t)y + h > 512)
        return 0;
    return duck_texture_hash_block(vram, 1024, x, y, w, h);
}
