// Rectangles, sprites, lines, fill and copy of the software back end,
// including the wrap at the VRAM edges and the high-resolution copies.
#include "gpu/gpu_vram.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "sw_test_support.h"

using namespace swtest;

namespace {

const uint16_t A = rgb(31, 0, 0);
constexpr int kPage15 = 8 | (2 << 7);  // x base 512

class SwRect : public SwTest {};

TEST_F(SwRect, FlatRectIsClippedToTheDrawArea) {
    sw_set_draw_area(2, 1, 5, 3);
    sw_draw_flat_rect(0, 0, 10, 10, A);
    sw_draw_flat_rect(0, 0, 0, 5, A);  // zero width
    expect_box(2, 1, 4, 3, A);
    check_vram("rect_clip");
}

TEST_F(SwRect, SpriteWrapsTexelsInsideThePage) {
    // u 250, w 10: texels 250..255 then 0..3 of the same page.
    for (int u = 0; u < 256; ++u) vram[5 * 1024 + 512 + u] = (uint16_t)(u + 1);
    expected_.assign(vram, vram + 1024 * 512);
    sw_draw_textured_rect(0, 0, 10, 2, 250, 5, 0, 0, kPage15);
    for (int x = 0; x < 10; ++x) expect(x, 0, (uint16_t)(((250 + x) & 0xFF) + 1));
    check_vram("rect_sprite_wrap");  // row 1 reads texel row 6: all transparent
}

TEST_F(SwRect, ScaledSpriteStepsTheTexelBox) {
    // Column j reads u0 + trunc((u1 - u0) j / w): forwards, backwards (a
    // mirrored box, as flipped rectangles are sent) and stretched either way.
    for (int u = 0; u < 256; ++u)
        for (int v = 0; v < 4; ++v) vram[v * 1024 + 512 + u] = (uint16_t)(u + 1 + (v << 10));
    expected_.assign(vram, vram + 1024 * 512);
    struct Case {
        int u0, u1, w;
        std::vector<int> us;
    };
    const Case cases[] = {
        {0, 10, 4, {0, 2, 5, 7}},          // 2.5 texels per column
        {5, -3, 4, {5, 3, 1, 255}},        // -2 per column, wrapping at 0
        {5, 2, 4, {5, 5, 4, 3}},           // -0.75 per column, truncated toward zero
        {9, 5, 4, {9, 8, 7, 6}},           // mirrored one to one
        {3, 4, 3, {3, 3, 3}},
    };
    int row = 0;
    for (const Case& c : cases) {
        // Rows v 3 -> 1: mirrored vertically too, two rows of the box.
        sw_draw_textured_rect_scaled(0, row, c.w, 2, c.u0, 3, c.u1, 1, 0, 0, kPage15);
        for (int j = 0; j < c.w; ++j) {
            expect(j, row, (uint16_t)(c.us[j] + 1 + (3 << 10)));
            expect(j, row + 1, (uint16_t)(c.us[j] + 1 + (2 << 10)));
        }
        row += 3;
    }
    check_vram("rect_scaled_steps");
}

TEST_F(SwRect, MirroredSpriteOnTheScaledTarget) {
    // At scale 2 each texel of a mirrored box covers a 2 x 2 block, in
    // mirrored order.
    ASSERT_EQ(sw_renderer_set_scale(2), 1);
    vram[512 + 4] = rgb(1, 0, 0);
    vram[512 + 3] = rgb(2, 0, 0);
    vram[512 + 2] = rgb(3, 0, 0);
    sw_draw_textured_rect_scaled(10, 0, 3, 1, 4, 0, 1, 1, 0, 0, kPage15);
    EXPECT_EQ(vram[10], rgb(1, 0, 0));
    EXPECT_EQ(vram[11], rgb(2, 0, 0));
    EXPECT_EQ(vram[12], rgb(3, 0, 0));
    const uint16_t* hr = sw::g_sw.hr;
    const uint16_t want[6] = {rgb(1, 0, 0), rgb(1, 0, 0), rgb(2, 0, 0), rgb(2, 0, 0), rgb(3, 0, 0), rgb(3, 0, 0)};
    for (int a = 0; a < 2; ++a)
        for (int j = 0; j < 6; ++j) EXPECT_EQ(hr[a * 2048 + 20 + j], want[j]) << "row " << a << " col " << j;
}

TEST_F(SwRect, SpriteOverItsOwnTexelsReadsWhatItWrote) {
    // Page at x 0, 15-bit: pixel j at column 1 + j reads column j, which
    // pixel j - 1 has just written. Texel 0 smears along the row.
    for (int u = 0; u < 32; ++u) vram[u] = (uint16_t)(u + 1);
    expected_.assign(vram, vram + 1024 * 512);
    sw_draw_textured_rect(1, 0, 20, 1, 0, 0, 0, 0, 2 << 7);
    for (int x = 1; x <= 20; ++x) expect(x, 0, 1);
    check_vram("sprite_self_overlap");

    // A 4-bit sprite drawn over its own CLUT row does not change the palette
    // it reads: the colours come from the palette cache, loaded before its
    // first pixel.
    SetUp();
    for (int i = 0; i < 16; ++i) vram[100 * 1024 + 200 + i] = (uint16_t)(0x100 + i);
    vram[50 * 1024 + 64] = 0x3210;  // indices 0, 1, 2, 3 at u 0..3 of page 1
    expected_.assign(vram, vram + 1024 * 512);
    sw_draw_textured_rect(201, 100, 12, 1, 0, 50, 200, 100, 1);
    // Pixel j (column 201 + j) reads entry j for j < 4, entry 0 after (the
    // next words hold 0), though entry j's column 200 + j has been
    // rewritten by pixel j - 1.
    expect_box(201, 100, 12, 1, 0x100);
    for (int j = 1; j < 4; ++j) expect(201 + j, 100, (uint16_t)(0x100 + j));
    check_vram("sprite_over_clut");
}

TEST_F(SwRect, WideSpriteOverItsOwnTexelsGoesRowByRow) {
    // 80 columns (more than one chunk), 15-bit page at x 0, sprite at (0, 1)
    // from u 10: sprite row 1 reads VRAM row 1 ten columns to the right,
    // which sprite row 0 has written, as long as it lies within the sprite.
    auto texel = [](int u, int v) { return (uint16_t)(1 + u + 256 * v); };
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 256; ++u) vram[v * 1024 + u] = texel(u, v);
    expected_.assign(vram, vram + 1024 * 512);
    sw_set_color_modulation(0, 0, 0, 1);  // raw
    sw_draw_textured_rect(0, 1, 80, 2, 10, 0, 0, 0, 2 << 7);
    for (int j = 0; j < 80; ++j) {
        expect(j, 1, texel(10 + j, 0));
        expect(j, 2, 10 + j < 80 ? texel(20 + j, 0) : texel(10 + j, 1));
    }
    check_vram("sprite_wide_self_overlap");
}

