// Native-wide surfaces of the software back end: slots and keys, clears,
// read-out and dump, feedback copies, and primitives drawn onto the current
// surface with the wide offset, view pads and the backdrop stretch.
#include "gpu/gpu_vram.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gr_neighbours.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "sw_test_support.h"

using namespace swtest;

namespace {
int g_fake_backdrop;

// The widescreen layer's backdrop verdict for the current primitive.
int fake_prim_in_backdrop(void) { return g_fake_backdrop; }
const GpuWsHooks* fake_ws_row() {
    static GpuWsHooks row = [] {
        GpuWsHooks r = *gpu_ws_hooks_neutral();
        r.prim_in_backdrop = fake_prim_in_backdrop;
        return r;
    }();
    return &row;
}
}

namespace {

const uint16_t A = rgb(31, 0, 0);

class SwWide : public SwTest {
protected:
    void SetUp() override {
        SwTest::SetUp();
        g_fake_backdrop = 0;
        gpu_set_ws_hooks(fake_ws_row());
    }
    void TearDown() override {
        gpu_set_ws_hooks(nullptr);
        SwTest::TearDown();
    }
    // Surface pixel of the current target.
    uint16_t at(int x, int y) const {
        return sw::g_wide_cur[(size_t)y * sw::g_wide_w * sw::g_sw.scale + x];
    }
};

TEST_F(SwWide, SurfaceSizeAndMarginClear) {
    ASSERT_EQ(sw_renderer_set_scale(2), 1);
    sw_wide_configure(400, 40);
    ASSERT_NE(sw_wide_set_target(0), nullptr);
    sw_wide_clear(0, 0, 512, 0x7FFF);
    sw_wide_clear_margins(0, 0, 512, 0, 3);
    std::vector<uint32_t> out(800 * 1024);
    int w = 0, h = 0;
    ASSERT_EQ(sw_wide_dump_full(out.data(), out.size(), &w, &h, 0), 800 * 1024);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 1024);
    for (int y : {0, 511, 1023})
        for (int x : {0, 79, 80, 719, 720, 799})
            EXPECT_EQ(out[(size_t)y * 800 + x], (x < 80 || x >= 720) ? 0xFF000000u : 0xFFFFFFFFu)
                << x << "," << y;
}

TEST_F(SwWide, MarginClearNeedsAMarginBelowHalfTheWidth) {
    for (int margin : {0, 200}) {
        sw_wide_configure(0, 0);
        sw_wide_configure(400, margin);
        sw_wide_clear(7, 0, 512, 0x1234);
        sw_wide_clear_margins(7, 0, 512, 0, 3);
        ASSERT_NE(sw_wide_set_target(7), nullptr);
        EXPECT_EQ(at(0, 0), 0x1234) << margin;
        EXPECT_EQ(at(399, 511), 0x1234) << margin;
    }
}

TEST_F(SwWide, SameWidthKeepsSurfacesNewWidthDropsThem) {
    sw_wide_configure(400, 40);
    uint16_t* surf = sw_wide_set_target(3);
    sw_wide_clear(3, 10, 1, 0x0421);
    sw_wide_configure(400, 20);
    EXPECT_EQ(sw::g_wide_off, 20);
    EXPECT_EQ(sw::g_wide_cur, surf);
    EXPECT_EQ(at(5, 10), 0x0421);
    sw_wide_configure(401, 20);
    EXPECT_EQ(sw::g_wide_cur, nullptr);
    ASSERT_NE(sw_wide_set_target(3), nullptr);
    EXPECT_EQ(at(5, 10), 0);
}

TEST_F(SwWide, FourSlotsAtMost) {
    sw_wide_configure(400, 40);
    for (int key : {0, 320, 640, 960}) EXPECT_NE(sw_wide_set_target(key), nullptr) << key;
    uint16_t* first = sw::g_wide_surf[0];
    EXPECT_EQ(sw_wide_set_target(100), nullptr);
    EXPECT_EQ(sw::g_wide_cur_base, 100);
    EXPECT_EQ(sw_wide_set_target(0), first);  // an existing key still finds its slot
    sw_wide_disable_target();
    EXPECT_EQ(sw::g_wide_cur, nullptr);
    EXPECT_EQ(sw::g_wide_cur_base, 0);
}

