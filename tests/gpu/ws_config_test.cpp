// Widescreen configuration: the ratio, W, H, E, M and M160 over the
// display widths, overrides and guards, and the rows that are installed
// only while a mode is configured.
#include "devices/gte/gte_hooks.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "interp/interp_pc_hooks.h"
#include "interp/ws_interp_hooks.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

// Checks the numbers derived from a widescreen configuration and the hooks that a configuration
// switches on. Aspect, mode and display width give a squeeze ratio and a side margin; guards,
// overrides, local views and the scene test then alter that margin. The same configure call
// installs the hook rows and arms registered sites, and clearing takes both away. This state is
// global, so the order of the setter calls within a test matters.
class WsConfig : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        gpu_ws_set_full_2d(1);  // a game scene: nothing forces 4:3
    }
};

TEST_F(WsConfig, RatioOfTheConfiguredAspect) {
    // The ratio is 4:3 divided by the configured aspect, in lowest terms: 16:9 gives 36/48 = 3/4
    // and 21:9 gives 36/63 = 4/7. The narrower 5:4 goes above one, to 16/15. Mode 2 does not
    // squeeze, so it stays 1/1, and 0:0 counts as 4:3.
    struct Case {
        int num, den, mode, xnum, xden;
    } cases[] = {{16, 9, 1, 3, 4}, {21, 9, 1, 4, 7}, {16, 10, 1, 5, 6}, {0, 0, 1, 1, 1}, {5, 4, 1, 16, 15},
                 {16, 9, 2, 1, 1}};
    for (const Case& c : cases) {
        gpu_ws_configure(c.num, c.den, 0, 0, c.mode);
        EXPECT_EQ(ws_xnum, c.xnum) << c.num << ":" << c.den;
        EXPECT_EQ(ws_xden, c.xden) << c.num << ":" << c.den;
    }
    // The last row ran in mode 2, yet the configured aspect is kept beside the 1/1 ratio.
    EXPECT_EQ(ws_cfg_num, 16);
    gpu_ws_configure(0, 0, 0, 0, 1);
    EXPECT_EQ(ws_cfg_num, 4);
    EXPECT_EQ(ws_cfg_den, 3);
}

// The worked numbers: X-squash M and native-wide E agree; M160 stays near
// the 320-pixel margin whatever the display width.
TEST_F(WsConfig, NumberTableOverDisplayWidths) {
    // M is W * (aspect / (4/3) - 1) / 2, rounded: at 16:9, 320 gives 53.3, so 53, and 256 gives
    // 42.7, so 43. M160 scales that rounded M back to 320 pixels, which is why 256 gives 43 * 320
    // / 256 = 53.75, so 54, and not 53.
    struct Case {
        int num, den, width, m, m160, h;
    } cases[] = {
        {16, 9, 256, 43, 54, 128},  {16, 9, 320, 53, 53, 160},  {16, 9, 368, 61, 53, 184},
        {16, 9, 512, 85, 53, 256},  {16, 9, 640, 107, 54, 320}, {21, 9, 256, 96, 120, 128},
        {21, 9, 320, 120, 120, 160}, {21, 9, 368, 138, 120, 184}, {21, 9, 512, 192, 120, 256},
        {21, 9, 640, 240, 120, 320}, {16, 10, 320, 32, 32, 160}, {4, 3, 320, 0, 0, 160},
    };
    for (const Case& c : cases) {
        show_width(c.width);
        gpu_ws_configure(c.num, c.den, 0, 0, 1);
        EXPECT_EQ(ws_disp_w(), c.width);
        EXPECT_EQ(ws_cull_half_width(), c.h) << c.width;
        EXPECT_EQ(ws_x_margin(), c.m) << c.num << ":" << c.den << " at " << c.width;
        EXPECT_EQ(psx_ws_x_margin_320(), c.m160) << c.num << ":" << c.den << " at " << c.width;
        // Native-wide must reach the same margin by its own path, so the row is configured again
        // in mode 2 and compared with the same M.
        gpu_ws_configure(c.num, c.den, 0, 0, 2);
        EXPECT_EQ(ws_nw_configured_offset(), c.m) << "E " << c.num << ":" << c.den << " at " << c.width;
        EXPECT_EQ(ws_x_margin(), c.m) << "native-wide M at " << c.width;
    }
    show_width(320);
    gpu_ws_configure(16, 9, 0, 0, 2);
    // The offset is added on both sides: 320 + 2 * 53 = 426, and 320 + 2 * 120 = 560 below.
    EXPECT_EQ(ws_disp_w() + 2 * ws_nw_configured_offset(), 426);
    gpu_ws_configure(21, 9, 0, 0, 2);
    EXPECT_EQ(ws_disp_w() + 2 * ws_nw_configured_offset(), 560);
}

