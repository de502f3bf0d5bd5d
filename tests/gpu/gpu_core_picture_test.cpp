// GP0 packets drawn through the GPU core and the software back end against
// pixels worked out by hand from the console's rules: shaded and textured
// quads split into (v0, v1, v2) and (v1, v2, v3) with their gradients from
// each triangle's first vertex (also where the quad is a rectangle whose
// texels are stretched), textured rectangles mirrored by the flip bits of
// 0xE1, and the palette cache. Triangles run in every form of the
// rasteriser the host has.
#include <algorithm>
#include <string>
#include <vector>

#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "gpu_core_support.h"

using namespace gputest;

namespace {

uint16_t rgb(int r, int g, int b) { return (uint16_t)(r | (g << 5) | (b << 10)); }
uint32_t tex(int u, int v, uint32_t half = 0) { return (half << 16) | ((uint32_t)v << 8) | (uint32_t)u; }

constexpr uint32_t kPage15 = 8u | (2u << 7);  // x 512, 15-bit
constexpr uint32_t kPage4 = 8u;                // x 512, 4-bit
constexpr uint32_t kPage8 = 8u | (1u << 7);    // x 512, 8-bit
constexpr int kPageX = 512;

uint32_t clut_half(int x, int y) { return ((uint32_t)y << 6) | (uint32_t)(x / 16); }

// Runs f once in each form of the rasteriser the host has (AVX-512, AVX2,
// the SSE2 one), named for the failure messages.
template <class F>
void every_form(F&& f) {
    const int host = sw::g_tri_avx2;
    for (int form = host; form >= 0; --form) {
        sw::g_tri_avx2 = form;
        f(std::string(form > 1 ? "AVX-512" : (form ? "AVX2" : "SSE2")));
    }
    sw::g_tri_avx2 = host;
}

class GpuPicture : public GpuCoreTest {
protected:
    void SetUp() override {
        GpuCoreTest::SetUp();
        gpu_reset_state(1);
        // Whole draw area, no offset.
        gp0({0xE1000000u | kPage15, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0xE6000000u});
    }

    static uint16_t at(int x, int y) { return vram[y * 1024 + x]; }

    // Rows of expected pixels from (x0, y0); -1 marks a pixel left alone (0).
    static void expect_rows(int x0, int y0, const std::vector<std::vector<int>>& rows, const char* what) {
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size() + 2; ++x) {
                const int want = x < rows[y].size() ? rows[y][x] : -1;
                EXPECT_EQ(at(x0 + (int)x, y0 + (int)y), want < 0 ? 0 : want)
                    << what << " at (" << x << "," << y << ")";
            }
    }
};

TEST_F(GpuPicture, ShadedQuadIsTwoTrianglesFromTheirFirstVertices) {
    // (0,0) 0x006DE0, (4,0) 0x001337, (0,4) 0x00D998, (6,5) 0x00BE28: the
    // triangles (v0, v1, v2) and (v1, v2, v3). Split as (v2, v1, v3), pixel
    // (2,2) would get red 13 and (1,3) green 21.
    gp0({0x38006DE0u, vtx(0, 0), 0x00001337u, vtx(4, 0), 0x0000D998u, vtx(0, 4), 0x0000BE28u, vtx(6, 5)});
    const std::vector<std::vector<int>> red = {
        {28, 22, 17, 12}, {25, 20, 15, 9, 7}, {23, 18, 12, 10, 8}, {21, 16, 13, 11, 8, 6}, {19, 16, 14, 11, 9, 6}};
    const std::vector<std::vector<int>> green = {
        {13, 10, 8, 5}, {17, 14, 11, 8, 7}, {20, 17, 14, 13, 12}, {23, 20, 19, 18, 16, 15}, {27, 25, 24, 23, 21, 20}};
    std::vector<std::vector<int>> want(red.size());
    for (size_t y = 0; y < red.size(); ++y)
        for (size_t x = 0; x < red[y].size(); ++x) want[y].push_back(rgb(red[y][x], green[y][x], 0));
    expect_rows(0, 0, want, "shaded quad");
    for (int x = 0; x < 8; ++x) EXPECT_EQ(at(x, 5), 0) << "bottom row never drawn, x " << x;
}