TEST_F(SwRect, SpriteClampBoxWithFiltering) {
    sw_set_texture_filter(1, 0);
    sw_draw_textured_rect(300, 300, 10, 1, 250, 0, 0, 0, kPage15);
    EXPECT_EQ(sw::g_sw.uv_lim[0], 0);
    EXPECT_EQ(sw::g_sw.uv_lim[2], 255);  // 250 and 259 lie in different spans
    sw_draw_textured_rect(300, 300, 16, 16, 0, 0, 0, 0, kPage15);
    EXPECT_EQ(std::vector<int>(sw::g_sw.uv_lim, sw::g_sw.uv_lim + 4), (std::vector<int>{0, 0, 15, 15}));
    // A scaled sprite of width 0 draws nothing and leaves the box alone.
    sw_draw_textured_rect_scaled(300, 300, 0, 4, 40, 40, 60, 60, 0, 0, kPage15);
    EXPECT_EQ(std::vector<int>(sw::g_sw.uv_lim, sw::g_sw.uv_lim + 4), (std::vector<int>{0, 0, 15, 15}));
}

TEST_F(SwRect, FilteredSpriteSamplesNearTexelCentres) {
    // At 1x the sample point sits 0.484375 into each texel (fraction 124/256):
    // the second taps are the left and upper neighbours at weight 4/256
    // each; outside the clamp box (u 0..1, one texel row) they clamp to its
    // far edge.
    vram[512] = rgb(0, 8, 0);
    vram[513] = rgb(31, 0, 0);
    vram[1024 + 512] = rgb(0, 1, 0);
    vram[1024 + 513] = rgb(31, 0, 0);
    vram[1024] = rgb(5, 5, 5);
    expected_.assign(vram, vram + 1024 * 512);
    sw_set_texture_filter(1, 0);
    sw_draw_textured_rect(0, 0, 2, 1, 0, 0, 0, 0, kPage15);
    sw_draw_textured_rect(0, 1, 2, 1, 0, 1, 0, 0, kPage15);
    // Pixel 0 weighs its texel 64512 and texel 1 1024 of 65536; pixel 1 the
    // other way round. Channels truncate: green 8 gives 7, red 31 gives 30.
    expect(0, 0, rgb(0, 7, 0));
    expect(1, 0, rgb(30, 0, 0));
    // Green 1 weighed 64512/65536 truncates to 0: a filtered 0 is
    // transparent, the pixel keeps its value.
    expect(1, 1, rgb(30, 0, 0));
    check_vram("rect_filtered");
}

