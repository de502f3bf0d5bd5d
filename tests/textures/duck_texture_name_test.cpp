// The texture name grammar: which names are keys, what they parse to, and
// that formatting a parsed key gives its canonical name back.
#include "textures/duck_texture_name.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

// Field by field: the record has padding.
bool same(const DuckTextureKey& a, const DuckTextureKey& b)
{
    // A field added to the key must be added here as well, or the round trip and the untouched-key
    // check would miss a change in it.
    return a.texture_hash == b.texture_hash && a.palette_hash == b.palette_hash && a.source_width == b.source_width &&
           a.source_height == b.source_height && a.x == b.x && a.y == b.y && a.width == b.width &&
           a.height == b.height && a.kind == b.kind && a.format == b.format &&
           a.semi_transparent == b.semi_transparent && a.palette_min == b.palette_min &&
           a.palette_max == b.palette_max;
}

// The fields are kind, format, texture hash, palette hash, source size, x, y, part size and
// palette range. The source width counts VRAM words while x and the part width count texels: 64
// words of four texels each give the 256 here.
const char* const kP4 = "texupload-P4-1A2B3C4D5E6F7081-0F1E2D3C4B5A6978-64x256-0-0-256x256-P0-15";

TEST(DuckTextureName, WorkedExampleParsesToEveryField)
{
    DuckTextureKey k;
    ASSERT_EQ(duck_texture_parse_name((std::string(kP4) + ".png").c_str(), &k), 1);
    EXPECT_EQ(k.kind, DUCK_KIND_TEXUPLOAD);
    EXPECT_EQ(k.format, DUCK_FORMAT_P4);
    EXPECT_EQ(k.semi_transparent, 0);
    EXPECT_EQ(k.texture_hash, 0x1A2B3C4D5E6F7081ull);
    EXPECT_EQ(k.palette_hash, 0x0F1E2D3C4B5A6978ull);
    EXPECT_EQ(k.source_width, 64);
    EXPECT_EQ(k.source_height, 256);
    EXPECT_EQ(k.x, 0);
    EXPECT_EQ(k.y, 0);
    EXPECT_EQ(k.width, 256);
    EXPECT_EQ(k.height, 256);
    EXPECT_EQ(k.palette_min, 0);
    EXPECT_EQ(k.palette_max, 15);

    // The ST mark goes into its own flag and leaves the format as plain P8. At two texels per word
    // the 128-word source is 256 texels wide, so x 32 plus width 64 lies well inside. The key is
    // reused, so each field checked below has to be overwritten.
    ASSERT_EQ(duck_texture_parse_name(
                  "texpage-STP8-00112233AABBCCDD-8899AABBCCDDEEFF-128x256-32-16-64x48-P16-31.webp", &k),
              1);
    EXPECT_EQ(k.kind, DUCK_KIND_TEXPAGE);
    EXPECT_EQ(k.format, DUCK_FORMAT_P8);
    EXPECT_EQ(k.semi_transparent, 1);
    EXPECT_EQ(k.x, 32);
    EXPECT_EQ(k.y, 16);
    EXPECT_EQ(k.width, 64);
    EXPECT_EQ(k.height, 48);
    EXPECT_EQ(k.palette_min, 16);
    EXPECT_EQ(k.palette_max, 31);
}

// Each name with the canonical name it stands for ("" when refused).
struct Case {
    const char* name;
    // Carries no extension, because stem() builds the name from the key alone.
    const char* canonical;
};

