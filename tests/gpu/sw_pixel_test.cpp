// The pixel pipeline of the software back end: the four blend modes, mask
// set and check, texel bit 15, the texel fetch through window, page and
// CLUT, modulation and the bilinear filter.
#include "gpu/gpu_vram.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "sw_test_support.h"

using namespace swtest;

namespace {

class SwPixel : public SwTest {};

struct BlendCase {
    int mode;
    int b[3], f[3], want[3];
};

TEST_F(SwPixel, FourBlendModesPerChannel) {
    const BlendCase cases[] = {
        {0, {31, 10, 0}, {0, 21, 31}, {15, 15, 15}},   // (B + F) / 2, truncated
        {1, {20, 31, 0}, {15, 1, 7}, {31, 31, 7}},     // B + F, saturating
        {2, {3, 20, 31}, {9, 5, 31}, {0, 15, 0}},      // B - F, floored at 0
        {3, {30, 4, 0}, {31, 8, 3}, {31, 6, 0}},       // B + F / 4, saturating
        {3, {4, 30, 9}, {8, 31, 31}, {6, 31, 16}},
    };
    int x = 0;
    for (const BlendCase& c : cases) {
        vram[x] = rgb(c.b[0], c.b[1], c.b[2]);
        // The source carries bit 15: blending still clears it.
        sw_set_semi_transparency(1, c.mode);
        sw_draw_flat_rect(x, 0, 1, 1, (uint16_t)(0x8000 | rgb(c.f[0], c.f[1], c.f[2])));
        expect(x, 0, rgb(c.want[0], c.want[1], c.want[2]));
        x += 2;
    }
    check_vram("pixel_blend_modes");
}

TEST_F(SwPixel, MaskSetAndCheck) {
    vram[0] = 0x8000;
    vram[1] = 0x7FFF;
    vram[2] = 0x8123;
    expected_.assign(vram, vram + 1024 * 512);
    const uint16_t c = rgb(1, 2, 3);
    sw_set_mask_bits(0, 1);
    sw_draw_flat_rect(0, 0, 3, 1, c);
    sw_draw_flat_triangle(0, 0, 8, 0, 0, 8, c);
    sw_draw_line(0, 0, 2, 0, c);
    // Protected pixels keep their value; the rest take the colour.
    expect(1, 0, c);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8 - y; ++x)
            if (y > 0 || x > 2) expect(x, y, c);
    check_vram("pixel_mask_check");

    sw_set_mask_bits(1, 0);
    sw_draw_flat_rect(20, 0, 2, 1, c);
    sw_set_semi_transparency(1, 0);
    sw_draw_flat_rect(22, 0, 1, 1, c);  // blended, then the mask bit
    expect(20, 0, (uint16_t)(0x8000 | c));
    expect(21, 0, (uint16_t)(0x8000 | c));
    expect(22, 0, (uint16_t)(0x8000 | rgb(0, 1, 1)));
    check_vram("pixel_mask_set");
}

TEST_F(SwPixel, FlatColourKeepsItsBit15WhenNotBlended) {
    sw_draw_flat_rect(0, 0, 1, 1, 0x8000 | rgb(4, 5, 6));
    sw_draw_flat_triangle(2, 0, 4, 0, 2, 2, 0x8000 | rgb(4, 5, 6));
    expect(0, 0, 0x8000 | rgb(4, 5, 6));
    expect_picture(2, 0, {"CC", "C"}, {{'C', (uint16_t)(0x8000 | rgb(4, 5, 6))}});
    check_vram("pixel_flat_bit15");
}

// A 15-bit page at x 512 for sprite tests.
constexpr int kPage15 = 8 | (2 << 7);