TEST_F(WsConfig, HalfWidthOfOddDisplays) {
    gpu_ws_configure(16, 9, 0, 0, 1);
    // With an empty horizontal range there is no shown width to halve, and the result follows the
    // 512-pixel mode instead.
    show_empty_range(512);
    EXPECT_EQ(ws_cull_half_width(), 256);
    EXPECT_EQ(ws_x_margin(), 85);
    // 40 pixels shown: too narrow to be the picture the game culls against
    show_width(320);
    // GP1 command 06 holds the range start in its low 12 bits and the end in the next 12. The 320
    // clocks between them are 40 pixels at 8 clocks each; half of that would be 20, but the answer
    // stays at 160.
    gpu_write_gp1(0x06000000u | ((608u + 320u) << 12) | 608u);
    EXPECT_EQ(ws_cull_half_width(), 160);
}

TEST_F(WsConfig, OverridesGuardsAndLocalViews) {
    gpu_ws_configure(16, 9, 0, 0, 1);
    // The guard is limited to 0..256 before it is added, so 300 counts as 256 and -5 as 0.
    gpu_ws_set_cull_guard_pixels(300);
    EXPECT_EQ(ws_x_margin(), 53 + 256);
    gpu_ws_set_cull_guard_pixels(-5);
    EXPECT_EQ(ws_x_margin(), 53);
    gpu_ws_set_activation_guard_pixels(7);
    // The activation margin is the normal margin plus its own guard, 53 + 7.
    EXPECT_EQ(psx_ws_activation_margin(), 60);

    // An override replaces the computed margin in any mode, even in mode 0, where nothing is
    // widened.
    for (int mode : {0, 1, 2}) {
        gpu_ws_configure(16, 9, 0, 0, mode);
        gpu_ws_set_margin_override(12);
        EXPECT_EQ(ws_x_margin(), 12) << mode;
    }
    // A negative value lifts the override. The loop left mode 2 configured, so 53 is now the
    // native-wide margin, and the activation guard of 7 is still in force.
    gpu_ws_set_margin_override(-1);
    EXPECT_EQ(ws_x_margin(), 53);
    EXPECT_EQ(psx_ws_activation_margin(), 60);

    gpu_ws_set_margin_override(12);
    // Local view wins over the override: the margin is 0 until a scope is open, and only then does
    // the 12 show through.
    gpu_ws_set_local_view_only(1);
    EXPECT_EQ(ws_x_margin(), 0);
    EXPECT_EQ(psx_ws_activation_margin(), 0);
    gpu_ws_set_local_view_scope(1);
    EXPECT_EQ(ws_x_margin(), 12);
    gpu_ws_set_local_view_scope(0);
    gpu_ws_set_local_view_only(0);
    gpu_ws_set_margin_override(-1);

    // a wide view camera doubles the native-wide margin
    gpu_ws_set_cull_guard_pixels(4);
    // Only the margin doubles, not the guard: 2 * 53 + 4 = 110. This relies on mode 2 and on the
    // override having been lifted above.
    ws_view_camera_addr = 0x80010000u;
    EXPECT_EQ(ws_x_margin(), 2 * 53 + 4);
    ws_view_camera_addr = 0;
}

TEST_F(WsConfig, NoMarginWhereTheSceneIsShownAt43) {
    gpu_ws_configure(16, 9, 0, 0, 1);
    // The aspect is still 16:9 here; it is the scene shown at 4:3 that takes the margin to 0.
    gpu_ws_set_full_2d(0);  // no game-mode evidence at all
    EXPECT_EQ(gpu_ws_present_native_43(), 1);
    EXPECT_EQ(ws_x_margin(), 0);
    gpu_ws_set_full_2d(1);
    EXPECT_EQ(ws_x_margin(), 53);
    // The predicate overrules the game-scene flag set just before, and passing null removes it
    // again.
    gpu_ws_set_native_scene_predicate([] { return 1; });
    EXPECT_EQ(ws_x_margin(), 0);
    gpu_ws_set_native_scene_predicate(nullptr);
    // native-wide takes no scene test; at 4:3 it is 0 and the target still
    // spans the displayed width
    gpu_ws_configure(4, 3, 0, 0, 2);
    EXPECT_EQ(ws_nw_configured_offset(), 0);
    EXPECT_EQ(ws_x_margin(), 0);
}