// Bounds are checked in texels, at four per source word for P4, two for P8 and one for C16. A P8
// source 16 words wide has 32 texels, so x 2 with width 30 just fits; a C16 source of 7 takes 3 +
// 3 but refuses 3 + 5. Indexed x and width must fall on whole words, which is why P4 refuses x 2
// and width 6, and P8 refuses x 1. A texpage source must be exactly 64, 128 or 256 words wide for
// P4, P8 and C16, and 256 high. Only the last extension decides the image type, so .x.png passes
// and .png.txt does not.
const Case kCases[] = {
    // accepted, canonical form as written
    {"texupload-P4-1A2B3C4D5E6F7081-0F1E2D3C4B5A6978-64x256-0-0-256x256-P0-15", kP4},
    {"texupload-C16-0123456789ABCDEF-320x240-0-0-320x240.jpg", "texupload-C16-0123456789ABCDEF-320x240-0-0-320x240"},
    // lower-case hex and leading zeros denote the same entry
    {"texupload-P4-1a2b3c4d5e6f7081-0f1e2d3c4b5a6978-064x256-00-0-256x0256-P00-015.PNG", kP4},
    {"texupload-P4-1A2B3C4D5E6F7081-0F1E2D3C4B5A6978-64x256-0-0-256x256-P0-15.jpeg", kP4},
    {"texupload-P4-1A2B3C4D5E6F7081-0F1E2D3C4B5A6978-64x256-0-0-256x256-P0-15.x.png", kP4},
    // P8 takes the whole byte range of palette indices; C16 any x
    {"texupload-P8-0000000000000001-0000000000000002-16x1-2-0-30x1-P0-255",
     "texupload-P8-0000000000000001-0000000000000002-16x1-2-0-30x1-P0-255"},
    {"texupload-C16-0000000000000001-7x3-3-1-3x2", "texupload-C16-0000000000000001-7x3-3-1-3x2"},
    {"texpage-P4-0000000000000001-0000000000000002-64x256-0-0-256x256-P0-0",
     "texpage-P4-0000000000000001-0000000000000002-64x256-0-0-256x256-P0-0"},
    {"texpage-C16-0000000000000001-256x256-0-0-256x256", "texpage-C16-0000000000000001-256x256-0-0-256x256"},
    // refused: hashes of 15 or 17 digits, a 0x prefix
    {"texupload-C16-123456789ABCDEF-320x240-0-0-320x240", ""},
    {"texupload-C16-00123456789ABCDEF-320x240-0-0-320x240", ""},
    {"texupload-C16-0x23456789ABCDEF-320x240-0-0-320x240", ""},
    // upper-case X, zero size, empty field, sign, blank
    {"texupload-C16-0123456789ABCDEF-320X240-0-0-320x240", ""},
    {"texupload-C16-0123456789ABCDEF-320x240-0-0-0x240", ""},
    {"texupload-C16-0123456789ABCDEF-320x240--0-320x240", ""},
    {"texupload-C16-0123456789ABCDEF-320x240-+0-0-320x240", ""},
    {"texupload-C16-0123456789ABCDEF-320x240- 0-0-320x240", ""},
    {"texupload-C16-0123456789ABCDEF-320x240-0-0-70000x240", ""},
    // palette ranges
    {"texupload-P4-0000000000000001-0000000000000002-64x256-0-0-256x256-P0-16", ""},
    {"texupload-P8-0000000000000001-0000000000000002-16x1-0-0-32x1-P5-4", ""},
    {"texupload-P8-0000000000000001-0000000000000002-16x1-0-0-32x1-P0-256", ""},
    {"texupload-P8-0000000000000001-0000000000000002-16x1-0-0-32x1-0-255", ""},
    // alignment of indexed textures
    {"texupload-P4-0000000000000001-0000000000000002-64x256-2-0-252x256-P0-0", ""},
    {"texupload-P4-0000000000000001-0000000000000002-64x256-0-0-6x256-P0-0", ""},
    {"texupload-P8-0000000000000001-0000000000000002-16x1-1-0-30x1-P0-0", ""},
    // outside the source, source too large
    {"texupload-C16-0000000000000001-7x3-3-1-5x2", ""},
    {"texupload-C16-0000000000000001-1025x3-0-0-1x1", ""},
    {"texupload-C16-0000000000000001-7x513-0-0-1x1", ""},
    // texpage sources fit only their depth
    {"texpage-P8-0000000000000001-0000000000000002-64x256-0-0-256x256-P0-0", ""},
    {"texpage-C16-0000000000000001-128x256-0-0-128x256", ""},
    {"texpage-C16-0000000000000001-256x255-0-0-128x255", ""},
    // field counts, marks, kinds, C16 with a palette
    {"texupload-C16-0000000000000001-0000000000000002-7x3-0-0-1x1-P0-0", ""},
    {"texupload-P4-0000000000000001-64x256-0-0-256x256", ""},
    {"texupload-ST-0000000000000001-7x3-0-0-1x1", ""},
    {"texupload-STSTP4-0000000000000001-0000000000000002-64x256-0-0-256x256-P0-0", ""},
    {"texupload-c16-0000000000000001-7x3-0-0-1x1", ""},
    {"Texupload-C16-0000000000000001-7x3-0-0-1x1", ""},
    {"vram-write-C16-0000000000000001-7x3-0-0-1x1", ""},
    // extensions and paths
    {"texupload-C16-0000000000000001-7x3-0-0-1x1.bmp", ""},
    {"texupload-C16-0000000000000001-7x3-0-0-1x1.png.txt", ""},
    {"dir/texupload-C16-0000000000000001-7x3-0-0-1x1", ""},
    {"dir\\texupload-C16-0000000000000001-7x3-0-0-1x1", ""},
    {"texupload-C16-0000000000000001-7x3-0-0-1x1.\xff.png", ""},
    {"", ""},
};

