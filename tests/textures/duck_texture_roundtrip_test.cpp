// A dumped texture, moved into the pack's replacements, replaces the very
// texture it was dumped from: the dumper's names and the matcher's lookups
// must agree on every hash, palette range and placement.
#include <gtest/gtest.h>

#include "duck_scene.h"
#include "textures/texture_image.h"

namespace {

uint16_t indices(uint32_t c, uint32_t r)
{
    uint16_t w = 0;
    for (uint32_t f = 0; f < 4; ++f)
        w |= (uint16_t)((2 + (c * 4 + f + 3 * r) % 8) << (4 * f)); // indices 2..9
    return w;
}

TEST(DuckRoundTrip, DumpBecomesTheReplacementOfItsTexture)
{
    psxtest::DuckScene s;
    for (uint32_t i = 0; i < 16; ++i)
        s.at(48 + i, 480) = (uint16_t)(0x8000 * (i == 4) + i * 0x0843 + 3);
    ASSERT_EQ(s.upload_fn(64, 0, 8, 32, indices), 1);
    const HdTextureDrawQuery q = s.query(64, 0, 0, 0, 0, 31, 31, 48, 480);
    ASSERT_EQ(duck_texture_pack_dump_draw(s.pack, &q, 1, nullptr, 0), 1);
    ASSERT_EQ(duck_texture_pack_flush_dumps(s.pack, nullptr, 0), 1);
    const auto dumped = psxtest::files_in(s.dumps());
    ASSERT_EQ(dumped.size(), 1u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(duck_texture::read_image_file((s.dumps() / dumped[0]).string(), bytes));
    DecodedTextureImage png;
    std::string error;
    ASSERT_TRUE(texture_image_decode(bytes.data(), bytes.size(), 1 << 26, png, error)) << error;
    std::filesystem::rename(s.dumps() / dumped[0], s.root() / "replacements" / dumped[0]);

    s.open(); // nothing tracked: the texture is uploaded again
    ASSERT_EQ(s.upload_fn(64, 0, 8, 32, indices), 1);
    DuckTextureMatch parts[64];
    size_t n = 0;
    ASSERT_EQ(duck_texture_pack_match_parts(s.pack, &q, 1, parts, 64, &n), 1) << dumped[0];
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(parts[0].origin_u, 0);
    EXPECT_EQ(parts[0].cover_width, 32);
    EXPECT_EQ(parts[0].cover_height, 32);
    ASSERT_EQ(s.decoded(parts[0].entry), 1);
    DuckTexturePixels px;
    ASSERT_EQ(duck_texture_pack_acquire_decoded(s.pack, parts[0].entry, &px), 1);
    ASSERT_EQ(px.width, 32u);
    ASSERT_EQ(px.height, 32u);
    EXPECT_EQ(std::vector<uint8_t>(px.rgba, px.rgba + png.rgba.size()), png.rgba);
    duck_texture_pixels_release(&px);
    // a different palette is another texture
    s.at(48, 480) ^= 1;
    duck_texture_pack_invalidate(s.pack, 48, 480, 1, 1);
    EXPECT_EQ(duck_texture_pack_match_parts(s.pack, &q, 1, parts, 64, &n), 0);
}

} // namespace
