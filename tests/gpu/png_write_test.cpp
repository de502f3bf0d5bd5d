// The PNG writer against zlib (chunk CRCs, the stored stream) and a
// standard decoder (the pixels), at the block-size edges.
#include "gpu/png_write.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Appends each piece to the vector passed as ctx, so the file can be checked in memory. Returning
// 1 tells the writer to go on.
int vec_sink(void* ctx, const void* data, size_t len)
{
    auto* v = (std::vector<uint8_t>*)ctx;
    v->insert(v->end(), (const uint8_t*)data, (const uint8_t*)data + len);
    return 1;
}

// The casts come before the shifts because a byte promotes to signed int, where a top byte of 0x80
// or more shifted by 24 would not fit.
uint32_t be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Splits the file, checking the signature and each chunk's CRC with zlib.
std::vector<Chunk> chunks_of(const std::vector<uint8_t>& f)
{
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> out;
    EXPECT_GE(f.size(), 8u);
    EXPECT_EQ(0, memcmp(f.data(), sig, 8));
    size_t at = 8;
    // Twelve bytes are the least a chunk takes: length, type and CRC, with the length counting
    // only the data. A chunk that runs past the end stops the loop, and the size check below then
    // fails.
    while (at + 12 <= f.size()) {
        uint32_t len = be32(&f[at]);
        if (at + 12 + len > f.size()) break;
        Chunk c{std::string((const char*)&f[at + 4], 4), std::vector<uint8_t>(&f[at + 8], &f[at + 8] + len)};
        // The CRC covers the type and the data but not the length field, hence 4 + len bytes from
        // the type on.
        uint32_t crc = (uint32_t)crc32(0, &f[at + 4], 4 + len);
        EXPECT_EQ(crc, be32(&f[at + 8 + len])) << c.type;
        out.push_back(c);
        at += 12 + len;
    }
    EXPECT_EQ(at, f.size());
    return out;
}

// The i >> 8 term keeps the bytes from repeating every 256: px[0] is 3 and px[256] is 10. Data
// read from a wrong offset is then less likely to match by chance.
std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> px(n);
    for (size_t i = 0; i < n; ++i) px[i] = (uint8_t)(i * 131 + (i >> 8) * 7 + 3);
    return px;
}

// blocks and last_len describe the stored blocks expected for the raw stream, each holding at most
// 65535 bytes. For 320 x 240 RGB the stream has 240 * 961 = 230640 bytes: three full blocks and
// 34035 in the fourth.
struct BlockCase {
    uint32_t w, h;
    int channels;
    size_t blocks;
    uint32_t last_len;
};

class PngBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(PngBlocks, StoredStreamAndPixelsReadBack)
{
    const BlockCase& c = GetParam();
    std::vector<uint8_t> px = pattern((size_t)c.w * c.h * c.channels);
    std::vector<uint8_t> file;
    ASSERT_EQ(1, png_write_image(vec_sink, &file, px.data(), c.w, c.h, c.channels));
    // The size is computed from the dimensions alone and must match what the writer really sends.
    EXPECT_EQ(png_file_size(c.w, c.h, c.channels), file.size());

    std::vector<Chunk> ch = chunks_of(file);
    ASSERT_EQ(3u, ch.size());
    EXPECT_EQ("IHDR", ch[0].type);
    ASSERT_EQ(13u, ch[0].data.size());
    EXPECT_EQ(c.w, be32(&ch[0].data[0]));
    EXPECT_EQ(c.h, be32(&ch[0].data[4]));
    // Byte 9 of IHDR follows the two 4-byte dimensions and the bit depth; it is the colour type, 6
    // for RGBA and 2 for RGB.
    EXPECT_EQ(c.channels == 4 ? 6 : 2, ch[0].data[9]);
    EXPECT_EQ("IDAT", ch[1].type);
    EXPECT_EQ("IEND", ch[2].type);
    EXPECT_TRUE(ch[2].data.empty());

    // the raw stream: filter byte 0 before every row
    std::vector<uint8_t> raw;
    size_t row = (size_t)c.w * c.channels;
    for (uint32_t y = 0; y < c.h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), px.begin() + y * row, px.begin() + (y + 1) * row);
    }

    // walk the stored blocks by hand: BFINAL only on the last, NLEN = ~LEN
    const std::vector<uint8_t>& z = ch[1].data;
    ASSERT_GE(z.size(), 6u);
    EXPECT_EQ(0x78, z[0]);
    EXPECT_EQ(0x01, z[1]);
    size_t at = 2, blocks = 0, got = 0;
    uint32_t len = 0;
    bool final = false;
    // A stored block has a 5-byte header: a flag byte, then LEN and NLEN, low byte first. Stored
    // data ends on a byte boundary, so the next header starts right after it.
    while (!final && at + 5 <= z.size()) {
        final = (z[at] & 1) != 0;
        EXPECT_EQ(0, z[at] & 6) << "block type";
        len = z[at + 1] | z[at + 2] << 8;
        uint32_t nlen = z[at + 3] | z[at + 4] << 8;
        EXPECT_EQ(0xFFFFu, len ^ nlen);
        at += 5 + len;
        got += len;
        ++blocks;
    }
    EXPECT_TRUE(final);
    EXPECT_EQ(c.blocks, blocks);
    EXPECT_EQ(c.last_len, len);
    EXPECT_EQ(raw.size(), got);
    // Four bytes remain after the last block, the Adler-32 of the raw stream.
    EXPECT_EQ(at + 4, z.size());

    // zlib inflates it (and checks the Adler-32) to the raw stream
    std::vector<uint8_t> inflated(raw.size() + 16);
    uLongf out_len = inflated.size();
    ASSERT_EQ(Z_OK, uncompress(inflated.data(), &out_len, z.data(), z.size()));
    inflated.resize(out_len);
    EXPECT_EQ(raw, inflated);
    EXPECT_EQ((uint32_t)adler32(1, raw.data(), raw.size()), be32(&z[z.size() - 4]));

    int dw = 0, dh = 0, dn = 0;
    unsigned char* dec = stbi_load_from_memory(file.data(), (int)file.size(), &dw, &dh, &dn, c.channels);
    ASSERT_NE(nullptr, dec);
    EXPECT_EQ((int)c.w, dw);
    EXPECT_EQ((int)c.h, dh);
    EXPECT_EQ(c.channels, dn);
    EXPECT_EQ(0, memcmp(dec, px.data(), px.size()));
    stbi_image_free(dec);
}

