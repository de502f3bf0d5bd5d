// The CRT colour tables: the pass-through, each screen kind's black and
// white points, the strength's gamma, the names.
#include "gpu/gpu_crt_lut.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds colour tables from small configs, maps chosen 15-bit colours through them and compares
// the resulting 8-bit channels. Each table is held by an owning pointer whose deleter hands it
// back to the library, so a test that stops early still frees it. The tests share no state and can
// run in any order. The last one needs no table and checks only the name lookup.
struct LutDeleter {
    void operator()(ColorLut* l) const { color_lut_destroy(l); }
};
using Lut = std::unique_ptr<ColorLut, LutDeleter>;

// A strength of -1 asks for the kind's default gamma, and target 1 for the wider gamut.
Lut make(int kind, double strength = -1, int target = 0)
{
    ColorLutConfig c{kind, strength, target};
    return Lut(color_lut_create(&c));
}

// Red sits in the low five bits, then green, then blue. The checks don't stop at the first
// mismatch, so one run reports all three channels.
void expect_entry(const ColorLut* lut, uint16_t colour, int r, int g, int b, const char* what)
{
    uint8_t rr, gg, bb;
    color_lut_map555(lut, colour, &rr, &gg, &bb);
    EXPECT_EQ(r, rr) << what;
    EXPECT_EQ(g, gg) << what;
    EXPECT_EQ(b, bb) << what;
}

TEST(CrtLut, RawIsThePassThroughWidening)
{
    // A null config gives the same pass-through as kind 0. Widening is v << 3 | v >> 2, so 31
    // becomes 248 | 7 = 255.
    Lut raw(color_lut_create(nullptr));
    ASSERT_TRUE(raw);
    EXPECT_TRUE(color_lut_is_passthrough(raw.get()));
    expect_entry(raw.get(), 0x7FFF, 255, 255, 255, "white");
    expect_entry(raw.get(), 0x0001, 8, 0, 0, "red 1");
    expect_entry(raw.get(), 0x7C00 | 0x8000, 0, 0, 255, "blue, bit 15 ignored");
    expect_entry(raw.get(), 7 << 5, 0, 57, 0, "green 7: 56 | 1");
    Lut kind0 = make(0);
    EXPECT_TRUE(color_lut_is_passthrough(kind0.get()));
    EXPECT_FALSE(color_lut_is_passthrough(nullptr));
}

TEST(CrtLut, EachScreenKindsBlackAndWhite)
{
    // Black is lifted above 0 and white held below 255, by different amounts for each kind.
    const struct {
        int kind;
        int black, white;
    } cases[] = {{1, 13, 246}, {2, 29, 244}, {3, 7, 249}};
    for (const auto& c : cases) {
        Lut lut = make(c.kind);
        ASSERT_TRUE(lut);
        EXPECT_FALSE(color_lut_is_passthrough(lut.get()));
        expect_entry(lut.get(), 0x0000, c.black, c.black, c.black, "black");
        expect_entry(lut.get(), 0x7FFF, c.white, c.white, c.white, "white");
        // greys stay grey: the screen and the target share the white point
        uint8_t r, g, b;
        color_lut_map555(lut.get(), 16 | 16 << 5 | 16 << 10, &r, &g, &b);
        // One step of slack allows for rounding each channel to 8 bits.
        EXPECT_NEAR(r, g, 1);
        EXPECT_NEAR(g, b, 1);
        // bit 15 is not part of the colour
        uint8_t r2, g2, b2;
        color_lut_map555(lut.get(), 0x8000 | 5 | 9 << 5 | 20 << 10, &r2, &g2, &b2);
        color_lut_map555(lut.get(), 5 | 9 << 5 | 20 << 10, &r, &g, &b);
        EXPECT_EQ(r, r2);
        EXPECT_EQ(g, g2);
        EXPECT_EQ(b, b2);
    }
}

TEST(CrtLut, StrengthRaisesTheGammaUpToOne)
{
    // mid grey gets darker with the gamma: 2.4 (default) < 2.6 (0.5) < 2.8 (1 and above)
    auto mid = [](const Lut& l) {
        uint8_t r, g, b;
        color_lut_map555(l.get(), 16 | 16 << 5 | 16 << 10, &r, &g, &b);
        return (int)g;
    };
    // Strength 5.0 must be clamped to 1: at 0.4 of gamma per unit it would otherwise reach 4.4.
    const int g24 = mid(make(1)), g26 = mid(make(1, 0.5)), g28 = mid(make(1, 1.0)), g28b = mid(make(1, 5.0));
    EXPECT_GT(g24, g26);
    EXPECT_GT(g26, g28);
    EXPECT_EQ(g28, g28b);
    // the trinitron ignores it
    EXPECT_EQ(mid(make(3)), mid(make(3, 1.0)));
    // a wider target gamut moves saturated red, not white
    Lut srgb = make(1), p3 = make(1, -1, 1);
    uint8_t r1, g1, b1, r2, g2, b2;
    color_lut_map555(srgb.get(), 31, &r1, &g1, &b1);
    color_lut_map555(p3.get(), 31, &r2, &g2, &b2);
    // Packing the channels into one number lets a difference in any of them pass the check.
    EXPECT_NE(r1 * 65536 + g1 * 256 + b1, r2 * 65536 + g2 * 256 + b2);
}

TEST(CrtLut, NamesAreExactAndCaseSensitive)
{
    const struct {
        const char* name;
        int ok, kind;
    } cases[] = {{"raw", 1, 0}, {"crt", 1, 1}, {"composite", 1, 2}, {"trinitron", 1, 3},
                 {"CRT", 0, 9}, {"crt ", 0, 9}, {"", 0, 9}};
    for (const auto& c : cases) {
        // 9 is no valid kind, so finding it afterwards shows that a failed lookup left the output
        // untouched. It is reset for each name so that an earlier success can't leak in.
        int kind = 9;
        EXPECT_EQ(c.ok, screen_kind_from_name(c.name, &kind)) << c.name;
        EXPECT_EQ(c.kind, kind) << c.name;
    }
    int kind = 9;
    EXPECT_EQ(0, screen_kind_from_name(nullptr, &kind));
    EXPECT_EQ(9, kind);
}

} // namespace
