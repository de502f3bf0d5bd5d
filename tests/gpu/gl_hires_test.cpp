// High-resolution window tiles of the OpenGL back end on a real context:
// placement and merging under the budget, the messages, a stream drawn into
// a tile (through the deferred draw queue, across its flush points, with
// fills and copies in the tile) equal to the same stream on the whole-VRAM
// surface at that scale, content kept when tiles merge, VRAM read back
// exact against the software back end, and the held-copy capture size.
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
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_present.h"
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

std::vector<uint32_t> upload(int x, int y, int w, int h, uint32_t seed)
{
    std::vector<uint32_t> up = {0xA0000000u, xy(x, y), ((uint32_t)h << 16) | (uint32_t)w};
    for (int i = 0; i < w * h / 2; i++) up.push_back(seed + 0x01230421u * (uint32_t)i);
    return up;
}

// Every flush point of the deferred queue between draws it holds: a
// texture upload under a queued sprite, copies of freshly drawn content
// (one sliding along its own rows), a fill over queued draws, a draw-area
// change, the check-mask turning on, settings, then blends over a copy.
void flush_stream()
{
    const uint32_t page = 10u | (2u << 7); // (640, 0), 15-bit
    gp0({0xE1000000u | page, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0xE6000000u});
    gp0(upload(640, 0, 16, 16, 0x80007C1Fu));
    for (int i = 0; i < 5; i++)
        gp0({0x30000000u | (0x1060F0u + 0x1B0305u * (uint32_t)i), xy(3 + 29 * i, 7), 0x00F02020u,
             xy(31 + 29 * i, 19), 0x0020F060u, xy(11 + 29 * i, 113)});
    gp0({0x2000F0F0u, xy(0, 0), xy(157, 3), xy(2, 118)});
    gp0({0x65000000u, xy(10, 250), 0x00000000u, (16u << 16) | 16u});
    gp0(upload(640, 0, 16, 16, 0x00421084u));
    gp0({0x65000000u, xy(40, 250), 0x00000000u, (16u << 16) | 16u});
    gp0({0x80000000u, xy(0, 0), xy(150, 300), (120u << 16) | 160u});
    gp0({0x80000000u, xy(0, 20), xy(7, 20), (30u << 16) | 120u});
    gp0({0x02203040u, xy(64, 64), (40u << 16) | 48u});
    gp0({0xE3000000u, 0xE4000000u | 150u | (511u << 10), 0x3000F000u, xy(100, 130), 0x000000F0u, xy(250, 140),
         0x00F00000u, xy(120, 230), 0xE4000000u | 1023u | (511u << 10)});
    gp0({0xE6000001u, 0x2080F000u, xy(160, 300), xy(260, 310), xy(200, 400), 0xE6000002u});
    gp0({0x28F00000u, xy(150, 290), xy(310, 290), xy(150, 420), xy(310, 420), 0xE6000000u});
    gp0({0xE1000000u | page | (1u << 5), 0x32406080u, xy(140, 310), 0x00804020u, xy(300, 330), 0x00208040u,
         xy(180, 419)});
    gp0({0x80000000u, xy(150, 300), xy(0, 150), (100u << 16) | 100u});
    // sliding left out of columns no tile holds into the tile: the 1x
    // source as the copy found it
    gp0({0x02F08020u, xy(330, 460), (10u << 16) | 32u, 0x0220F080u, xy(346, 460), (10u << 16) | 16u});
    gp0({0x80000000u, xy(330, 460), xy(310, 460), (10u << 16) | 30u});
}