TEST_F(SwWide, DumpAndReadOut) {
    sw_wide_configure(16, 4);
    sw_wide_set_target(0);
    sw_wide_clear(0, 0, 1, rgb(31, 0, 0));
    sw_wide_clear(0, 1, 511, rgb(0, 0, 31));
    std::vector<uint32_t> out(16 * 512, 0xDEADBEEF);
    int w = -1, h = -1;
    EXPECT_EQ(sw_wide_dump_full(out.data(), out.size() - 1, &w, &h, 0), 0);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(out[0], 0xDEADBEEFu);
    EXPECT_EQ(sw_wide_dump_full(out.data(), out.size(), nullptr, nullptr, 0), 16 * 512);
    EXPECT_EQ(sw_wide_dump_full(out.data(), out.size(), &w, &h, 99), 0);  // no such surface

    // Rows before the surface repeat its first row.
    std::vector<uint32_t> rows(16 * 4, 0);
    EXPECT_EQ(sw_render_wide_display(rows.data(), 16 * 4, 0, -2, 4), 64);
    EXPECT_EQ(rows[0], 0xFFFF0000u);
    EXPECT_EQ(rows[16], 0xFFFF0000u);
    EXPECT_EQ(rows[32], 0xFFFF0000u);
    EXPECT_EQ(rows[48], 0xFF0000FFu);
    EXPECT_EQ(sw_render_wide_display(rows.data(), 64, 5, 0, 4), 0);
    EXPECT_EQ(sw_render_wide_display(rows.data(), 64, 0, 0, 0), 0);
}

TEST_F(SwWide, FeedbackCopiesBetweenSurfaces) {
    sw_wide_configure(32, 8);
    sw_wide_set_target(100);  // source surface
    sw_wide_clear(100, 0, 512, rgb(20, 20, 20));
    sw::g_wide_cur[1 * 32 + 9] = 0;  // a zero source pixel is not copied
    sw_wide_set_target(0);
    sw_wide_clear(0, 0, 512, rgb(10, 10, 10));
    sw_set_semi_transparency(1, 1);

    // Source x 100 of key 100 lies on surface column 8; destination x 0 of key 0 too.
    sw_wide_feedback_rect(100, 100, 1, 0, 1, 4, 2, 128, 128, 128, 0, -1);
    EXPECT_EQ(at(8, 1), 0x8000 | rgb(20, 20, 20));  // unblended, bit 15 set
    EXPECT_EQ(at(9, 1), rgb(10, 10, 10));
    EXPECT_EQ(at(11, 2), 0x8000 | rgb(20, 20, 20));
    EXPECT_EQ(at(12, 2), rgb(10, 10, 10));
    EXPECT_EQ(sw::g_sw.semi_trans_enabled, 1);
    EXPECT_EQ(sw::g_sw.semi_trans_mode, 1);

    // Blended (mode 0) and modulated by half.
    sw_wide_feedback_rect(100, 100, 5, 0, 5, 1, 1, 64, 64, 64, 0, 0);
    EXPECT_EQ(at(8, 5), 0x8000 | rgb(10, 10, 10));  // (10 + 20 * 8 / 16) / 2
    // Raw and check-mask: the bit-15 pixel from the first copy stays.
    sw_set_mask_bits(0, 1);
    sw_wide_feedback_rect(100, 100, 1, 0, 1, 1, 1, 0, 0, 0, 1, -1);
    EXPECT_EQ(at(8, 1), 0x8000 | rgb(20, 20, 20));
    EXPECT_EQ(sw::g_sw.semi_trans_mode, 1);
}

TEST_F(SwWide, PrimitivesLandAtTheWideOffset) {
    sw_wide_configure(480, 80);
    sw_wide_set_target(0);
    sw_draw_flat_triangle(0, 0, 4, 0, 0, 4, A);
    for (int x = 78; x < 86; ++x) EXPECT_EQ(at(x, 0), (x >= 80 && x < 84) ? A : 0) << x;
    EXPECT_EQ(vram[0], A);

    // View shift moves, pads keep the edges free.
    sw_wide_set_view(1, -90, 5, 0);
    sw_draw_flat_rect(0, 10, 8, 1, A);  // columns -10..-3: only 5.. is free of the pad
    for (int x = 0; x < 8; ++x) EXPECT_EQ(at(x, 10), 0) << x;
    sw_draw_line(15, 20, 15, 20, A);
    EXPECT_EQ(at(5, 20), A);
}