// raw bytes h * (w * channels + 1): 4; 65535 (28 x 771 RGB, 64 x 255 RGBA);
// 65536 (85 x 256 RGB) splits 65535 + 1; a 3-block picture
INSTANTIATE_TEST_SUITE_P(Edges, PngBlocks,
                         ::testing::Values(BlockCase{1, 1, 3, 1, 4}, BlockCase{1, 1, 4, 1, 5},
                                           BlockCase{28, 771, 3, 1, 65535}, BlockCase{85, 256, 3, 2, 1},
                                           BlockCase{64, 255, 4, 1, 65535}, BlockCase{320, 240, 3, 4, 34035}));

TEST(PngWrite, OneByOneHoldsTheAdlerOfItsFourRawBytes)
{
    const uint8_t px[3] = {0x12, 0x34, 0x56};
    std::vector<uint8_t> file;
    ASSERT_EQ(1, png_write_image(vec_sink, &file, px, 1, 1, 3));
    std::vector<Chunk> ch = chunks_of(file);
    ASSERT_EQ(3u, ch.size());
    // The zlib header, a final stored block with LEN 4 and NLEN 0xFFFB, then the filter byte and
    // the three colour bytes.
    const std::vector<uint8_t> want = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0x12, 0x34, 0x56};
    ASSERT_EQ(want.size() + 4, ch[1].data.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), ch[1].data.begin()));
    // a = 1 + 0 + 0x12 + 0x34 + 0x56, b = the running sums
    uint32_t a = 1 + 0x12 + 0x34 + 0x56, b = 1 + (1 + 0x12) + (1 + 0x12 + 0x34) + a;
    EXPECT_EQ(b << 16 | a, be32(&ch[1].data[want.size()]));
}

TEST(PngWrite, RefusesWhatCannotBeAPng)
{
    // Only 16 bytes back the pixel pointer, so the huge sizes must be refused before a row is
    // read.
    const uint8_t px[16] = {};
    std::vector<uint8_t> file;
    struct {
        uint32_t w, h;
        int channels;
    } bad[] = {{0, 1, 3}, {1, 0, 3}, {1, 1, 2}, {1, 1, 1}, {0x7FFFFFFF, 2, 4}, {0x80000000u, 1, 3}};
    for (auto& b : bad) {
        EXPECT_EQ(0u, png_file_size(b.w, b.h, b.channels)) << b.w << "x" << b.h;
        EXPECT_EQ(0, png_write_image(vec_sink, &file, px, b.w, b.h, b.channels));
    }
    // Refusal comes before any output: not even the signature has reached the sink.
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(0, png_write_image(nullptr, &file, px, 1, 1, 3));
    EXPECT_EQ(0, png_write_image(vec_sink, &file, nullptr, 1, 1, 3));
    EXPECT_EQ(0, png_write_channels(nullptr, px, 1, 1));
}

struct FailAt {
    size_t limit, seen = 0;
};

// Refuses a piece as a whole once it would pass the limit, and counts only what it accepted. A
// total equal to the limit still fits.
int failing_sink(void* ctx, const void*, size_t len)
{
    auto* f = (FailAt*)ctx;
    if (f->seen + len > f->limit) return 0;
    f->seen += len;
    return 1;
}

TEST(PngWrite, AnySinkErrorFailsTheWrite)
{
    std::vector<uint8_t> px = pattern(85 * 256 * 3);
    size_t total = (size_t)png_file_size(85, 256, 3);
    // The limits break the write at different depths: at its first byte, inside the signature,
    // inside the pixel data, and one byte short of the end.
    for (size_t limit : {(size_t)0, (size_t)7, (size_t)65535, total - 1}) {
        FailAt f{limit};
        EXPECT_EQ(0, png_write_image(failing_sink, &f, px.data(), 85, 256, 3)) << limit;
    }
    FailAt f{total};
    EXPECT_EQ(1, png_write_image(failing_sink, &f, px.data(), 85, 256, 3));
}

TEST(PngWrite, WritesRgbToAStream)
{
    std::vector<uint8_t> px = pattern(7 * 5 * 3);
    FILE* fp = tmpfile();
    ASSERT_NE(nullptr, fp);
    ASSERT_EQ(1, png_write_channels(fp, px.data(), 7, 5));
    // The position after the write equals the file size, so the writer has left the stream open at
    // its end. It must be rewound before reading.
    long n = ftell(fp);
    EXPECT_EQ((long)png_file_size(7, 5, 3), n);
    rewind(fp);
    std::vector<uint8_t> file((size_t)n);
    ASSERT_EQ((size_t)n, fread(file.data(), 1, file.size(), fp));
    fclose(fp);
    int dw, dh, dn;
    unsigned char* dec = stbi_load_from_memory(file.data(), (int)file.size(), &dw, &dh, &dn, 3);
    ASSERT_NE(nullptr, dec);
    EXPECT_EQ(0, memcmp(dec, px.data(), px.size()));
    stbi_image_free(dec);
}

} // namespace
