// Probe and decode against images made here (stb_image_write, libwebp) and
// headers written by hand for the size limits, so no fixture can drift.
#include "textures/texture_image.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <string.h>

#include <string>
#include <vector>

#ifdef TEXTURE_TEST_WEBP
#include <webp/encode.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// stb may deliver an image in several calls, so each piece is added to the end of the vector
// behind ctx.
void append(void* ctx, void* data, int size)
{
    auto* out = static_cast<Bytes*>(ctx);
    out->insert(out->end(), (uint8_t*)data, (uint8_t*)data + size);
}

Bytes png(const Bytes& pixels, int w, int h, int channels)
{
    Bytes out;
    // The last argument is the row stride in bytes; rows are packed without padding.
    stbi_write_png_to_func(append, &out, w, h, channels, pixels.data(), w * channels);
    return out;
}

Bytes jpg(const Bytes& rgb, int w, int h)
{
    Bytes out;
    stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), 95);
    return out;
}

// PNG stores its numbers high byte first.
void be32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back((uint8_t)(v >> s));
}

// The CRC-32 that PNG uses, worked out bit by bit: the register starts with all bits set and is
// inverted at the end.
uint32_t crc(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// A PNG signature and IHDR of any size, nothing after: enough for a probe.
Bytes png_header(uint32_t w, uint32_t h)
{
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 13 is the length of the IHDR data: width, height and five single bytes.
    be32(b, 13);
    const size_t type_at = b.size();
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    be32(b, w);
    be32(b, h);
    // 8 bits a channel and colour type 6, RGBA; compression, filter and interlace are 0.
    b.insert(b.end(), {8, 6, 0, 0, 0});
    // The CRC starts at the type, not at the length before it: 4 + 13 bytes.
    be32(b, crc(&b[type_at], 17));
    return b;
}

// The error text goes in as "stale", so a successful probe must clear it and a failed one must
// replace it. An empty result means success.
std::string probe_error(const Bytes& b, uint64_t limit = 64ull << 20)
{
    TextureImageProbe p;
    std::string error = "stale";
    const bool ok = texture_image_probe(b.data(), b.size(), limit, p, error);
    EXPECT_EQ(ok, error.empty()) << error;
    return error;
}

TEST(TextureImage, RecognitionAndLimits)
{
    // The cases keep only pointers into these two strings, which must therefore outlive the loop.
    const std::string budget = "texture image exceeds decoded RGBA budget (maximum 64 MiB)";
    const std::string sides = "texture image dimensions exceed 8192 pixels per side";
    const Bytes whole = png_header(2, 2);
    // 20 bytes end after the width, so the height is missing.
    const Bytes cut_header(whole.begin(), whole.begin() + 20);
    // The limits are met exactly: 8192 x 2048 x 4 bytes is 64 MiB and passes, one row more fails;
    // 2 x 2 needs 16 bytes, so 15 is refused and 16 is enough.
    struct Case {
        Bytes bytes;
        uint64_t limit;
        const char* error;
    } cases[] = {
        {png_header(8192, 2048), 64ull << 20, ""},
        {png_header(8192, 2048), 1ull << 40, ""}, // a larger limit counts as 64 MiB
        {png_header(8192, 2049), 64ull << 20, budget.c_str()},
        {png_header(8193, 1), 64ull << 20, sides.c_str()},
        {png_header(1, 8193), 64ull << 20, sides.c_str()},
        {png_header(2, 2), 0, budget.c_str()},
        {png_header(2, 2), 15, budget.c_str()},
        {png_header(2, 2), 16, ""},
        {cut_header, 64ull << 20,
         "malformed PNG texture image header"},
        {Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0}, 64ull << 20, "malformed JPEG texture image header"},
        {Bytes{0xFF}, 64ull << 20, "texture image must be PNG, JPEG, or WebP"},
        {Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B'}, 64ull << 20, "texture image must be PNG, JPEG, or WebP"},
        {Bytes{'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}, 64ull << 20,
         "texture image must be PNG, JPEG, or WebP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(probe_error(c.bytes, c.limit), c.error);
    }
    TextureImageProbe p;
    std::string error;
    EXPECT_FALSE(texture_image_probe(nullptr, 0, 1 << 20, p, error));
    EXPECT_EQ(error, "texture image is empty");
    const Bytes h = png_header(8192, 2048);
    ASSERT_TRUE(texture_image_probe(h.data(), h.size(), 64ull << 20, p, error));
    EXPECT_EQ(p.width, 8192u);
    EXPECT_EQ(p.height, 2048u);
    EXPECT_EQ(p.format, (uint32_t)TEXTURE_IMAGE_PNG);
    // the encoded limit is checked before the bytes are read
    EXPECT_FALSE(texture_image_probe(h.data(), (64u << 20) + 1, 64ull << 20, p, error));
    // The size passed is one over the limit while h holds 33 bytes. If the check moved behind a
    // read near the stated end, that read would run past the buffer.
    EXPECT_EQ(error, "texture image exceeds 64 MiB encoded limit");
}

TEST(TextureImage, PngAndJpegDecodeToRgba)
{
    std::string error;
    DecodedTextureImage img;
    // grey: R = G = B, alpha filled in
    const Bytes grey = png({0, 80, 160, 255, 7, 9}, 3, 2, 1);
    ASSERT_TRUE(texture_image_decode(grey.data(), grey.size(), 1 << 20, img, error)) << error;
    ASSERT_EQ(img.rgba.size(), 3u * 2 * 4);
    EXPECT_EQ(img.width, 3u);
    EXPECT_EQ(img.height, 2u);
    // Bytes 4 to 7 are the second pixel, whose grey was 80.
    EXPECT_EQ(Bytes(img.rgba.begin() + 4, img.rgba.begin() + 8), (Bytes{80, 80, 80, 255}));
    // RGBA keeps its alpha
    const Bytes rgba = {10, 20, 30, 0, 40, 50, 60, 128};
    const Bytes two = png(rgba, 2, 1, 4);
    ASSERT_TRUE(texture_image_decode(two.data(), two.size(), 1 << 20, img, error)) << error;
    // The first pixel has alpha 0 and still keeps 10, 20, 30, so colours are not multiplied by
    // alpha.
    EXPECT_EQ(img.rgba, rgba);
    // JPEG is lossy: a flat colour comes back close
    const Bytes flat(16 * 8 * 3, 200);
    const Bytes j = jpg(flat, 16, 8);
    TextureImageProbe p;
    ASSERT_TRUE(texture_image_probe(j.data(), j.size(), 1 << 20, p, error)) << error;
    EXPECT_EQ(p.format, (uint32_t)TEXTURE_IMAGE_JPEG);
    ASSERT_TRUE(texture_image_decode(j.data(), j.size(), 1 << 20, img, error)) << error;
    ASSERT_EQ(img.rgba.size(), 16u * 8 * 4);
    EXPECT_NEAR(img.rgba[0], 200, 3);
    EXPECT_EQ(img.rgba[3], 255);
    // a cut payload fails and leaves the image empty
    Bytes cut(two.begin(), two.end() - 20);
    // The 20 bytes cut are the 12 of IEND, the IDAT's CRC and the last 4 of its data. The header
    // stays whole, so it is decoding that fails.
    EXPECT_FALSE(texture_image_decode(cut.data(), cut.size(), 1 << 20, img, error));
    EXPECT_EQ(error, "malformed PNG/JPEG texture image payload");
    // img still held the JPEG's pixels, so the failed decode has to clear them.
    EXPECT_TRUE(img.rgba.empty());
    EXPECT_EQ(img.width, 0u);
}

#ifdef TEXTURE_TEST_WEBP
TEST(TextureImage, StillWebpWithAlphaDecodesAndAnimationIsRefused)
{
    // No alpha is 0 here: libwebp's simple lossless encoder may change the colour of fully
    // transparent pixels, and the exact comparison would then fail.
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 9, 0, 0, 255, 77, 1, 2, 3, 4};
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(rgba.data(), 2, 2, 8, &out);
    ASSERT_GT(n, 0u);
    // The bytes are copied so that the encoder's own buffer can be released at once with WebPFree.
    const Bytes webp(out, out + n);
    WebPFree(out);
    std::string error;
    DecodedTextureImage img;
    ASSERT_TRUE(texture_image_decode(webp.data(), webp.size(), 1 << 20, img, error)) << error;
    EXPECT_EQ(img.rgba, rgba);
    Bytes broken = webp;
    // The RIFF header now promises 4 bytes more than there are.
    broken.resize(broken.size() - 4);
    EXPECT_FALSE(texture_image_decode(broken.data(), broken.size(), 1 << 20, img, error));
    EXPECT_EQ(error, "malformed WebP texture image payload");

    // an extended header that declares animation, 16 x 16
    Bytes anim = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,
                  0x02, 0, 0, 0, 15, 0, 0, 15, 0, 0};
    // The RIFF size 22 is the 30 bytes less the first 8, flag 0x02 marks animation, and the sides
    // are stored less one, so 15 means 16.
    EXPECT_EQ(probe_error(anim), "animated WebP texture images are unsupported");
    EXPECT_FALSE(texture_image_decode(anim.data(), anim.size(), 1 << 20, img, error));
    EXPECT_EQ(error, "animated WebP texture images are unsupported");
    // RIFF and WEBP are enough to be taken for WebP, so the unknown chunk gives a malformed header
    // and not the unknown format error.
    Bytes junk = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P', 'X', 'X', 'X', 'X'};
    EXPECT_EQ(probe_error(junk), "malformed WebP texture image header");
}
#endif

} // namespace