TEST_F(GpuPicture, TexturedQuadSamplesTheNearestTexel) {
    // Texel (u, v) of page 8 is rgb(u + 1, v + 1, 3). Quad (0,0) uv (0,0),
    // (5,0) uv (9,1), (0,4) uv (1,7), (6,5) uv (10,8), raw. Down the left
    // column u runs 0, 0, 0.5, 0.75, 1: rows 2-4 read u = 1 (nearest, ties
    // up), where truncation read u = 0.
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) vram[v * 1024 + kPageX + u] = rgb(u + 1, v + 1, 3);
    gp0({0x2D808080u, vtx(0, 0), tex(0, 0, 0), vtx(5, 0), tex(9, 1, kPage15), vtx(0, 4), tex(1, 7), vtx(6, 5),
         tex(10, 8)});
    const std::vector<std::vector<int>> us = {
        {0, 2, 4, 5, 7}, {0, 2, 4, 6, 7, 9}, {1, 2, 4, 6, 7, 9}, {1, 3, 4, 6, 7, 9}, {1, 3, 4, 6, 7, 9}};
    const std::vector<std::vector<int>> vs = {
        {0, 0, 0, 1, 1}, {2, 2, 2, 2, 2, 2}, {4, 4, 4, 4, 4, 4}, {5, 5, 5, 5, 5, 5}, {7, 7, 7, 7, 7, 7}};
    std::vector<std::vector<int>> want(us.size());
    for (size_t y = 0; y < us.size(); ++y)
        for (size_t x = 0; x < us[y].size(); ++x) want[y].push_back(rgb(us[y][x] + 1, vs[y][x] + 1, 3));
    expect_rows(0, 0, want, "textured quad");
}

// A textured quad shaped as a rectangle reads what the same quad sent as
// its two triangles (v0, v1, v2) and (v1, v2, v3) reads: the texel box
// stretched over the rectangle (the console's case: 4 x 1 pixels over
// texels 0..1 reads 0, 0, 1, 1), one texel short of it, mirrored, in either
// axis, on a 4-bit page, and with the vertices in mirrored order.
TEST_F(GpuPicture, RectangleQuadsReadWhatTheirTrianglesRead) {
    struct Case {
        const char* what;
        int x0, y0, x1, y1;  // corners v0 (x0, y0) and v3 (x1, y1)
        int u0, v0, u1, v1;  // texels of v0 and v3; v1 takes (u1, v0), v2 (u0, v1)
        uint32_t page;
        std::vector<int> row0;  // the console's first row, where known
    };
    const Case cases[] = {
        {"stretched 4 x 1 over texels 0..1", 0, 4, 4, 5, 0, 0, 1, 0, kPage15, {0x001F, 0x001F, 0x03E0, 0x03E0}},
        {"16 x 16 over texels 0..15", 0, 0, 16, 16, 0, 0, 15, 15, kPage15, {}},
        {"mirrored 5 x 3 over texels 3..1", 0, 0, 5, 3, 3, 2, 1, 0, kPage15, {}},
        {"3 x 7 over rows 0..2", 0, 0, 3, 7, 0, 0, 3, 2, kPage15, {}},
        {"vertices right to left and bottom up", 6, 5, 0, 0, 1, 2, 5, 4, kPage15, {}},
        {"twice the texels (the rectangle rule)", 0, 0, 4, 2, 0, 0, 8, 4, kPage15, {}},
        {"4-bit page, 7 x 6 over texels 0..3", 0, 0, 7, 6, 0, 0, 3, 5, kPage4, {}},
    };
    every_form([&](const std::string& form) {
        for (const Case& c : cases) {
            gpu_reset_state(1);
            gp0({0xE1000000u | kPage15, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
            for (int v = 0; v < 16; ++v)
                for (int u = 0; u < 64; ++u) vram[v * 1024 + kPageX + u] = rgb((u * 7 + 3) & 31, (v * 5 + u) & 31, 1);
            vram[kPageX] = 0x001F;
            vram[kPageX + 1] = 0x03E0;
            for (int i = 0; i < 16; ++i) vram[300 * 1024 + i] = rgb(i + 1, 31 - i, i * 2);
            const uint32_t clut = clut_half(0, 300), page = c.page;
            const int X[4] = {c.x0, c.x1, c.x0, c.x1}, Y[4] = {c.y0, c.y0, c.y1, c.y1};
            const int U[4] = {c.u0, c.u1, c.u0, c.u1}, V[4] = {c.v0, c.v0, c.v1, c.v1};
            // The quad at (100, 100), its triangles at (100, 200).
            gp0({0x2D808080u, vtx(100 + X[0], 100 + Y[0]), tex(U[0], V[0], clut), vtx(100 + X[1], 100 + Y[1]),
                 tex(U[1], V[1], page), vtx(100 + X[2], 100 + Y[2]), tex(U[2], V[2]), vtx(100 + X[3], 100 + Y[3]),
                 tex(U[3], V[3])});
            for (int t = 0; t < 2; ++t)
                gp0({0x25808080u, vtx(100 + X[t], 200 + Y[t]), tex(U[t], V[t], clut), vtx(100 + X[t + 1], 200 + Y[t + 1]),
                     tex(U[t + 1], V[t + 1], page), vtx(100 + X[t + 2], 200 + Y[t + 2]), tex(U[t + 2], V[t + 2])});
            bool drawn = false;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x) {
                    drawn |= at(100 + x, 200 + y) != 0;
                    ASSERT_EQ(at(100 + x, 100 + y), at(100 + x, 200 + y))
                        << c.what << " (" << form << ") at (" << x << "," << y << ")";
                }
            EXPECT_TRUE(drawn) << c.what;
            const int left = c.x0 < c.x1 ? c.x0 : c.x1, top = c.y0 < c.y1 ? c.y0 : c.y1;
            for (size_t k = 0; k < c.row0.size(); ++k)
                EXPECT_EQ(at(100 + left + (int)k, 100 + top), c.row0[k]) << c.what << " (" << form << ") pixel " << k;
        }
    });
}

// An asymmetric 4 x 3 texture: texel (u, v) = rgb(u + 1, v + 1, 9).
class GpuFlippedSprite : public GpuPicture {
protected:
    void SetUp() override {
        GpuPicture::SetUp();
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 256; ++u) vram[v * 1024 + kPageX + u] = (uint16_t)texel(u, v);
    }
    static int texel(int u, int v) { return rgb((u + 1) & 31, v + 1, 9 + (u >> 5)); }
};

