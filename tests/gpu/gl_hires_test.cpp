// High-resolution window tiles of the OpenGL back end on a real context:
// placement and merging under the budget, the messages, a stream drawn into
// a tile equal to the same stream on the whole-VRAM surface at that scale,
// content kept when tiles merge, and VRAM read back exact against the
// software back end.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_dynres.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"
#include "support/gl_window.h"
#include "support/switches.h"

namespace {

PsxSdlWindow* g_w;

bool open_window()
{
    if (!g_w) g_w = psxtest::open_gl_window("gl hires test", 64, 64);
    return g_w != nullptr;
}

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }
void gp0(const std::vector<uint32_t>& w)
{
    for (uint32_t v : w) gpu_write_gp0(v);
}

// Shaded and flat triangles, blends, mask bits, a fill, an upload and a
// textured sprite that samples it, inside columns 0..319.
void draw_stream()
{
    gp0({0xE1000000u | 5u | (2u << 7), 0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0xE6000000u});
    gp0({0x02203040u, xy(0, 300), (16u << 16) | 64u});
    std::vector<uint32_t> up = {0xA0000000u, xy(320, 0), (8u << 16) | 8u};
    for (int i = 0; i < 32; i++) up.push_back(0x80107C1Fu + 0x00210421u * (uint32_t)i);
    gp0(up);
    for (int i = 0; i < 6; i++)
        gp0({0x30000000u | (0x2040F0u + 0x0B1305u * (uint32_t)i), xy(10 + 45 * i, 10), 0x00F01020u,
             xy(60 + 45 * i, 25), 0x0010F030u, xy(20 + 45 * i, 140)});
    gp0({0x22FFFFFFu, xy(5, 60), xy(300, 70), xy(150, 200)});
    gp0({0xE6000001u, 0x2000F000u, xy(20, 150), xy(120, 160), xy(60, 230), 0xE6000002u});
    gp0({0x28F00000u, xy(0, 140), xy(200, 140), xy(0, 240), xy(200, 240), 0xE6000000u});
    gp0({0x64808080u, xy(200, 160), 0x00000000u, (16u << 16) | 32u});
}

