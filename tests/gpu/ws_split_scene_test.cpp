// Split-screen local viewports and the scene inputs: layouts, gates, the
// width site, the divider, the projection stamps and the game-mode test.
#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "support/switches.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

// Fixture for split-screen layouts. Full 2D keeps game mode on without any 3D evidence, and both
// halves are marked as just drawn.
class WsSplit : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        gpu_ws_set_full_2d(1);
        // An age of 0 means the half was drawn this frame. Both halves must be recent, or the
        // layout calls below decline.
        gpu::disp.split_recent_left_age = gpu::disp.split_recent_right_age = 0;
    }
    void TearDown() override {
        // These ages live in the shared display state. 255 makes both halves old again, so later
        // tests do not start in a split screen.
        gpu::disp.split_recent_left_age = gpu::disp.split_recent_right_age = 255;
        WsTest::TearDown();
    }
};

TEST_F(WsSplit, LayoutsOfTheLocalHalf) {
    // The half is 160 wide in all rows, and the slot chooses whether it starts at 0 or 160. The
    // wide picture is 320 * 4/3 = 426 (cut down) for 16:9 and 320 * 7/4 = 560 for 21:9. The offset
    // e centres the half in it: (426 - 160) / 2 = 133 and (560 - 160) / 2 = 200.
    struct Case {
        int num, den, slot, x, l, wide, e;
    } cases[] = {{16, 9, 0, 0, 160, 426, 133}, {16, 9, 1, 160, 160, 426, 133}, {21, 9, 0, 0, 160, 560, 200}};
    for (const Case& c : cases) {
        gpu_ws_configure(c.num, c.den, 0, 0, 2);
        gpu_ws_set_netplay_local_viewport(1, c.slot);
        // Starting at -1, which no row expects, exposes an output that was left unwritten.
        int32_t x = -1, l = -1, wide = -1, e = -1;
        ASSERT_EQ(ws_local_viewport_layout(&x, &l, &wide, &e), 1) << c.num << ":" << c.den;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(wide, c.wide);
        EXPECT_EQ(e, c.e);
        // the engine's quantities follow the local half
        EXPECT_EQ(ws_disp_w(), 160);
        EXPECT_EQ(ws_nw_configured_offset(), c.e);
        // Half of the local 160, not half of the full 320-pixel display.
        EXPECT_EQ(ws_cull_half_width(), 80);
        EXPECT_EQ(gpu_ws_netplay_local_viewport_width(), c.wide);
        EXPECT_EQ(gpu_ws_netplay_local_viewport_base_x(), c.x);
    }
}

TEST_F(WsSplit, NoLayoutWithoutAWideSplitScreen) {
    // At 4:3 there is nothing to widen, so the viewport is refused even with both halves recent,
    // and the display width is the full 320 again. The outputs may be null when just the yes or no
    // is wanted.
    gpu_ws_configure(4, 3, 0, 0, 2);
    gpu_ws_set_netplay_local_viewport(1, 0);
    EXPECT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ws_disp_w(), 320);
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu::disp.split_recent_right_age = 9;  // one half not drawn for 9 frames
    EXPECT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 0);
    // Bringing the age back to 0 restores the layout without configuring anything again, so the
    // ages are looked at on each call.
    gpu::disp.split_recent_right_age = 0;
    EXPECT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 1);
    // a gate word that matches none of the values
    const uint32_t gate = 0x80170000u, values[2] = {3, 4};
    ram_set_word(gate, 5);
    gpu_ws_set_local_viewport_state_gate(gate, values, 2);
    EXPECT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 0);
    // 4 is the second listed value, so a match with either entry opens the gate. The word is read
    // again at each query.
    ram_set_word(gate, 4);
    EXPECT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(WsSplit, WidthSiteOfTheProjectionRenderer) {
    const uint32_t site = 0x80101230u;
    gpu_ws_set_local_viewport_width_sites(&site, 1);
    // The site was registered as 0x80101230 and is asked for without the segment bits, so the two
    // forms of the address must compare equal.
    EXPECT_EQ(psx_ws_is_local_viewport_width_site(0x00101230u), 1);
    gpu_ws_configure(16, 9, 0, 0, 1);
    gpu_ws_set_netplay_local_viewport(1, 0);
    // 160 * 4/3 is 213.3 and the answer is 214, so the width is neither cut down nor rounded to
    // the nearest pixel.
    EXPECT_EQ(psx_ws_local_viewport_width(160), 214u);
    // A width other than the half's 160 passes through unchanged. So does 160 itself once one half
    // has not been drawn for 9 frames.
    EXPECT_EQ(psx_ws_local_viewport_width(150), 150u);
    gpu::disp.split_recent_left_age = 9;
    EXPECT_EQ(psx_ws_local_viewport_width(160), 160u);
}