TEST_F(SwRect, ScaledTargetRepeatsEachTexel) {
    ASSERT_EQ(sw_renderer_set_scale(2), 1);
    vram[512] = rgb(1, 0, 0);
    vram[513] = rgb(2, 0, 0);
    sw_draw_textured_rect(10, 3, 2, 1, 0, 0, 0, 0, kPage15);
    sw_fill_rect(1023, 511, 2, 2, 0x7C00);
    const uint16_t* hr = sw::g_sw.hr;
    for (int a = 0; a < 2; ++a) {
        const uint16_t* row = hr + (size_t)(6 + a) * 2048;
        EXPECT_EQ(row[19], 0);
        EXPECT_EQ(row[20], rgb(1, 0, 0));
        EXPECT_EQ(row[21], rgb(1, 0, 0));
        EXPECT_EQ(row[22], rgb(2, 0, 0));
        EXPECT_EQ(row[23], rgb(2, 0, 0));
        EXPECT_EQ(row[24], 0);
    }
    // The fill wraps on the scaled buffer too: rows 1022..1023 and 0..1,
    // columns 2046..2047 and 0..1.
    for (int r : {1022, 1023, 0, 1})
        for (int c : {2046, 2047, 0, 1}) EXPECT_EQ(hr[(size_t)r * 2048 + c], 0x7C00) << r << "," << c;
    EXPECT_EQ(hr[2 * 2048 + 0], 0);
    EXPECT_EQ(hr[0 * 2048 + 2], 0);
}

TEST_F(SwRect, ScaledSpriteStretchesTheTexelBox) {
    // Four texels over eight pixels (each twice), two rows over four.
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 4; ++u) vram[v * 1024 + 512 + u] = rgb(u + 1, v + 1, 0);
    expected_.assign(vram, vram + 1024 * 512);
    sw_draw_textured_rect_scaled(0, 10, 8, 4, 0, 0, 4, 2, 0, 0, kPage15);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) expect(x, 10 + y, rgb(x / 2 + 1, y / 2 + 1, 0));
    check_vram("rect_scaled");
}

