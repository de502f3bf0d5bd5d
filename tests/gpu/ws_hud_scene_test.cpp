// A frame drawn as a game draws it, with X-squash at 16:9 on the software
// back end: a triangle projected by the geometry coprocessor and two HUD
// sprites at the picture's edges, all in one ordering table sent by GPU
// DMA. The geometry is squashed towards the centre; the HUD, found by the
// linked-list prepass, keeps its place against the left and right edges at
// the squashed width, so that the stretched picture shows it at its size.
#include <algorithm>
#include <iterator>
#include <vector>

#include "core/cop2_hooks.h"
#include "core/crc32.h"
#include "devices/gte/gte_projection.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/sw_renderer.h"
#include "core/core_install.h"
#include "devices/devices_install.h"
#include "psx_memory.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

constexpr uint32_t kOt = 0x80150000u;
constexpr uint16_t kRed = 0x001F, kGreen = 0x03E0, kBlue = 0x7C00;

class WsHudScene : public WsTest {
protected:
    void SetUp() override {
        psx_core_install();  // the bus and DMA; WsTest brings the GPU up
        devices_install();
        WsTest::SetUp();
        gr_set_backend(GR_BACKEND_SOFTWARE);
        sw_renderer_set_scale(1);
        for (uint32_t w : {0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u}) gpu_write_gp0(w);
        std::fill(std::begin(vram), std::end(vram), uint16_t{0});
        psx_write_word(0x1F8010F0u, 0x07654321u | 0x800u);  // GPU DMA on
    }
    void TearDown() override {
        gte_set_display_aspect(4, 3);
        WsTest::TearDown();
    }
    void widescreen() {
        gpu_ws_configure(16, 9, 0, 0, 1);
        gpu_ws_set_auto_ui_squash(1);
        gpu_ws_set_full_2d(1);
        gte_set_display_aspect(16, 9);
    }
    // Screen x/y words of a triangle 400 x 200 units wide at depth 320.
    std::vector<uint32_t> project() {
        CPUState& c = cpu;
        const PsxCop2Hooks* g = g_psx_cop2;
        g->write_ctrl(&c, 0, 0x1000);            // R11 = 1
        g->write_ctrl(&c, 1, 0);
        g->write_ctrl(&c, 2, 0x1000);            // R22 = 1
        g->write_ctrl(&c, 3, 0);
        g->write_ctrl(&c, 4, 0x1000);            // R33 = 1
        g->write_ctrl(&c, 5, 0);
        g->write_ctrl(&c, 6, 0);
        g->write_ctrl(&c, 7, 320);               // TRZ
        g->write_ctrl(&c, 24, 160u << 16);       // OFX
        g->write_ctrl(&c, 25, 120u << 16);       // OFY
        g->write_ctrl(&c, 26, 160);              // H
        const int16_t v[3][2] = {{-200, -100}, {200, -100}, {0, 100}};
        for (int i = 0; i < 3; ++i) {
            g->write_data(&c, 2 * i, ((uint32_t)(uint16_t)v[i][1] << 16) | (uint16_t)v[i][0]);
            g->write_data(&c, 2 * i + 1, 0);
        }
        g->execute(&c, 0x4A280030u);  // RTPT
        return {g->read_data(&c, 12), g->read_data(&c, 13), g->read_data(&c, 14)};
    }
    // The ordering table: the triangle in slot 0, the HUD in slot 1 (on top).
    void draw_frame() {
        const std::vector<uint32_t> sxy = project();
        const std::vector<std::vector<uint32_t>> nodes = {
            {},
            {0x200000FFu, sxy[0], sxy[1], sxy[2]},
            {},
            {0x7800FF00u, (8u << 16) | 0u},    // 16 x 16 at the left edge
            {0x78FF0000u, (8u << 16) | 304u},  // 16 x 16 at the right edge
        };
        lay_list(kOt, nodes);
        psx_write_word(0x1F8010A0u, kOt & 0xFFFFFF);
        psx_write_word(0x1F8010A4u, 0);
        psx_write_word(0x1F8010A8u, 0x01000401u);
    }
    static uint16_t px(int x, int y) { return vram[y * PSX_VRAM_WIDTH + x] & 0x7FFF; }
    // The displayed 320 x 240 picture.
    static uint32_t picture_crc() {
        std::vector<uint16_t> rows;
        for (int y = 0; y < 240; ++y) rows.insert(rows.end(), vram + y * PSX_VRAM_WIDTH, vram + y * PSX_VRAM_WIDTH + 320);
        return crc32_compute(rows.data(), rows.size() * 2);
    }
};

TEST_F(WsHudScene, HudKeepsItsEdgesWhileTheGeometryIsSquashed) {
    widescreen();
    draw_frame();
    // the HUD: 12 pixels (16 at 3/4) against each edge
    EXPECT_EQ(px(0, 8), kGreen);
    EXPECT_EQ(px(11, 23), kGreen);
    EXPECT_EQ(px(12, 8), 0);
    EXPECT_EQ(px(319, 8), kBlue);
    EXPECT_EQ(px(308, 23), kBlue);
    EXPECT_EQ(px(307, 8), 0);
    // the triangle: x 60..260 on screen at 4:3, 85..235 squashed
    EXPECT_EQ(px(160, 120), kRed);
    EXPECT_EQ(px(86, 71), kRed);
    EXPECT_EQ(px(80, 71), 0);
    EXPECT_EQ(px(240, 71), 0);
    EXPECT_EQ(picture_crc(), 0x77B2F5FAu);
}

TEST_F(WsHudScene, WithoutWidescreenTheFrameIsTheConsoles) {
    draw_frame();
    EXPECT_EQ(px(15, 8), kGreen);
    EXPECT_EQ(px(16, 8), 0);
    EXPECT_EQ(px(304, 8), kBlue);
    EXPECT_EQ(px(62, 71), kRed);
    EXPECT_EQ(px(240, 71), kRed);
}

}  // namespace
