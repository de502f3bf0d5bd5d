// GP0 packets drawn through the GPU core and the software back end against
// pixels worked out by hand from the console's rules: shaded and textured
// quads split into (v0, v1, v2) and (v1, v2, v3) with their gradients from
// each triangle's first vertex, and textured rectangles mirrored by the
// flip bits of 0xE1.
#include <vector>

#include "gpu_core_support.h"

using namespace gputest;

namespace {

uint16_t rgb(int r, int g, int b) { return (uint16_t)(r | (g << 5) | (b << 10)); }
uint32_t tex(int u, int v, uint32_t half = 0) { return (half << 16) | ((uint32_t)v << 8) | (uint32_t)u; }

constexpr uint32_t kPage15 = 8u | (2u << 7);  // x 512, 15-bit
constexpr int kPageX = 512;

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

// An asymmetric 4 x 3 texture: texel (u, v) = rgb(u + 1, v + 1, 9).
class GpuFlippedSprite : public GpuPicture {
protected:
    void SetUp() override {
        GpuPicture::SetUp();
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) vram[v * 1024 + kPageX + u] = rgb(u + 1, v + 1, 9);
    }
    static int texel(int u, int v) { return rgb(u + 1, v + 1, 9); }
};

TEST_F(GpuFlippedSprite, FlipBitsReadTheTextureBackwards) {
    struct Case {
        uint32_t e1_bits;
        int u, v;
        int du, dv;  // texel step per column and per row
    };
    const Case cases[] = {
        {0u, 0, 0, 1, 1},
        {1u << 12, 3, 0, -1, 1},   // mirrored in x: columns read u 3, 2, 1, 0
        {1u << 13, 0, 2, 1, -1},   // mirrored in y: rows read v 2, 1, 0
        {3u << 12, 3, 2, -1, -1},  // both
    };
    int x0 = 0;
    for (const Case& c : cases) {
        gp0({0xE1000000u | kPage15 | c.e1_bits, 0x65808080u, vtx(x0, 20), tex(c.u, c.v), xy(4, 3)});
        std::vector<std::vector<int>> want(3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) want[i].push_back(texel(c.u + c.du * j, c.v + c.dv * i));
        expect_rows(x0, 20, want, "4x3 rectangle");
        x0 += 10;
    }
    // The texture's corner pixels, spelled out for the doubly mirrored one.
    EXPECT_EQ(at(30, 20), texel(3, 2));
    EXPECT_EQ(at(33, 22), texel(0, 0));
}

TEST_F(GpuFlippedSprite, FixedSizeSpritesFlipToo) {
    // 8 x 8 sprite (0x75, raw) mirrored in x from u 7.
    gp0({0xE1001000u | kPage15, 0x75808080u, vtx(0, 40), tex(7, 0)});
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) EXPECT_EQ(at(j, 40 + i), texel(7 - j, i)) << j << "," << i;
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

}  // namespace
