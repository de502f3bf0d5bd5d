// A guest program run in the interpreter that culls objects at the screen
// edges and draws the rest through GP0: with native-wide 16:9 and its cull
// sites configured, the objects in the margins reach the software wide
// surface; with the game's own culling they do not.
#include <vector>

#include "core/crc32.h"
#include "devices/gte/gte_hooks.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/sw_renderer.h"
#include "interp/ws_interp_hooks.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

constexpr uint32_t kList = 0x80180000u;
// left margin, culled beyond the margin, centre, right margin
const int32_t kObjects[4] = {-40, -60, 100, 330};

class WsGuest : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        gr_set_backend(GR_BACKEND_SOFTWARE);
        sw_renderer_set_scale(1);
        s = snippet_load("ws_edge_cull");
        for (int i = 0; i < 4; ++i) ram_set_word(kList + 4u * i, (uint32_t)kObjects[i]);
        // the whole of VRAM to draw in, no offset
        for (uint32_t w : {0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u}) gpu_write_gp0(w);
        gpu_ws_set_full_2d(1);
    }
    void draw() {
        cpu_reset(cpu);
        cpu.gpr[4] = kList;
        cpu.gpr[5] = 4;
        cpu.gpr[6] = 0x2060F0u;
        ASSERT_EQ(step_until(cpu, s.at("ec_draw"), kReturnPc), kReturnPc);
    }
    void list_sites() {
        const uint32_t left = s.at("ec_left"), right = s.at("ec_right");
        gpu_ws_set_branch_cull_sites(&left, 1, nullptr, 0, nullptr, 0);
        gpu_ws_set_explicit_cull_sites(nullptr, 0, &right, 1, nullptr, 0);
    }
    // The wide surface of the displayed buffer, 426 x 512.
    std::vector<uint32_t> surface() {
        std::vector<uint32_t> out(426 * 512);
        int w = 0, h = 0;
        EXPECT_EQ(gr_wide_dump_full(out.data(), out.size(), &w, &h, 0), 426 * 512);
        EXPECT_EQ(w, 426);
        return out;
    }
    static bool lit(const std::vector<uint32_t>& px, int x, int y) { return (px[(size_t)y * 426 + x] & 0xFFFFFFu) != 0; }
    Snippet s;
};

TEST_F(WsGuest, ObjectsAtTheEdgesReachTheMargins) {
    list_sites();
    gpu_ws_configure(16, 9, 0, 0, 2);
    ASSERT_EQ(ws_nw_configured_offset(), 53);
    draw();
    const std::vector<uint32_t> px = surface();
    // wide x = x + 53
    EXPECT_TRUE(lit(px, 53 - 40 + 8, 108));   // left margin
    EXPECT_TRUE(lit(px, 53 + 100 + 8, 108));  // centre
    EXPECT_TRUE(lit(px, 53 + 330 + 8, 108));  // right margin
    EXPECT_FALSE(lit(px, 4, 108));            // beyond the margin: still culled
    EXPECT_FALSE(lit(px, 53 + 330 + 8, 130));
    EXPECT_EQ(crc32_compute(px.data(), px.size() * 4), 0xD572CCB0u);
}

TEST_F(WsGuest, TheGamesOwnCullLeavesTheMarginsEmpty) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    draw();
    const std::vector<uint32_t> px = surface();
    EXPECT_FALSE(lit(px, 53 - 40 + 8, 108));
    EXPECT_TRUE(lit(px, 53 + 100 + 8, 108));
    EXPECT_FALSE(lit(px, 53 + 330 + 8, 108));
}

TEST_F(WsGuest, ClearedConfigurationIsNeutralAgain) {
    list_sites();
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_clear_config();
    EXPECT_EQ(g_gpu_ws, gpu_ws_hooks_neutral_row);
    EXPECT_EQ(g_psx_ws_interp_live, 0);
    EXPECT_EQ(KelvaniteV4::GTE::g_ws_row, gte_widescreen_row_neutral());
    const uint64_t before = gpu::fifo.gp0_draw_count;
    draw();
    EXPECT_EQ(gpu::fifo.gp0_draw_count - before, 1u);  // only the centre object
    EXPECT_EQ(psx_ws_is_cull_bltz_site(s.at("ec_left")), 0);
}

}  // namespace