// Mirrored in x the console starts one texel right of u: a 4 x 1 sprite
// from u 0 reads u 1, 0, 255, 254. Mirrored in y it starts at v.
TEST_F(GpuFlippedSprite, FlipBitsReadTheTextureBackwards) {
    struct Case {
        uint32_t e1_bits;
        int u, v;
        int first_u;  // the texel column of the first pixel
        int du, dv;   // texel step per column and per row
    };
    const Case cases[] = {
        {0u, 0, 0, 0, 1, 1},
        {1u << 12, 3, 0, 4, -1, 1},   // mirrored in x: columns read u 4, 3, 2, 1
        {1u << 12, 0, 0, 1, -1, 1},   // the console's case: u 1, 0, 255, 254
        {1u << 13, 0, 2, 0, 1, -1},   // mirrored in y: rows read v 2, 1, 0
        {3u << 12, 3, 2, 4, -1, -1},  // both
    };
    int x0 = 0;
    for (const Case& c : cases) {
        gp0({0xE1000000u | kPage15 | c.e1_bits, 0x65808080u, vtx(x0, 20), tex(c.u, c.v), xy(4, 3)});
        std::vector<std::vector<int>> want(3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) want[i].push_back(texel((c.first_u + c.du * j) & 0xFF, c.v + c.dv * i));
        expect_rows(x0, 20, want, "4x3 rectangle");
        x0 += 10;
    }
    // The console's case spelled out, and the doubly mirrored one's corners.
    EXPECT_EQ(at(20, 20), texel(1, 0));
    EXPECT_EQ(at(22, 20), texel(255, 0));
    EXPECT_EQ(at(23, 20), texel(254, 0));
    EXPECT_EQ(at(40, 20), texel(4, 2));
    EXPECT_EQ(at(43, 22), texel(1, 0));
}

TEST_F(GpuFlippedSprite, FixedSizeSpritesFlipToo) {
    // 8 x 8 sprite (0x75, raw) mirrored in x from u 7: columns read u 8 down to 1.
    gp0({0xE1001000u | kPage15, 0x75808080u, vtx(0, 40), tex(7, 0)});
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) EXPECT_EQ(at(j, 40 + i), texel(8 - j, i)) << j << "," << i;
}