TEST_F(WsSplit, DividerIsTheBlackLineAtTheCentre) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_set_netplay_local_viewport(1, 0);
    // The accepted shape is the single column from 159 to 160, from row 0 down to 240, in opaque
    // black. Each call below changes one argument and is refused.
    EXPECT_EQ(ws_local_viewport_divider(159, 0, 160, 240, 0, 0), 1);
    EXPECT_EQ(ws_local_viewport_divider(159, 0, 160, 240, 0x4210, 0), 0);  // grey
    EXPECT_EQ(ws_local_viewport_divider(159, 0, 160, 240, 0, 1), 0);       // semi-transparent
    EXPECT_EQ(ws_local_viewport_divider(159, 0, 160, 200, 0, 0), 0);       // short of the bottom
}

class WsScene : public WsTest {};

TEST_F(WsScene, ProjectionStamps) {
    // One vertex short of the 48 a frame needs before it counts as 3D. The stamp stays at -1000,
    // its value from before any evidence.
    for (int i = 0; i < 47; ++i) psx_ws_note_gte_project(1);
    GpuWsDebug d;
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.last_3d_stamp, -1000);
    psx_ws_note_gte_project(1);
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.last_3d_stamp, 1000);
    // The first frame with 48 vertices does not set the sustained stamp. It is set in the next
    // frame, which brings 60 more.
    EXPECT_EQ(d.sust_world3d_stamp, -1000);
    ++s_frame_count;
    for (int i = 0; i < 20; ++i) psx_ws_note_gte_project(3);  // 60 in frame 1001
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.sust_world3d_stamp, 1001);
    EXPECT_EQ(d.gte_prev_verts, 48);
    ++s_frame_count;
    psx_ws_note_gte_project(1);
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.gte_prev_verts, 60);
    // Steps over frame 1003, in which nothing was projected. The previous count must then be 0,
    // not the single vertex left from 1002.
    s_frame_count += 2;
    psx_ws_note_gte_project(1);
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.gte_prev_verts, 0);  // the frame before had none
}

// Takes the inputs of game mode one at a time: projected vertices, an applied tag, full 2D, and
// the state gate, which overrides full 2D.
TEST_F(WsScene, GameModeInputs) {
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(ws_game_mode(), 0);
    gpu_ws_set_gte_game_mode(1);
    // Two vertices in the frame are not enough; the third, below, switches game mode on.
    psx_ws_note_gte_project(1), psx_ws_note_gte_project(1);
    EXPECT_EQ(ws_game_mode(), 0);  // 2 vertices
    psx_ws_note_gte_project(1);
    EXPECT_EQ(ws_game_mode(), 1);
    // The projection counts for a while after its frame, but 46 frames later it has run out.
    s_frame_count += 46;
    EXPECT_EQ(ws_game_mode(), 0);
    gpu_ws_set_gte_game_mode(0);

    // An applied tag keeps game mode on two frames later and has run out after three.
    ws_note_tag_applied();
    s_frame_count += 2;
    EXPECT_EQ(ws_game_mode(), 1);
    ++s_frame_count;
    EXPECT_EQ(ws_game_mode(), 0);

    const uint32_t gate = 0x80170000u, values[1] = {7};
    ram_set_word(gate, 6);
    gpu_ws_set_full_2d(1);
    EXPECT_EQ(ws_game_mode(), 1);
    gpu_ws_set_gameplay_state_gate(gate, values, 1);
    EXPECT_EQ(ws_game_mode(), 0);  // the gate decides over full 2D
    ram_set_word(gate, 7);
    EXPECT_EQ(ws_game_mode(), 1);
}

TEST_F(WsScene, ForceTwoDSwitch) {
    gpu_ws_configure(16, 9, 0, 0, 1);
    // The value must be "1"; another non-empty word such as "yes" does not switch it on.
    psxtest::set_switch("PSX_WS_FORCE_2D", "yes");
    EXPECT_EQ(ws_game_mode(), 0);
    psxtest::set_switch("PSX_WS_FORCE_2D", "1");
    EXPECT_EQ(ws_game_mode(), 1);
    // The picture grows from 320 to 426 pixels, which leaves (426 - 320) / 2 = 53 on each side.
    // With the switch gone no input gives game mode, and the margin falls to 0.
    EXPECT_EQ(ws_x_margin(), 53);
    psxtest::set_switch("PSX_WS_FORCE_2D", nullptr);
    EXPECT_EQ(ws_x_margin(), 0);
}

}  // namespace
