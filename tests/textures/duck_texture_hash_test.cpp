// Texture hashes against the library's one-shot XXH3-64 of byte strings
// spelt out here, so a wrong byte order, variant, seed or row walk shows.
#include "textures/duck_texture_hash.h"

#include <gtest/gtest.h>
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <vector>

namespace {

uint64_t xxh(const std::vector<uint8_t>& b) { return XXH3_64bits(b.data(), b.size()); }

// The byte string of words: low byte first.
std::vector<uint8_t> le(const uint16_t* w, size_t n)
{
    std::vector<uint8_t> b;
    for (size_t i = 0; i < n; ++i) {
        b.push_back((uint8_t)w[i]);
        b.push_back((uint8_t)(w[i] >> 8));
    }
    return b;
}

std::vector<uint16_t> pattern_vram()
{
    std::vector<uint16_t> v(1024 * 512);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = (uint16_t)(i * 40503u ^ (i >> 7));
    return v;
}

TEST(DuckTextureHash, WordsAreHashedLowByteFirst)
{
    const uint16_t w[] = {0x1234, 0xABCD};
    EXPECT_EQ(duck_texture_hash_words_le(w, 2), xxh({0x34, 0x12, 0xCD, 0xAB}));
    EXPECT_NE(duck_texture_hash_words_le(w, 2), xxh({0x12, 0x34, 0xAB, 0xCD}));
    // the empty string under seed 0 and the default secret
    EXPECT_EQ(duck_texture_hash_words_le(w, 0), 0x2D06800538D394C2ull);
    EXPECT_EQ(duck_texture_hash_words_le(nullptr, 0), 0x2D06800538D394C2ull);
    EXPECT_EQ(duck_texture_hash_words_le(nullptr, 1), 0u);
}

TEST(DuckTextureHash, WholeVramIsTheLimitAndChunksJoinSeamlessly)
{
    const std::vector<uint16_t> v = pattern_vram();
    std::vector<uint16_t> longer(v);
    longer.push_back(7);
    EXPECT_EQ(duck_texture_hash_words_le(v.data(), v.size()), xxh(le(v.data(), v.size())));
    EXPECT_EQ(duck_texture_hash_words_le(longer.data(), longer.size()), 0u);
    // a count just past one stack chunk
    EXPECT_EQ(duck_texture_hash_words_le(v.data(), 1025), xxh(le(v.data(), 1025)));
}

TEST(DuckTextureHash, RectanglesWalkRowsAndStopAtVramEdges)
{
    const std::vector<uint16_t> v = pattern_vram();
    struct R {
        uint16_t x, y, w, h;
        bool hashed;
    };
    const R cases[] = {
        {1000, 500, 24, 12, true}, // x + w = 1024, y + h = 512
        {0, 0, 1024, 2, true},     // a row longer than one chunk
        {3, 7, 5, 4, true},
        {1001, 0, 24, 1, false},
        {0, 501, 1, 12, false},
        {3, 7, 0, 4, false},
        {3, 7, 5, 0, false},
    };
    for (const R& r : cases) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
        const uint64_t got = duck_texture_hash_rect(v.data(), v.size(), r.x, r.y, r.w, r.h);
        if (!r.hashed) {
            EXPECT_EQ(got, 0u);
            continue;
        }
        std::vector<uint8_t> bytes;
        for (uint32_t row = r.y; row < (uint32_t)r.y + r.h; ++row) {
            const std::vector<uint8_t> part = le(&v[row * 1024 + r.x], r.w);
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, xxh(bytes));
    }
    EXPECT_EQ(duck_texture_hash_rect(v.data(), v.size() - 1, 0, 0, 1, 1), 0u);
    EXPECT_EQ(duck_texture_hash_rect(nullptr, v.size(), 0, 0, 1, 1), 0u);
    // a block of a captured source agrees with the same place in VRAM
    std::vector<uint16_t> snap;
    for (uint32_t row = 10; row < 30; ++row)
        snap.insert(snap.end(), &v[row * 1024 + 100], &v[row * 1024 + 164]);
    EXPECT_EQ(duck_texture_hash_block(snap.data(), 64, 5, 3, 17, 9), duck_texture_hash_rect(v.data(), v.size(), 105, 13, 17, 9));
}

} // namespace