TEST_F(GpuFlippedSprite, ResetAndAPlainDrawModeClearTheFlip) {
    gp0({0xE1003000u | kPage15});
    gp1({0x00000000u});  // GPU reset
    gp0({0xE1000000u | kPage15, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0x65808080u, vtx(0, 20),
         tex(0, 0), xy(4, 1)});
    for (int j = 0; j < 4; ++j) EXPECT_EQ(at(j, 20), texel(j, 0)) << "after reset, x " << j;
    gp0({0xE1001000u | kPage15, 0xE1000000u | kPage15, 0x65808080u, vtx(0, 30), tex(0, 0), xy(4, 1)});
    for (int j = 0; j < 4; ++j) EXPECT_EQ(at(j, 30), texel(j, 0)) << "after a plain 0xE1, x " << j;
}

TEST_F(GpuFlippedSprite, TexturedPolygonsIgnoreTheFlip) {
    // A textured quad shaped as a rectangle and a textured triangle read
    // forwards whatever 0xE1 bits 12 and 13 say.
    gp0({0xE1003000u | kPage15, 0x2D808080u, vtx(0, 50), tex(0, 0, 0), vtx(4, 50), tex(4, 0, kPage15), vtx(0, 53),
         tex(0, 3), vtx(4, 53), tex(4, 3)});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(at(j, 50 + i), texel(j, i)) << "quad " << j << "," << i;
    gp0({0x25808080u, vtx(10, 50), tex(0, 0, 0), vtx(14, 50), tex(4, 0, kPage15), vtx(10, 54), tex(0, 4)});
    for (int j = 0; j < 4; ++j) EXPECT_EQ(at(10 + j, 50), texel(j, 0)) << "triangle x " << j;
}

// Narrow 4-bit triangles (at most eight columns, as the narrow blocks take
// them, and one column more) as packets, one word at a time and as one run
// of words, against the same triangles drawn from their records by the
// software back end: each colouring, under a drawing offset, at columns
// where the blocks' tests change their answer (left of VRAM, its first
// column, inside, the last block that fits, one past it).
TEST_F(GpuPicture, NarrowPacketTrianglesDrawWhatTheirRecordsDraw) {
    fill_pattern();
    const std::vector<uint16_t> start(vram, vram + 1024 * 512);
    const uint32_t clut = clut_half(0, 84), colour = 0x6088A0u, c1 = 0x40A0F0u, c2 = 0xF04020u;
    const int ox = 5, oy = 3;
    every_form([&](const std::string& form) {
        for (const uint32_t cmd : {0x24u, 0x25u, 0x34u, 0x35u})
            for (const int col : {-3, 0, 3, 1016, 1017})
                for (int way = 0; way < 4; ++way) {
                    const bool shaded = cmd & 0x10;
                    // before the offset, from col once it is added: a left
                    // edge down column col, eight or nine columns wide
                    const int x = col - ox, y = 40, w = way < 2 ? 8 : 9;
                    const int vx[3] = {x, x + w, x}, vy[3] = {y, y + 2, y + 9};
                    const int us[3] = {0, 8, 2}, vs[3] = {0, 1, 9};
                    const uint32_t cs[3] = {colour, c1, c2};
                    std::vector<uint32_t> words = {cmd << 24 | colour};
                    for (int k = 0; k < 3; ++k) {
                        if (k && shaded) words.push_back(cs[k]);
                        words.push_back(vtx(vx[k], vy[k]));
                        words.push_back(tex(us[k], vs[k], k == 0 ? clut : k == 1 ? kPage4 : 0));
                    }
                    std::copy(start.begin(), start.end(), vram);
                    gp0({0xE5000000u | (uint32_t)ox | (uint32_t)oy << 11});
                    if (way % 2 == 0)
                        gp0(words);
                    else
                        gpu_write_gp0_words(words.data(), (uint32_t)words.size(), 0xFFFFFFFFu);
                    const std::vector<uint16_t> packet(vram, vram + 1024 * 512);
                    std::copy(start.begin(), start.end(), vram);
                    const int raw = (int)(cmd & 1);
                    if (shaded) {
                        sw_draw_shaded_textured_triangle(vx[0] + ox, vy[0] + oy, us[0], vs[0], cs[0], vx[1] + ox,
                                                         vy[1] + oy, us[1], vs[1], cs[1], vx[2] + ox, vy[2] + oy,
                                                         us[2], vs[2], cs[2], 0, 84, (int)kPage4, raw);
                    } else {
                        sw_set_color_modulation((int)(colour & 0xFF), (int)((colour >> 8) & 0xFF),
                                                (int)(colour >> 16), raw);
                        sw_draw_textured_triangle(vx[0] + ox, vy[0] + oy, us[0], vs[0], vx[1] + ox, vy[1] + oy,
                                                  us[1], vs[1], vx[2] + ox, vy[2] + oy, us[2], vs[2], 0, 84,
                                                  (int)kPage4);
                    }
                    ASSERT_TRUE(std::equal(packet.begin(), packet.end(), vram))
                        << form << " command " << cmd << " at column " << col << ", " << (way < 2 ? 8 : 9)
                        << " wide" << (way % 2 ? " as a run" : " word by word");
                }
    });
}