// Compares table pointers, not their contents: the GPU, interpreter and GTE rows must be the
// neutral ones and the interpreter's live flag must be 0.
bool rows_neutral() {
    return g_gpu_ws == gpu_ws_hooks_neutral_row && g_psx_ws == psx_ws_interp_hooks_neutral() &&
           g_psx_ws_interp_live == 0 && KelvaniteV4::GTE::g_ws_row == gte_widescreen_row_neutral();
}

TEST_F(WsConfig, RowsLiveOnlyWhileAModeIsConfigured) {
    EXPECT_TRUE(rows_neutral());
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_NE(g_gpu_ws, gpu_ws_hooks_neutral_row);
    EXPECT_EQ(g_psx_ws_interp_live, 1);
    EXPECT_EQ(g_psx_ws->x_margin(), 53);
    EXPECT_NE(KelvaniteV4::GTE::g_ws_row, gte_widescreen_row_neutral());
    gpu_ws_configure(4, 3, 0, 0, 0);
    // Configuring 4:3 in mode 0 puts the neutral rows back just as a clear does.
    EXPECT_TRUE(rows_neutral());
    gpu_ws_configure(16, 9, 0, 0, 2);
    EXPECT_FALSE(rows_neutral());
    gpu_ws_clear_config();
    EXPECT_TRUE(rows_neutral());
    EXPECT_EQ(ws_mode, 0);
    EXPECT_EQ(ws_x_margin(), 0);
}

TEST_F(WsConfig, DebugRecordFollowsTheState) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    GpuWsDebug d;
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.mode, 2);
    EXPECT_EQ(d.margin, 53);
    // The extra width counts both sides, twice the margin of 53.
    EXPECT_EQ(d.nw_extra, 106);
    EXPECT_EQ(d.native_43, 0);
    EXPECT_EQ(d.game_mode, 1);
    EXPECT_EQ(d.frame, 1000);
    gpu_ws_get_debug(nullptr);  // does nothing
}