TEST_F(SwWide, FullWidthRectCoversTheWholeRow) {
    sw_wide_configure(480, 80);
    sw_wide_set_target(0);
    sw_wide_set_view(1, 0, 2, 3);
    sw_draw_flat_rect(0, 0, 320, 1, A);
    sw_draw_flat_rect(0, 1, 319, 1, A);
    int row0 = 0, row1 = 0;
    for (int x = 0; x < 480; ++x) {
        row0 += at(x, 0) == A;
        row1 += at(x, 1) == A;
    }
    EXPECT_EQ(row0, 480 - 5);
    EXPECT_EQ(at(1, 0), 0);
    EXPECT_EQ(at(2, 0), A);
    EXPECT_EQ(at(476, 0), A);
    EXPECT_EQ(at(477, 0), 0);
    EXPECT_EQ(row1, 319);
    EXPECT_EQ(at(80, 1), A);
}

TEST_F(SwWide, BackdropStretch) {
    sw_wide_configure(480, 80);
    sw_wide_set_target(0);
    g_fake_backdrop = 1;
    // Factor 480 / 320 about the centre 160: 100..220 becomes 70..250.
    sw_draw_flat_rect(100, 0, 120, 1, A);
    int first = -1, count = 0;
    for (int x = 0; x < 480; ++x)
        if (at(x, 0) == A) {
            if (first < 0) first = x;
            ++count;
        }
    EXPECT_EQ(first, 150);
    EXPECT_EQ(count, 180);
    // The native copy is not stretched.
    for (int x = 99; x < 221; ++x) EXPECT_EQ(vram[x], (x >= 100 && x < 220) ? A : 0) << x;
    // A percentage of 200 doubles instead.
    g_ws_bd_stretch_pct = 200;
    sw_draw_flat_rect(150, 1, 10, 1, A);  // 150..160 -> 140..160
    EXPECT_EQ(at(219, 1), 0);
    EXPECT_EQ(at(220, 1), A);
    EXPECT_EQ(at(239, 1), A);
    EXPECT_EQ(at(240, 1), 0);
    g_ws_bd_stretch_pct = 0;
    g_fake_backdrop = 0;
}

TEST_F(SwWide, EmittedTileUsesItsOwnColourAndBlending) {
    for (int u = 0; u < 16; ++u) vram[512 + u] = 0x8000 | rgb(20, 20, 20);
    sw_wide_configure(480, 80);
    sw_wide_set_target(0);
    sw_wide_clear(0, 0, 512, rgb(10, 10, 10));
    // Colour 0x404040 is the factor 8 (half); blending mode 1 adds it.
    sw_wide_emit_tile(0, 5, 2, 0, 0, 0, 0, 8 | (2 << 7), 0x404040, 1, 1, 0);
    EXPECT_EQ(sw::g_sw.mod_r, 8);
    EXPECT_EQ(sw::g_sw.semi_trans_enabled, 1);
    EXPECT_EQ(at(85, 2), 0x8000 | rgb(20, 20, 20));  // 10 + 20 * 8 / 16
    EXPECT_EQ(at(84, 2), rgb(10, 10, 10));
    EXPECT_EQ(at(85, 1), rgb(10, 10, 10));
    EXPECT_EQ(at(85, 3), rgb(10, 10, 10));  // texel row 1 is empty
    EXPECT_EQ(at(100, 2), 0x8000 | rgb(20, 20, 20));
    EXPECT_EQ(at(101, 2), rgb(10, 10, 10));
    // Rows outside top .. top + 239 stay as they are.
    sw_wide_emit_tile(10, 5, 2, 0, 0, 0, 0, 8 | (2 << 7), 0x404040, 0, 0, 1);
    EXPECT_EQ(at(90, 2), 0x8000 | rgb(20, 20, 20));
    sw_wide_disable_target();
    sw_wide_emit_tile(0, 5, 2, 0, 0, 0, 0, 8 | (2 << 7), 0xF8F8F8, 0, 0, 0);  // no target: nothing
    EXPECT_EQ(sw::g_sw.mod_r, 8);
}

TEST_F(SwWide, SpriteStretchedOnTheWideTarget) {
    for (int u = 0; u < 4; ++u) vram[512 + u] = rgb(u + 1, 0, 0);
    sw_wide_configure(480, 80);
    sw_wide_set_target(0);
    g_fake_backdrop = 1;
    sw_draw_textured_rect(156, 0, 4, 1, 0, 0, 0, 0, 8 | (2 << 7));  // 156..160 -> 154..160
    g_fake_backdrop = 0;
    const int want[6] = {1, 1, 2, 3, 3, 4};  // (4 * j) / 6
    for (int j = 0; j < 6; ++j) EXPECT_EQ(at(234 + j, 0), rgb(want[j], 0, 0)) << j;
    EXPECT_EQ(at(240, 0), 0);
}

}  // namespace