// The palette cache. A 256-entry palette at (0, 84) with entry i = i + 1,
// and an 8-bit page at x 512 whose first rows hold the indices 0..255.
class GpuPaletteCache : public GpuPicture {
protected:
    void SetUp() override {
        GpuPicture::SetUp();
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 128; ++k) vram[v * 1024 + kPageX + k] = (uint16_t)((2 * k) | ((2 * k + 1) << 8));
        palette();
    }
    static void palette() {
        for (int i = 0; i < 256; ++i) vram[84 * 1024 + i] = (uint16_t)(i + 1);
    }
    // The 8-bit sprite, 256 x 1 from u 0, at (x, y) with its palette at (cx, cy).
    static void sprite(int x, int y, int w = 256, int cx = 0, int cy = 84) {
        gp0({0xE1000000u | kPage8, 0x65808080u, vtx(x, y), tex(0, 0, clut_half(cx, cy)), xy(w, 1)});
    }
    static void white_palette_row() { gp0({0x02FFFFFFu, xy(0, 84), xy(256, 1)}); }
};

TEST_F(GpuPaletteCache, VramWritesDoNotReachTheCachedPalette) {
    sprite(0, 86);
    white_palette_row();
    sprite(0, 88);
    for (int x = 0; x < 256; ++x) {
        ASSERT_EQ(at(x, 86), x + 1) << "x " << x;
        ASSERT_EQ(at(x, 88), x + 1) << "the cached palette, x " << x;
    }
    // GP0 0x01 clears the cache: the next sprite loads the white row.
    gp0({0x01000000u});
    sprite(0, 90);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(at(x, 90), 0x7FFF) << "x " << x;
}

TEST_F(GpuPaletteCache, ASpriteOverItsOwnPaletteRowKeepsTheCachedColours) {
    // From column 1 each pixel lands on the entry the next one reads.
    sprite(1, 84, 255);
    for (int x = 1; x < 256; ++x) ASSERT_EQ(at(x, 84), x) << "x " << x;
}

TEST_F(GpuPaletteCache, ANewPositionOrDepthLoadsThePaletteAgain) {
    sprite(0, 86);
    white_palette_row();
    gp0({0x020000FFu, xy(256, 84), xy(256, 1)});  // red beside it
    // Another palette position, then this one again: loaded anew.
    sprite(0, 88, 16, 256, 84);
    sprite(0, 90);
    EXPECT_EQ(at(0, 88), 0x001F) << "the palette at (256, 84)";
    EXPECT_EQ(at(5, 90), 0x7FFF) << "back at (0, 84): loaded from the white row";
    // The same position at another depth loads it too: 4-bit texels of the
    // same row (index 0 of word 0x0100 is 0), after the row is restored.
    palette();
    gp0({0xE1000000u | kPage4, 0x65808080u, vtx(0, 92), tex(0, 0, clut_half(0, 84)), xy(4, 1)});
    EXPECT_EQ(at(0, 92), 1) << "4-bit: entry 0 of the restored row";
    white_palette_row();
    sprite(0, 94);
    EXPECT_EQ(at(3, 94), 0x7FFF) << "8-bit after 4-bit: loaded from the white row";
}