TEST(DuckTextureName, GrammarTableAndCanonicalRoundTrip)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DuckTextureKey k;
        // Filling the key with a recognisable pattern makes any write by a refused parse visible.
        // A parser that stored fields as it went and failed halfway would be caught by the
        // comparison with the saved copy.
        memset((void*)&k, 0xA5, sizeof k);
        const DuckTextureKey before = k;
        const int ok = duck_texture_parse_name(c.name, &k);
        // An empty canonical name marks a row that must be refused.
        if (!*c.canonical) {
            EXPECT_EQ(ok, 0);
            EXPECT_TRUE(same(k, before)) << "a refused name wrote the key";
            continue;
        }
        ASSERT_EQ(ok, 1);
        ASSERT_TRUE(duck_texture::valid_key(k));
        // Upper-case hex, no leading zeros and no extension: different spellings of one entry have
        // to end in the same stem, since the pack looks entries up by it.
        EXPECT_EQ(duck_texture::stem(k), c.canonical);
        // the canonical name parses to the same key
        DuckTextureKey again;
        ASSERT_EQ(duck_texture_parse_name(c.canonical, &again), 1);
        EXPECT_TRUE(same(k, again));
    }
}

TEST(DuckTextureName, LengthAndBufferLimits)
{
    // 193 characters of otherwise valid name: digits padded into x
    std::string name = "texupload-C16-0000000000000001-7x3-0-0-1x1";
    // The base name has 42 characters. Its single x digit is replaced by 193 - 42 + 1 = 152 zeros,
    // which gives 193 in total. The value of x is still 0, so length is the only thing wrong with
    // this name.
    const std::string padded = "texupload-C16-0000000000000001-7x3-" + std::string(193 - name.size() + 1, '0') + "-0-1x1";
    ASSERT_EQ(padded.size(), 193u);
    DuckTextureKey k;
    EXPECT_EQ(duck_texture_parse_name(padded.c_str(), &k), 0);
    // One zero fewer gives 192 characters, the longest name accepted.
    const std::string fits = "texupload-C16-0000000000000001-7x3-" + std::string(193 - name.size(), '0') + "-0-1x1";
    ASSERT_EQ(fits.size(), 192u);
    EXPECT_EQ(duck_texture_parse_name(fits.c_str(), &k), 1);

    // A null name or a null key is reported as a refused name, not as a crash.
    EXPECT_EQ(duck_texture_parse_name(nullptr, &k), 0);
    EXPECT_EQ(duck_texture_parse_name(name.c_str(), nullptr), 0);

    ASSERT_EQ(duck_texture_parse_name(name.c_str(), &k), 1);
    char buf[64];
    // The size has to include the terminating zero: 43 bytes hold the 42 characters, and 42 bytes
    // do not. A buffer that is too small is a failure, never a shortened name.
    EXPECT_EQ(duck_texture_format_name(&k, buf, name.size() + 1), 1);
    EXPECT_EQ(name, buf);
    EXPECT_EQ(duck_texture_format_name(&k, buf, name.size()), 0);
    EXPECT_EQ(duck_texture_format_name(&k, buf, 0), 0);
    EXPECT_EQ(duck_texture_format_name(&k, nullptr, 64), 0);
    // Formatting checks the key first, so one that no name could parse to gives no name: the C
    // call returns 0 and stem() returns an empty string.
    k.width = 0;
    EXPECT_EQ(duck_texture_format_name(&k, buf, sizeof buf), 0);
    EXPECT_EQ(duck_texture::stem(k), "");
}

// The limit comes from the type of the output argument, so 65536 fails for 16 bits but would pass
// for 32. The text has to be digits of the given base from end to end: an empty string, a trailing
// letter or a minus sign is refused, and a negative number does not wrap round to a large one.
TEST(DuckTextureName, NumbersRefuseOverflowAndStrayText)
{
    uint16_t v16;
    uint32_t v32;
    uint64_t v64;
    EXPECT_TRUE(duck_texture::number("65535", v16, 10));
    EXPECT_EQ(v16, 65535);
    EXPECT_FALSE(duck_texture::number("65536", v16, 10));
    EXPECT_TRUE(duck_texture::number("4294967295", v32, 10));
    EXPECT_FALSE(duck_texture::number("4294967296", v32, 10));
    // Hex digits may mix cases. Sixteen of them fill 64 bits exactly, and the seventeenth below
    // overflows.
    EXPECT_TRUE(duck_texture::number("ffffFFFFffffFFFF", v64, 16));
    EXPECT_EQ(v64, UINT64_MAX);
    EXPECT_FALSE(duck_texture::number("1ffffFFFFffffFFFF", v64, 16));
    EXPECT_FALSE(duck_texture::number("", v16, 10));
    EXPECT_FALSE(duck_texture::number("1a", v16, 10));
    EXPECT_FALSE(duck_texture::number("-1", v16, 10));
}

} // namespace