TEST_F(SwRect, FillWrapsAndIgnoresDrawAreaAndMask) {
    sw_set_draw_area(0, 0, 0, 0);
    sw_set_mask_bits(1, 1);
    vram[510 * 1024 + 1021] = 0x8000;  // a protected pixel is filled anyway
    sw_fill_rect(1020, 510, 8, 4, 0x8421);
    const int rows[4] = {510, 511, 0, 1};
    const int cols[8] = {1020, 1021, 1022, 1023, 0, 1, 2, 3};
    for (int r : rows)
        for (int c : cols) expect(c, r, 0x8421);
    check_vram("fill_wrap");
}

TEST_F(SwRect, CopyDownwardsReadsRowsAlreadyWritten) {
    for (int x = 0; x < 8; ++x) vram[x] = (uint16_t)(x + 1);
    expected_.assign(vram, vram + 1024 * 512);
    sw_copy_rect(0, 0, 0, 1, 8, 4);
    for (int y = 1; y <= 4; ++y)
        for (int x = 0; x < 8; ++x) expect(x, y, (uint16_t)(x + 1));
    check_vram("copy_down_overlap");
}

TEST_F(SwRect, CopyWithinARowMoves) {
    for (int x = 0; x < 8; ++x) vram[x] = (uint16_t)(x + 1);
    expected_.assign(vram, vram + 1024 * 512);
    sw_copy_rect(0, 0, 1, 0, 4, 1);
    for (int x = 1; x <= 4; ++x) expect(x, 0, (uint16_t)x);
    check_vram("copy_row_move");
}

TEST_F(SwRect, CopyWrapsAtBothEdges) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) vram[((510 + y) & 511) * 1024 + ((1020 + x) & 1023)] = (uint16_t)(100 + y * 8 + x);
    expected_.assign(vram, vram + 1024 * 512);
    sw_copy_rect(1020, 510, 200, 100, 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) expect(200 + x, 100 + y, (uint16_t)(100 + y * 8 + x));
    check_vram("copy_wrap_source");
    sw_copy_rect(200, 100, 1022, 511, 4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) expect((1022 + x) & 1023, (511 + y) & 511, (uint16_t)(100 + y * 8 + x));
    check_vram("copy_wrap_destination");
}

TEST_F(SwRect, CopyMaskBitsInVramAndTheHighResolutionBuffer) {
    ASSERT_EQ(sw_renderer_set_scale(2), 1);
    const uint16_t src[2] = {rgb(1, 1, 1), rgb(2, 2, 2)};
    sw_vram_transfer_in(0, 0, 2, 1, src);
    sw_vram_write(11, 0, 0x8000 | rgb(9, 9, 9));  // protected destination
    sw_set_mask_bits(1, 1);
    sw_copy_rect(0, 0, 10, 0, 2, 1);
    EXPECT_EQ(vram[10], 0x8000 | rgb(1, 1, 1));
    EXPECT_EQ(vram[11], 0x8000 | rgb(9, 9, 9));
    const uint16_t* hr = sw::g_sw.hr;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            EXPECT_EQ(hr[a * 2048 + 20 + b], 0x8000 | rgb(1, 1, 1));
            EXPECT_EQ(hr[a * 2048 + 22 + b], 0x8000 | rgb(9, 9, 9));
        }
}