// Triangles and sprites share the one cache: a sprite with another
// palette between two triangles with the same one makes the second load
// theirs again. A line-shaped textured triangle draws nothing and takes no
// palette.
TEST_F(GpuPaletteCache, EveryTexturedPrimitiveLoadsIntoTheOneCache) {
    for (int i = 0; i < 16; ++i) vram[84 * 1024 + 512 + i] = (uint16_t)(0x7C00 | i);  // blue palette at (512, 84)
    every_form([&](const std::string& form) {
        auto triangle = [](int y, int cx) {
            const uint32_t clut = clut_half(cx, 84);
            gp0({0x25808080u, vtx(0, y), tex(0, 0, clut), vtx(8, y), tex(8, 0, kPage4), vtx(0, y + 4), tex(0, 3)});
        };
        gp0({0x01000000u});
        triangle(120, 0);
        gp0({0xE1000000u | kPage4, 0x65808080u, vtx(20, 120), tex(0, 0, clut_half(512, 84)), xy(4, 1)});
        triangle(130, 0);
        EXPECT_EQ(at(0, 130), 1) << form << ": the triangles' palette again, after the sprite's";
        EXPECT_EQ(at(20, 120), 0x7C00) << form << ": the sprite's own";
    });
    // A line with the blue palette, its row filled white, then a sprite
    // with it: loaded by the sprite, white. Flat-lit and shaded lines,
    // level and slanted, draw nothing.
    struct Line {
        const char* name;
        bool shaded;
        int dy;  // rows from one vertex to the next
    };
    int y = 160;
    for (const Line line : {Line{"level", false, 0}, Line{"slanted", false, 2}, Line{"shaded level", true, 0},
                            Line{"shaded slanted", true, 2}}) {
        every_form([&](const std::string& form) {
            const uint32_t blue = clut_half(512, 84);
            const uint32_t a = vtx(0, y), b = vtx(4, y + line.dy), c = vtx(8, y + 2 * line.dy);
            uint16_t before[9];
            for (int k = 0; k <= 8; ++k) before[k] = at(k, y + k * line.dy / 4);
            gp0({0x01000000u, 0xE1000000u | kPage4});
            if (line.shaded)
                gp0({0x34808080u, a, tex(0, 0, blue), 0x404040u, b, tex(4, 0, kPage4), 0xC0C0C0u, c, tex(8, 0)});
            else
                gp0({0x25808080u, a, tex(0, 0, blue), b, tex(4, 0, kPage4), c, tex(8, 0)});
            gp0({0x02FFFFFFu, xy(512, 84), xy(16, 1), 0x65808080u, vtx(20, y), tex(0, 0, blue), xy(4, 1)});
            EXPECT_EQ(at(20, y), 0x7FFF) << line.name << ", " << form << ": the line took no palette";
            for (int k = 0; k <= 8; ++k)
                EXPECT_EQ(at(k, y + k * line.dy / 4), before[k]) << line.name << ", " << form << ": drawn at " << k;
            // the palette row blue again for the next line
            for (int i = 0; i < 16; ++i) vram[84 * 1024 + 512 + i] = (uint16_t)(0x7C00 | i);
            y += 1 + 2 * line.dy;
        });
    }
}

TEST_F(GpuPaletteCache, TexturedTrianglesKeepTheCachedPaletteInEveryForm) {
    // A 4-bit and an 8-bit quad of 8 x 4 pixels as two triangles each (the
    // narrow blocks), their palette row filled between two draws.
    every_form([&](const std::string& form) {
        for (const uint32_t page : {kPage4, kPage8}) {
            palette();
            gp0({0x01000000u});
            auto quad = [page](int y) {
                const uint32_t clut = clut_half(0, 84);
                gp0({0x25808080u, vtx(0, y), tex(0, 0, clut), vtx(8, y), tex(8, 0, page), vtx(0, y + 4), tex(0, 3)});
                gp0({0x25808080u, vtx(8, y), tex(8, 0, clut), vtx(0, y + 4), tex(0, 3, page), vtx(8, y + 4), tex(8, 3)});
            };
            quad(100);
            white_palette_row();
            quad(110);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int index = page == kPage4 ? (vram[kPageX + x / 4] >> (4 * (x & 3))) & 0xF : x;
                    ASSERT_EQ(at(x, 100 + y), index + 1) << form << " page " << page << " at " << x << "," << y;
                    ASSERT_EQ(at(x, 110 + y), index + 1) << form << " page " << page << ", cached, " << x << "," << y;
                }
        }
    });
}

}  // namespace
