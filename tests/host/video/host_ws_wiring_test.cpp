// The widescreen engine seen from the host: the title configuration's
// widescreen values and lists reach the engine, and the video and widescreen
// rows the wiring installs configure it and answer from it.
#include <gtest/gtest.h>

#include "config/game_config.h"
#include "core/diag_sink.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_engine.h"
#include "gpu/ws_nw.h"
#include "psx_mod_widescreen.h"
#include "host/video/host_widescreen_neighbours.h"
#include "host/video/host_ws_wiring.h"
#include "host/video/video_neighbours.h"
#include "host/video/video_state.h"

namespace {

// Fixture that runs the real widescreen engine against a freshly reset GPU. Each test sets the
// engine up through title values, mod calls or the host rows, and the expected margins follow from
// the 320-pixel display made in SetUp.
class HostWs : public ::testing::Test {
protected:
    // The configuration is cleared before the GPU comes up, so nothing from an earlier test takes
    // part. The horizontal range 0x260 to 0xC60 spans 2560 clocks, which at 8 clocks per pixel
    // gives the 320 pixels; the vertical range 0x10 to 0x100 gives the 240 lines.
    void SetUp() override {
        gpu_ws_clear_config();
        s_frame_count = 1000;
        gpu_init();
        gpu_reset_state(1);
        // 320 pixels shown at VRAM x 0, 240 lines
        for (uint32_t w : {0x03000000u, 0x05000000u, 0x06C60260u, 0x07040010u, 0x08000001u}) gpu_write_gp1(w);
    }
    // Drops the installed rows first, then the engine's lists, then g_video, because
    // host_ws_apply_title also writes the anchor address and the HUD switch there.
    void TearDown() override {
        host_video_neighbours_set(nullptr);
        host_widescreen_neighbours_set(nullptr);
        gpu_ws_clear_config();
        video_state_reset();
    }
};

TEST_F(HostWs, TitleValuesReachTheEngine) {
    KelvaniteV4::GameConfig t;
    t.cull_screen_x = {0x80012340u};
    t.cull_bltz = {0x80012350u};
    t.cull_w_imms = {400};
    t.cull_h_imms = {300};
    t.full_2d = true;
    t.auto_screen_x = true;
    t.cull_guard_pixels = 300;
    t.cull_clip_edge_x_load = {0x80012360u};
    t.cull_clip_edge_width = 256;
    t.local_viewport_width_sites = {0x80012370u};
    t.backdrop_x = {0x80012380u};
    t.sprite_anchor_addr = 0x800F0000u;
    t.hud_sprt_squash = true;
    t.cull_angle = {{0x80012390u, 0x24020200u}};
    host_ws_apply_title(t);
    // The lookup does not depend on the top address bit: the title lists 0x80012340 and the query
    // without that bit still matches. The lists stay apart, so the same address is no bltz site
    // below.
    EXPECT_TRUE(psx_ws_is_cull_screen_x_site(0x00012340u));
    EXPECT_TRUE(psx_ws_is_cull_bltz_site(0x80012350u));
    EXPECT_FALSE(psx_ws_is_cull_bltz_site(0x80012340u));
    EXPECT_TRUE(psx_ws_is_cull_w_imm(400));
    EXPECT_FALSE(psx_ws_is_cull_w_imm(320));
    EXPECT_TRUE(psx_ws_auto_cull_on());
    EXPECT_EQ(psx_ws_clip_edge_width(), 256);
    EXPECT_TRUE(psx_ws_is_local_viewport_width_site(0x80012370u));
    EXPECT_TRUE(psx_ws_is_backdrop_site(0x80012380u));
    EXPECT_EQ(g_video.ws_anchor_addr, 0x800F0000u);
    EXPECT_EQ(g_video.ws_hud_sprt, 1);
    const uint32_t windows[2] = {0x28020000u | 400u, 0x28030000u | 300u};  // slti 400 and 300
    EXPECT_EQ(psx_ws_func_has_screen_cull(windows, 2), 1);
    gpu_ws_configure(16, 9, 0, 0, 1);
    // 16:9 shows 320 * 4 / 3 = 426 pixels, 106 more than 4:3, so 53 on each side; the requested
    // guard of 300 counts as 256.
    EXPECT_EQ(ws_x_margin(), 53 + 256);  // full 2D: a game scene; the guard clamped
    uint32_t angle = 0;
    // The instruction word carries 0x200 = 512 as its immediate, and the wider view must turn that
    // into a larger angle.
    EXPECT_EQ(psx_ws_angle_site(0x80012390u, 0x24020200u, &angle), 1);
    EXPECT_GT(angle, 512u);
}

TEST_F(HostWs, NativeWideSwitchesReachTheEngine) {
    KelvaniteV4::GameConfig t;
    t.full_2d = true;
    t.nw_hud_corners = true;
    t.nw_flat_backdrop = true;
    t.nw_textured_edges = true;
    t.nw_textured_edge_scale = 150;
    host_ws_apply_title(t);
    gpu_ws_configure(16, 9, 0, 0, 2);
    EXPECT_EQ(ws_nw_hud_shift(10, 16), -53) << "corner rule on";
    EXPECT_EQ(gpu_ws_nw_flat_backdrop_enabled(), 1);
    EXPECT_EQ(g_ws_tex_edge_pct, 150);
    EXPECT_EQ(gpu_ws_background_requires_full_composite(), 1);
    // Applying the title again overwrites the switches in both directions, with no new
    // gpu_ws_configure needed. The textured edges stay on here, so they alone do not require the
    // full composite.
    t.nw_hud_corners = t.nw_flat_backdrop = false;
    host_ws_apply_title(t);
    EXPECT_EQ(ws_nw_hud_shift(10, 16), 0);
    EXPECT_EQ(gpu_ws_background_requires_full_composite(), 0);
}

TEST_F(HostWs, ModEntriesReachTheEngine) {
    gpu_ws_set_full_2d(1);
    gpu_ws_configure(16, 9, 0, 0, 2);
    EXPECT_EQ(psx_mod_widescreen_view_x_margin(), 53);
    // A shift of -20 takes 20 pixels from the 53 revealed on the left, leaving 33.
    psx_mod_set_widescreen_view_anchor(1, -20);
    WsView v{};
    ws_view_current(&v);
    EXPECT_EQ(v.shift, -20);
    EXPECT_EQ(v.left_reveal, 33);
    psx_mod_set_widescreen_view_anchor(0, 0);
    ws_view_current(&v);
    EXPECT_EQ(v.shift, 0);
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(psx_mod_set_gte_sxy_tracking(2), 1);
    gpu_ws_note_gte_sxy(5, 6);
    EXPECT_EQ(psx_mod_gte_sxy_recent(5, 6), 1);
    EXPECT_EQ(psx_mod_gte_sxy_recent(6, 6), 0);
}

TEST_F(HostWs, RowsConfigureAndAnswerFromTheEngine) {
    host_ws_rows_install();
    gpu_ws_set_full_2d(1);
    const HostVideoNeighbours* v = host_video_neighbours();
    const HostWidescreenNeighbours* f = host_widescreen_neighbours();
    v->ws_configure(16, 9, 0, 0, 2);
    EXPECT_EQ(ws_mode, 2);
    EXPECT_EQ(f->ws_native_wide_active(), 1);
    EXPECT_EQ(f->ws_present_native_43(), 0);
    // Both 53-pixel margins together, 2 * 53 = 106; the display width below stays at the unwidened
    // 320.
    EXPECT_EQ(f->ws_nw_extra(), 106);
    EXPECT_EQ(f->ws_display_width(), 320);
    HostWsDebug d{};
    f->ws_debug_record(&d);
    EXPECT_EQ(d.game_mode, 1);
    EXPECT_EQ(d.native_43, 0);
    v->ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(f->ws_native_wide_active(), 0);
    EXPECT_EQ(f->ws_nw_extra(), 0);
    gpu_ws_set_local_view_only(1);
    EXPECT_EQ(v->ws_local_view_only(), 1);
    gpu_ws_set_full_2d(0);  // no game scene: shown at 4:3
    EXPECT_EQ(f->ws_present_native_43(), 1);
}

}  // namespace