std::vector<uint8_t> read_fbo(unsigned fbo, int x, int y, int w, int h)
{
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload();
    std::vector<uint8_t> px((size_t)w * h * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

class GlHires : public ::testing::Test {
protected:
    void start(int scale, const char* window, const char* budget_mib)
    {
        ASSERT_TRUE(open_window()) << psx_sdl_get_error();
        psxtest::set_switch("PSX_GL_HIRES_WINDOW", window);
        psxtest::set_switch("PSX_GL_VRAM_BUDGET_MB", budget_mib);
        GL_BACKEND.set_scale(scale);
        testing::internal::CaptureStdout();
        const int ok = gl_renderer_init_context(g_w);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(ok, 1);
        gl_renderer_set_cpu_auth_dual(0);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        gl_upload_queue(0, 0, 1023, 511);
    }
    void TearDown() override
    {
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
        psxtest::set_switch("PSX_GL_HIRES_WINDOW", nullptr);
        psxtest::set_switch("PSX_GL_VRAM_BUDGET_MB", nullptr);
    }
    static std::vector<std::pair<int, int>> tiles()
    {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < g_glhw.n; i++) out.push_back({g_glhw.t[i].x0, g_glhw.t[i].x1});
        return out;
    }
};

using Spans = std::vector<std::pair<int, int>>;

TEST_F(GlHires, TilesAlignMergeAndStayWithinTheBudget)
{
    struct Case {
        const char* budget;
        std::vector<std::pair<int, int>> ranges;
        Spans want;
    };
    const Case cases[] = {
        {"2048", {{10, 330}}, {{0, 384}}},
        {"2048", {{0, 320}, {640, 960}}, {{0, 960}}},       // the hull replaces both
        {"50", {{0, 320}, {640, 960}}, {{0, 320}, {640, 960}}}, // the 60 MiB hull does not fit
        // the hull (60 MiB) does not fit: the range joins the tile it overlaps
        {"50", {{0, 320}, {640, 960}, {256, 448}}, {{640, 960}, {0, 448}}},
        {"2048", {{0, 320}, {64, 128}}, {{0, 320}}},         // a covered range takes the tile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        start(4, "1", c.budget);
        ASSERT_EQ(g_glr.hiw, 1);
        ASSERT_EQ(g_glr.out_scale, 4);
        testing::internal::CaptureStdout();
        for (const auto& r : c.ranges) EXPECT_NE(hiw_ensure(r.first, r.second), nullptr) << r.first;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(tiles(), c.want);
        gl_renderer_shutdown();
    }
}

TEST_F(GlHires, TileLinesNameTheirSizeAndARefusalIsReportedOnce)
{
    start(4, "1", "30");
    testing::internal::CaptureStdout();
    hiw_ensure(0, 320);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "kelvanite: GL high-resolution window x=[0,320) at 4x: 1280x2048 (20 MiB; 1 tile)\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(hiw_ensure(512, 832), nullptr);
    EXPECT_EQ(hiw_ensure(512, 832), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "kelvanite: GL high-resolution window [512,832) at 4x does not fit beside 1 tile (GPU limit " +
                  std::to_string(g_glr.gl_max_dim) + ", 30 MiB budget); that display presents at 1x\n");
    EXPECT_EQ(tiles(), (Spans{{0, 320}}));
    // the scale report names the window and its memory
    GlScaleInfo info{};
    ASSERT_EQ(gl_renderer_scale_info(&info), 1);
    EXPECT_EQ(info.hires_window, 1);
    EXPECT_EQ(info.current, 4);
    EXPECT_EQ(info.hr_scale, 1);
    EXPECT_EQ(info.surface_w, 1024);
    EXPECT_EQ(info.window_px_w, 1280);
    EXPECT_EQ(info.tiles, 1);
    EXPECT_EQ(info.tile_mib, 20);
    EXPECT_EQ(info.budget_mib, 30);
}

TEST_F(GlHires, ATileHoldsWhatTheWholeSurfaceHoldsAtItsScale)
{
    // the stream on the whole-VRAM surface at 2x
    start(2, "0", nullptr);
    ASSERT_EQ(g_glr.hiw, 0);
    draw_stream();
    const std::vector<uint8_t> whole = read_fbo(g_glr.hr_fbo, 0, 0, 640, 1024);
    gl_renderer_shutdown();
    // the software back end's VRAM of it
    gr_set_backend(GR_BACKEND_SOFTWARE);
    gpu_init();
    draw_stream();
    const std::vector<uint16_t> sw(gpu_get_vram(), gpu_get_vram() + 1024 * 512);

    start(2, "1", nullptr);
    ASSERT_EQ(g_glr.hiw, 1);
    ASSERT_EQ(g_glr.hr_scale, 1);
    testing::internal::CaptureStdout();
    ASSERT_NE(hiw_ensure(0, 320), nullptr);
    testing::internal::GetCapturedStdout();
    draw_stream();
    const std::vector<uint8_t> tile = read_fbo(g_glhw.t[0].fbo, 0, 0, 640, 1024);
    int diff = 0;
    for (size_t i = 0; i < tile.size(); i++) diff += tile[i] != whole[i];
    EXPECT_EQ(diff, 0);
    // VRAM stays the 1x surface, read back exact
    g_glr.cpu_dirty = GlBox{0, 0, 1023, 511, 1};
    g_glr.gpu_dirty = 1;
    gl_ensure_cpu();
    int vdiff = 0;
    for (int i = 0; i < 1024 * 512; i++) vdiff += gpu_get_vram()[i] != sw[i];
    EXPECT_EQ(vdiff, 0);
    // a read of the displayed columns comes from the tile at 2x
    std::vector<uint32_t> out(640 * 480);
    int w = 0, h = 0;
    ASSERT_EQ(gl_renderer_read_display_hires(0, 0, 320, 240, out.data(), out.size(), &w, &h), 640 * 480);
    EXPECT_EQ(w, 640);
    const uint8_t* p = &tile[(size_t)(100 * 640 + 100) * 4];
    EXPECT_EQ(out[100 * 640 + 100], 0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
    // merging keeps the tile's detail
    testing::internal::CaptureStdout();
    ASSERT_NE(hiw_ensure(640, 960), nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(tiles(), (Spans{{0, 960}}));
    EXPECT_TRUE(read_fbo(g_glhw.t[0].fbo, 0, 0, 640, 1024) == tile);
}

} // namespace