TEST_F(SwPixel, TexturedPixelBlendsOnlyWithTexelBit15) {
    vram[512] = rgb(10, 10, 10);            // bit 15 clear: opaque
    vram[513] = 0x8000 | rgb(10, 10, 10);   // bit 15 set: semi-transparent
    vram[514] = 0x8000;                     // drawn as black
    vram[515] = 0x0000;                     // transparent
    for (int x = 0; x < 4; ++x) vram[1024 + x] = rgb(20, 20, 20);
    expected_.assign(vram, vram + 1024 * 512);
    sw_set_semi_transparency(1, 0);
    sw_draw_textured_rect(0, 1, 4, 1, 0, 0, 0, 0, kPage15);
    expect(0, 1, rgb(10, 10, 10));
    expect(1, 1, 0x8000 | rgb(15, 15, 15));
    expect(2, 1, 0x8000 | rgb(10, 10, 10));  // black averaged in, bit 15 from the texel
    check_vram("pixel_textured_blend");

    // Without blending bit 15 still comes from the texel; set-mask adds it.
    sw_set_semi_transparency(0, 0);
    sw_set_mask_bits(1, 0);
    sw_draw_textured_rect(0, 2, 4, 1, 0, 0, 0, 0, kPage15);
    expect(0, 2, 0x8000 | rgb(10, 10, 10));
    expect(1, 2, 0x8000 | rgb(10, 10, 10));
    expect(2, 2, 0x8000);
    check_vram("pixel_textured_setmask");
}

TEST_F(SwPixel, ModulationFactors) {
    vram[512] = rgb(20, 20, 20);
    vram[513] = 0x8000 | rgb(20, 20, 20);
    expected_.assign(vram, vram + 1024 * 512);
    sw_set_color_modulation(255, 128, 7, 0);  // factors 31, 16, 0
    EXPECT_EQ(sw::g_sw.mod_r, 31);
    EXPECT_EQ(sw::g_sw.mod_g, 16);
    EXPECT_EQ(sw::g_sw.mod_b, 0);
    sw_draw_textured_rect(0, 1, 2, 1, 0, 0, 0, 0, kPage15);
    expect(0, 1, rgb(31, 20, 0));  // 20 * 31 >> 4 = 38, saturated
    expect(1, 1, 0x8000 | rgb(31, 20, 0));
    sw_set_color_modulation(0, 0, 0, 0);
    sw_draw_textured_rect(0, 2, 2, 1, 0, 0, 0, 0, kPage15);
    expect(0, 2, 0);  // black, still drawn
    expect(1, 2, 0x8000);
    sw_set_color_modulation(0, 0, 0, 1);  // raw: texels as they are
    sw_draw_textured_rect(0, 3, 2, 1, 0, 0, 0, 0, kPage15);
    expect(0, 3, rgb(20, 20, 20));
    expect(1, 3, 0x8000 | rgb(20, 20, 20));
    check_vram("pixel_modulation");
}

TEST_F(SwPixel, ModulationByTableEqualsTheProductRule) {
    // Short spans modulate through a table, long ones by multiplying: the
    // two agree for every channel value and factor.
    for (int f = 0; f < 32; ++f)
        for (int c = 0; c < 32; ++c) {
            const uint16_t t = rgb(c, 31 - c, c ^ 21);
            const uint8_t* row = sw::mod_row(f);
            EXPECT_EQ(sw::modulate_rows(t, row, row, row), sw::modulate(t, f, f, f)) << "factor " << f << " channel " << c;
        }
    EXPECT_EQ(sw::mod_row(31)[20], 31);  // 20 * 31 >> 4 = 38, saturated
    EXPECT_EQ(sw::mod_row(16)[20], 20);
}