// Every site list reaches the interpreter's PC hooks through its setter, and
// clearing the configuration leaves no hook behind.
TEST(WsSiteRegistration, EverySetterRegistersItsPcsAndTheClearRemovesThem) {
    // This test has no fixture, so it clears whatever configuration may be left before it starts.
    gpu_ws_clear_config();
    // The two addresses name the same physical word through different segments. Sites are set
    // through one and looked up through the other, so the lookup must ignore the segment.
    const uint32_t a = 0x80012340u, kseg1 = 0xA0012340u, branch = 0x1C800003u /* bgtz a0 */;
    const uint32_t zero = 0x18800003u /* blez a0 */, w = 0x24020001u;
    const int32_t one = 1;
    // The group has three folds; the fourth entry is a zero filler.
    const uint32_t kinds = 3, folds[4] = {a, a + 8, a + 16, 0}, regs[4] = {2, 3, 4, 0};
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain pointer, which lets setters with
        // different signatures share one loop.
        void (*set)(const uint32_t*);
    } cases[] = {
        {"screen_x", [](const uint32_t* p) { gpu_ws_set_cull_screen_x_sites(p, 1); }},
        {"bias", [](const uint32_t* p) { gpu_ws_set_explicit_cull_sites(p, 1, nullptr, 0, nullptr, 0); }},
        {"slti", [](const uint32_t* p) { gpu_ws_set_explicit_cull_sites(nullptr, 0, p, 1, nullptr, 0); }},
        {"range", [](const uint32_t* p) { gpu_ws_set_explicit_cull_sites(nullptr, 0, nullptr, 0, p, 1); }},
        {"bias_lower", [](const uint32_t* p) { gpu_ws_set_bias_lower_cull_sites(p, 1); }},
        {"slti_lower", [](const uint32_t* p) { gpu_ws_set_slti_lower_cull_sites(p, 1); }},
        {"negsub", [](const uint32_t* p) { gpu_ws_set_negsub_cull_sites(p, 1); }},
        {"vxrange", [](const uint32_t* p) { gpu_ws_set_vxrange_cull_sites(p, 1); }},
        {"depth", [](const uint32_t* p) { gpu_ws_set_depth_cull_sites(p, 1); }},
        {"plane_nx", [](const uint32_t* p) { gpu_ws_set_plane_nx_sites(p, 1); }},
        {"xclip_load", [](const uint32_t* p) { gpu_ws_set_xclip_load_sites(p, 1); }},
        {"bltz", [](const uint32_t* p) { gpu_ws_set_branch_cull_sites(p, 1, nullptr, 0, nullptr, 0); }},
        {"bgez", [](const uint32_t* p) { gpu_ws_set_branch_cull_sites(nullptr, 0, p, 1, nullptr, 0); }},
        {"keep branch", [](const uint32_t* p) { gpu_ws_set_branch_cull_sites(nullptr, 0, nullptr, 0, p, 1); }},
        {"clip_edge", [](const uint32_t* p) { gpu_ws_set_clip_edge_x_load_sites(p, 1, 320); }},
        {"masked", [](const uint32_t* p) { gpu_ws_set_masked_reject_sites(p, p, p, 1); }},
        {"packed", [](const uint32_t* p) { gpu_ws_set_packed_x_sites(p, p, 1); }},
        {"keep", [](const uint32_t* p) { gpu_ws_set_cull_keep_sites(p, p, nullptr, 1); }},
        {"scale", [](const uint32_t* p) { gpu_ws_set_cull_scale_sites(p, p, nullptr, nullptr, 1); }},
        {"bound", [](const uint32_t* p) { gpu_ws_set_signed_x_bound_sites(p, p, 1); }},
        {"angle", [](const uint32_t* p) { gpu_ws_set_angle_sites(p, p, 1); }},
        {"cone", [](const uint32_t* p) {
             // Listing the address needs only the address array here; the other arrays are null.
             gpu_ws_set_aspect_cone(p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr, 0,
                                    0, 0, nullptr, nullptr, nullptr);
         }},
        {"backdrop", [](const uint32_t* p) { psx_ws_set_backdrop_sites(p, 1); }},
        {"viewport width", [](const uint32_t* p) { gpu_ws_set_local_viewport_width_sites(p, 1); }},
    };
    for (const Case& c : cases) {
        c.set(&kseg1);
        EXPECT_EQ(interp_pc_hooks_listed(INTERP_PC_WIDESCREEN, a), 1) << c.name;
        // Clearing inside the loop means that a row cannot pass on a hook left by an earlier
        // setter.
        gpu_ws_clear_config();
        EXPECT_EQ(interp_pc_hooks_listed(INTERP_PC_WIDESCREEN, a), 0) << c.name;
    }
    const uint32_t words[4] = {w, w, w, 0};
    gpu_ws_set_sxy_cull_sites(&kinds, folds, words, regs, &a, &w, 1);
    EXPECT_EQ(interp_pc_hooks_listed(INTERP_PC_WIDESCREEN, a + 16), 1) << "every fold of the group";
    // The setters take the branch word along with the address and return 1 when they accept the
    // site. A failure here stops the test, since the lookups below depend on it.
    ASSERT_EQ(psx_mod_set_native_wide_nclip_sites(&a, &branch, 1), 1);
    ASSERT_EQ(psx_mod_set_native_wide_nclip_zero_sites(&folds[1], &zero, 1), 1);
    EXPECT_EQ(interp_pc_hooks_listed(INTERP_PC_WIDESCREEN, a), 1);
    EXPECT_EQ(interp_pc_hooks_listed(INTERP_PC_WIDESCREEN, a + 8), 1);
    // armed only while a mode is live; automatic detection arms its kinds
    EXPECT_EQ(g_interp_pc_hooks_armed, 0u);
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(g_interp_pc_hooks_armed, 1u);
    // No address is listed here: with automatic detection on, the instruction word decides, so
    // bltz is hooked at an unlisted address and the plain word w is not.
    gpu_ws_set_auto_hooks(one, 0);
    EXPECT_NE(interp_pc_hooks_at(0x80020000u, 0x04800002u /* bltz a0 */), 0u);
    EXPECT_EQ(interp_pc_hooks_at(0x80020000u, w), 0u);
    gpu_ws_clear_config();
    EXPECT_EQ(g_interp_pc_hooks_armed, 0u);
    EXPECT_EQ(interp_pc_hooks_listed(INTERP_PC_WIDESCREEN, a), 0);
    EXPECT_EQ(interp_pc_hooks_listed(INTERP_PC_WIDESCREEN, a + 16), 0);
    // Configuring again shows that the clear dropped the automatic kinds themselves and did not
    // merely disarm them.
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(interp_pc_hooks_at(0x80020000u, 0x04800002u), 0u) << "the kinds went with the clear";
    gpu_ws_clear_config();
}

}  // namespace