TEST_F(SwRect, LineSteps) {
    // n = max(|dx|, |dy|) steps, both ends drawn; point k lies at
    // k dx / n, k dy / n from the start, x rounded to the nearest column
    // with a tie to the left, y to the nearest row with a tie downwards
    // (the larger y). One case per octant, each with a tie at k = 2.
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> points;
    };
    const Case cases[] = {
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},  // y 0.5 -> 1
        {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},  // y 0.5 -> 1
        {4, 0, 0, 1, {{4, 0}, {3, 0}, {2, 1}, {1, 1}, {0, 1}}},  // y 0.5 -> 1
        {0, 1, 4, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},  // y 0.5 -> 1
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},  // x 0.5 -> 0
        {1, 4, 0, 0, {{1, 4}, {1, 3}, {0, 2}, {0, 1}, {0, 0}}},  // x 0.5 -> 0
        {1, 0, 0, 4, {{1, 0}, {1, 1}, {0, 2}, {0, 3}, {0, 4}}},  // x 0.5 -> 0
        {0, 4, 1, 0, {{0, 4}, {0, 3}, {0, 2}, {1, 1}, {1, 0}}},  // x 0.5 -> 0
        {0, 0, 6, 3, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},  // ties at k 1, 3, 5
        {3, 0, 0, 6, {{3, 0}, {2, 1}, {2, 2}, {1, 3}, {1, 4}, {0, 5}, {0, 6}}},  // ties at k 1, 3, 5
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {5, 5, 5, 5, {{5, 5}}},
    };
    for (const Case& c : cases) {
        SetUp();
        sw_draw_line(c.x0, c.y0, c.x1, c.y1, A);
        for (auto [x, y] : c.points) expect(x, y, A);
        check_vram("line_" + std::to_string(c.x0) + "_" + std::to_string(c.y0) + "_" +
                   std::to_string(c.x1) + "_" + std::to_string(c.y1));
    }
}

TEST_F(SwRect, ShadedLineSteps) {
    // Per 8-bit channel: c0 * 4096 + 2048 plus k times the truncated step
    // 4096 (c1 - c0) / n, >> 12, then >> 3. Red 0 -> 255 over 4 steps:
    // 0, 64, 128, 191, 255 -> 0, 8, 16, 23, 31 (truncating 5-bit steps gave
    // 0, 7, 15, 23, 31); green 255 -> 0: 255, 191, 128, 64, 0.
    sw_draw_shaded_line(0, 0, 0x00FF00, 4, 0, 0x0000FF);
    const int red[5] = {0, 8, 16, 23, 31};
    const int green[5] = {31, 23, 16, 8, 0};
    for (int k = 0; k < 5; ++k) expect(k, 0, rgb(red[k], green[k], 0));
    // Black to white over 3 steps, down a steep line: step 348160 gives
    // 0, 85, 170, 255 -> 0, 10, 21, 31 in every channel.
    sw_draw_shaded_line(10, 0, 0x000000, 11, 3, 0xFFFFFF);
    const int grey[4] = {0, 10, 21, 31};
    const int xs[4] = {10, 10, 11, 11};  // x 1/3 -> 10, 2/3 -> 11
    for (int k = 0; k < 4; ++k) expect(xs[k], k, rgb(grey[k], grey[k], grey[k]));
    check_vram("line_shaded");
}

TEST_F(SwRect, ShadedLineColourRunsFromItsFirstEnd) {
    // Red 5 -> 10 over 6 steps: step trunc(4096 * 5 / 6) = 3413, so the
    // exact 7.5 at k = 3 comes out 20480 + 2048 + 10239 = 32767 -> 7 -> 0.
    // Drawn from the other end the step is -3413 and the same pixel gets
    // 40960 + 2048 - 10239 = 32769 -> 8 -> 1.
    sw_draw_shaded_line(0, 0, 5, 6, 0, 10);
    sw_draw_shaded_line(6, 2, 10, 0, 2, 5);
    const int forward[7] = {0, 0, 0, 0, 1, 1, 1};
    const int backward[7] = {0, 0, 0, 1, 1, 1, 1};
    for (int x = 0; x < 7; ++x) {
        expect(x, 0, rgb(forward[x], 0, 0));
        expect(x, 2, rgb(backward[x], 0, 0));
    }
    check_vram("line_shaded_direction");
}

TEST_F(SwRect, LineIsABlockOnTheScaledTarget) {
    ASSERT_EQ(sw_renderer_set_scale(2), 1);
    sw_draw_line(3, 1, 3, 1, A);
    const uint16_t* hr = sw::g_sw.hr;
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 10; ++x)
            EXPECT_EQ(hr[y * 2048 + x], (y >= 2 && x >= 6 && x <= 7) ? A : 0) << x << "," << y;
}

}  // namespace