TEST_F(SwPixel, TexelFetchAddressing) {
    // The palette as a draw of the page with that CLUT has it.
    auto texel_fetch = [](int u, int v, int page, int clut_x, int clut_y) {
        sw::palette_use(clut_x, clut_y, page);
        return sw::texel_fetch(u, v, page);
    };
    for (int i = 0; i < 256; ++i) vram[480 * 1024 + i] = (uint16_t)(0x4000 | i);

    // 4-bit, u = 5: word at column base + 1, bits 4-7.
    vram[1] = 0x00A0;
    EXPECT_EQ(texel_fetch(5, 0, 0, 0, 480), 0x4000 | 10);
    // 8-bit, u = 255: word at column base + 127, its high byte.
    vram[127] = 0xC300;
    EXPECT_EQ(texel_fetch(255, 0, 1 << 7, 0, 480), 0x4000 | 0xC3);
    // CLUT x 1016, index 12: column (1016 + 12) & 1023 = 4 of the CLUT row.
    vram[0] = 0x000C;
    EXPECT_EQ(texel_fetch(0, 0, 0, 1016, 480), 0x4000 | 4);
    // CLUT row taken modulo 512.
    EXPECT_EQ(texel_fetch(0, 0, 0, 1016, 480 + 512), 0x4000 | 4);
    // Page x 15, 15-bit, u = 200: column (960 + 200) & 1023 = 136.
    vram[7 * 1024 + 136] = 0x1357;
    EXPECT_EQ(texel_fetch(200, 7, 15 | (2 << 7), 0, 0), 0x1357);
    // Page y bit, v = 300: row (300 + 256) & 511 = 44.
    vram[44 * 1024 + 3] = 0x2468;
    EXPECT_EQ(texel_fetch(3, 300, 0x10 | (2 << 7), 0, 0), 0x2468);
    // Depth 3 reads like 15-bit.
    EXPECT_EQ(texel_fetch(3, 300, 0x10 | (3 << 7), 0, 0), 0x2468);
}

TEST_F(SwPixel, TextureWindowRepeatsASubTexture) {
    // Mask x 0x1F with offset x 3: u becomes (u & 7) | 24.
    for (int u = 0; u < 64; ++u) vram[512 + u] = (uint16_t)(u + 1);
    expected_.assign(vram, vram + 1024 * 512);
    sw_set_texture_window(0x1F | (3 << 10));
    EXPECT_EQ(sw::texel_fetch(0, 0, kPage15), 25);
    EXPECT_EQ(sw::texel_fetch(13, 0, kPage15), 30);
    EXPECT_EQ(sw::texel_fetch(255, 0, kPage15), 32);
    sw_draw_textured_rect(0, 1, 16, 1, 0, 0, 0, 0, kPage15);
    for (int x = 0; x < 16; ++x) expect(x, 1, (uint16_t)(((x & 7) | 24) + 1));
    check_vram("pixel_texture_window");
}

TEST_F(SwPixel, BilinearTaps) {
    using sw::texel_fetch_bilinear;
    // 15-bit row 3 of page 0: red 8 at u 10, red 16 at u 11 and u 9.
    vram[3 * 1024 + 9] = rgb(16, 0, 0);
    vram[3 * 1024 + 10] = rgb(8, 0, 0);
    vram[3 * 1024 + 11] = 0x8000 | rgb(16, 0, 0);
    const int page = 2 << 7;
    // At a texel centre the texel alone.
    EXPECT_EQ(texel_fetch_bilinear(10.5f, 3.5f, page), rgb(8, 0, 0));
    // A quarter texel right: weights 192 and 64 -> (192*8 + 64*16) / 256 = 10;
    // the neighbour's bit 15 carries 1/4 of the weight: not enough.
    EXPECT_EQ(texel_fetch_bilinear(10.75f, 3.5f, page), rgb(10, 0, 0));
    // A quarter texel left takes u 9.
    EXPECT_EQ(texel_fetch_bilinear(10.25f, 3.5f, page), rgb(10, 0, 0));
    // Three quarters toward u 11: bit 15 from the heavier tap.
    EXPECT_EQ(texel_fetch_bilinear(11.25f, 3.5f, page), 0x8000 | rgb(14, 0, 0));
    // The clamp box keeps both taps on u 10.
    sw::g_sw.uv_lim[0] = 10;
    sw::g_sw.uv_lim[2] = 10;
    EXPECT_EQ(texel_fetch_bilinear(10.75f, 3.5f, page), rgb(8, 0, 0));
    sw::g_sw.uv_lim[0] = 0;
    sw::g_sw.uv_lim[2] = 255;
    // A transparent neighbour drops out and the rest are renormalised.
    vram[3 * 1024 + 11] = 0;
    EXPECT_EQ(texel_fetch_bilinear(10.75f, 3.5f, page), rgb(8, 0, 0));
    // A transparent first tap is transparent whatever its neighbours.
    EXPECT_EQ(texel_fetch_bilinear(11.25f, 3.5f, page), 0);
}

}  // namespace