// Surface pixels of a rectangle whose 2 x 2 block is not one colour: what
// a picture has over its 1x form.
int fine_pixels(const std::vector<uint8_t>& px, int stride, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const uint8_t* p = &px[((size_t)(2 * y) * stride + 2 * x) * 4];
            const uint8_t* q = &px[((size_t)(2 * y + 1) * stride + 2 * x + 1) * 4];
            n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    return n;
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
public:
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
protected:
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

// One stream at 2x on the whole-VRAM surface, then in the tile over
// columns 0..319; the tile's picture, and VRAM read back against the
// software back end's (or, for a stream only GL draws, the whole
// surface's).
struct TileRun {
    std::vector<uint8_t> whole, tile;
    std::vector<uint16_t> sw;
};

void read_back_vram()
{
    g_glr.cpu_dirty = GlBox{0, 0, 1023, 511, 1};
    g_glr.gpu_dirty = 1;
    gl_ensure_cpu();
}

void run_in_tile(GlHires& t, void (*stream)(), TileRun* out, bool vs_sw = true)
{
    t.start(2, "0", nullptr);
    ASSERT_EQ(g_glr.hiw, 0);
    stream();
    out->whole = read_fbo(g_glr.hr_fbo, 0, 0, 640, 1024);
    if (!vs_sw) {
        read_back_vram();
        out->sw.assign(gpu_get_vram(), gpu_get_vram() + 1024 * 512);
    }
    gl_renderer_shutdown();
    if (vs_sw) {
        gr_set_backend(GR_BACKEND_SOFTWARE);
        gpu_init();
        stream();
        out->sw.assign(gpu_get_vram(), gpu_get_vram() + 1024 * 512);
    }

    t.start(2, "1", nullptr);
    ASSERT_EQ(g_glr.hiw, 1);
    ASSERT_EQ(g_glr.hr_scale, 1);
    testing::internal::CaptureStdout();
    ASSERT_NE(hiw_ensure(0, 320), nullptr);
    testing::internal::GetCapturedStdout();
    stream();
    out->tile = read_fbo(g_glhw.t[0].fbo, 0, 0, 640, 1024);
    int diff = 0;
    for (size_t i = 0; i < out->tile.size(); i++) diff += out->tile[i] != out->whole[i];
    EXPECT_EQ(diff, 0) << "the tile differs from the whole surface";
    // VRAM stays the 1x surface, read back exact
    read_back_vram();
    int vdiff = 0;
    for (int i = 0; i < 1024 * 512; i++) vdiff += gpu_get_vram()[i] != out->sw[i];
    EXPECT_EQ(vdiff, 0) << "VRAM read back differs from the software back end's";
}

TEST_F(GlHires, QueuedDrawsLandBeforeEveryFlushPointAndCopiesKeepTheirDetail)
{
    TileRun r;
    run_in_tile(*this, flush_stream, &r);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(g_glhq.cmds, 5u) << "the stream did not reach the queue";
    EXPECT_GE(g_glhq.flushes, 3u) << "the stream did not reach the queue's flush points";
    // the copies' destinations hold the drawn triangles' 2x edges, not a
    // 1x copy of them
    EXPECT_GT(fine_pixels(r.tile, 640, 150, 300, 310, 420), 200);
    EXPECT_GT(fine_pixels(r.tile, 640, 7, 20, 127, 50), 100);
}

// Depth-tested triangles, each later one of a pair behind the earlier,
// through a depth clear (a draw-area change) between the pairs.
void depth_stream()
{
    gl_renderer_set_pgxp_depth(1);
    gp0({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0xE6000000u});
    struct Tri {
        int x[3], y[3];
        uint16_t colour;
        float z;
    };
    const Tri tris[] = {
        {{10, 200, 40}, {10, 30, 180}, 0x001F, 1000}, {{0, 250, 60}, {20, 50, 150}, 0x03E0, 3000},
        {{100, 310, 150}, {200, 215, 330}, 0x7C00, 2000}, {{90, 300, 120}, {190, 240, 320}, 0x7FFF, 2600},
    };
    for (int i = 0; i < 4; i++) {
        const Tri& t = tris[i];
        if (i == 2) gp0({0xE3000000u | (1u << 10), 0xE4000000u | 1023u | (511u << 10)});
        GL_BACKEND.set_precise_triangle(1, t.x[0] * 65536, t.y[0] * 65536, t.x[1] * 65536, t.y[1] * 65536,
                                        t.x[2] * 65536, t.y[2] * 65536);
        GL_BACKEND.set_depth_triangle(1, t.z, t.z, t.z);
        const GrTriangle g = gr_flat_record(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], t.colour);
        GL_BACKEND.draw_flat_triangle(&g);
    }
    gl_flush_all(GL_SITE_PUBLIC);
    gl_renderer_set_pgxp_depth(0);
}

TEST_F(GlHires, DepthTestedTrianglesHideInATileAsOnTheWholeSurface)
{
    TileRun r;
    run_in_tile(*this, depth_stream, &r, false);
    ASSERT_FALSE(HasFatalFailure());
    // the later, farther triangle stays behind the first
    const uint8_t* p = &r.tile[(size_t)(2 * 25 * 640 + 2 * 60) * 4];
    EXPECT_EQ(p[0], 248);
    EXPECT_EQ(p[1], 0);
}

TEST_F(GlHires, ATileHoldsWhatTheWholeSurfaceHoldsAtItsScale)
{
    TileRun r;
    run_in_tile(*this, draw_stream, &r);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t>& tile = r.tile;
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

TEST_F(GlHires, AHeldCopyKeepsNoMorePixelsThanTheWindowShows)
{
    struct Case {
        const char* window;
        int num, den, force_4_3, w, h, want_w, want_h;
    };
    // the test window is 64 x 64
    const Case cases[] = {
        {"1", 4, 3, 0, 1280, 960, 64, 48},  {"1", 16, 9, 0, 1280, 960, 64, 36}, {"1", 16, 9, 1, 1280, 960, 64, 48},
        {"1", 3, 4, 0, 1280, 960, 48, 64},  {"1", 4, 3, 0, 40, 30, 40, 30},     {"0", 4, 3, 0, 1280, 960, 1280, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.num << ":" << c.den << " force " << c.force_4_3);
        start(4, c.window, nullptr);
        int ww = 0, wh = 0;
        ASSERT_EQ(psx_sdl_get_window_size_in_pixels(g_w, &ww, &wh), 1);
        ASSERT_EQ(ww, 64);
        ASSERT_EQ(wh, 64);
        gl_renderer_set_display_aspect(c.num, c.den);
        int w = 0, h = 0;
        hiw_capture_size(c.w, c.h, c.force_4_3, &w, &h);
        EXPECT_EQ(w, c.want_w);
        EXPECT_EQ(h, c.want_h);
        gl_renderer_set_display_aspect(4, 3);
        gl_renderer_shutdown();
    }
}

} // namespace
