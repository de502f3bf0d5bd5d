// Projected triangles on the OpenGL back end: the homogeneous clip (near
// plane, widened area plus one pixel), exact quotient positions against
// the software rasteriser's triangle at the same whole pixels and against
// a quarter-pixel move, and a native-wide scene driven by the widescreen
// engine whose geometry lands in the side strips of both back ends' wide
// surfaces alike. Runs under a real X server with Mesa.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "core/diag_sink.h"
#include "devices/pgxp/pgxp_test_support.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_projected.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "gpu/ws_engine.h"
#include "gpu/ws_nw.h"
#include "psx_memory.h"
#include "support/gl_window.h"

namespace {

PsxSdlWindow* g_window;

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }
void feed(const std::vector<uint32_t>& w)
{
    for (uint32_t v : w) gpu_write_gp0(v);
}

// A vertex at screen (x, y) with homogeneous weight w.
void put(double* v, double x, double y, double w, double u, double t)
{
    const double p[8] = {x * w, y * w, w, u, t, 128.0 / 255.0, 128.0 / 255.0, 128.0 / 255.0};
    for (int i = 0; i < 8; i++) v[i] = p[i];
}

TEST(GlProjectedClip, NearPlaneAndAreaCuts)
{
    const GlProjBounds area{0, 100, 0, 50}; // x 0..99 inclusive, right bound 100
    double out[kGlProjMaxVerts][kGlProjFloats];
    struct Case {
        const char* what;
        double w2;   // weight of the third vertex
        double x1;   // screen x of the second vertex
        int count;
    } cases[] = {
        {"inside", 1.0, 60.0, 3},
        {"one vertex behind the camera: a quadrilateral", 0.5, 60.0, 4},
        {"5 pixels past the right edge: cut at area + 1", 1.0, 105.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double v[24];
        put(v, 10, 10, 2.0, 0, 0);
        put(v + 8, c.x1, 10, 2.0, 32, 0);
        put(v + 16, 10, 40, c.w2, 0, 32);
        const int n = gl_projected_clip(v, area, out);
        ASSERT_EQ(n, c.count);
        double xmax = -1e9;
        for (int i = 0; i < n; i++) {
            EXPECT_GE(out[i][2], 1.0 - 1e-12) << "behind the near plane";
            const double x = out[i][0] / out[i][2];
            xmax = x > xmax ? x : xmax;
        }
        EXPECT_LE(xmax, 101.0 + 1e-9);
    }
    // wholly behind, wholly outside
    double v[24];
    put(v, 10, 10, 0.5, 0, 0);
    put(v + 8, 20, 10, 0.25, 0, 0);
    put(v + 16, 10, 20, 0.75, 0, 0);
    EXPECT_EQ(gl_projected_clip(v, area, out), 0);
    put(v, 200, 10, 1, 0, 0);
    put(v + 8, 220, 10, 1, 0, 0);
    put(v + 16, 200, 20, 1, 0, 0);
    EXPECT_EQ(gl_projected_clip(v, area, out), 0);
}

using Vram = std::vector<uint16_t>;

// A 32 x 32 texture of 15-bit texels at (640, 0) and the draw state.
std::vector<uint32_t> setup_stream()
{
    std::vector<uint32_t> w = {0xA0000000u, xy(640, 0), (32u << 16) | 32u};
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x += 2) {
            auto t = [&](int tx) { return (uint32_t)(tx | (y << 5) | ((31 - tx) << 10)); };
            w.push_back(t(x) | t(x + 1) << 16);
        }
    const uint32_t page = 10u | (2u << 7);
    for (uint32_t v : {0xE1000000u | page, 0xE2000000u, 0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u,
                       0xE6000000u})
        w.push_back(v);
    return w;
}
constexpr int kPage = 10 | (2 << 7);

Vram read_gl_vram()
{
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload();
    std::vector<uint8_t> px((size_t)1024 * 256 * 4);
    gl.BindFramebuffer(GL_FRAMEBUFFER, g_glr.hr_fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, 1024, 256, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    Vram out((size_t)1024 * 256);
    for (size_t i = 0; i < out.size(); i++) {
        const uint8_t* p = &px[i * 4];
        out[i] = (uint16_t)((p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (p[3] >= 128 ? 0x8000 : 0));
    }
    return out;
}

int differing(const Vram& a, const Vram& b, int* first_x, int* first_y)
{
    int n = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 1024; x++)
            if (a[(size_t)y * 1024 + x] != b[(size_t)y * 1024 + x] && n++ == 0) *first_x = x, *first_y = y;
    return n;
}

class GlProjected : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_window) g_window = psxtest::open_gl_window("gl projected test", 64, 64);
        ASSERT_NE(g_window, nullptr) << psx_sdl_get_error();
        GL_BACKEND.set_scale(1);
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        sw_renderer_set_scale(1);
        gl_renderer_set_cpu_auth_dual(0);
    }
    void TearDown() override
    {
        gpu_ws_clear_config();
        sw_wide_configure(0, 0);
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    // The projected triangle on GL after the setup stream; GL's VRAM.
    // Equal weights: perspective-correct and affine texturing agree.
    Vram gl_projected(double dx, bool equal_w = true)
    {
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        gl_upload_queue(0, 0, 1023, 511);
        feed(setup_stream());
        double v[24];
        put(v, 20 + dx, 30, 2.0, 0, 0);
        put(v + 8, 60 + dx, 34, equal_w ? 2.0 : 3.0, 31, 4);
        put(v + 16, 24 + dx, 70, equal_w ? 2.0 : 1.5, 3, 31);
        gl_renderer_draw_projected_triangle(v, kPage, 0, 0, 0, -1, 1);
        return read_gl_vram();
    }
};

TEST_F(GlProjected, WholePixelQuotientsDrawTheSoftwareTriangle)
{
    // the same triangle as a GP0 textured triangle on the software back end
    gr_set_backend(GR_BACKEND_SOFTWARE);
    gpu_init();
    feed(setup_stream());
    feed({0x34808080u, xy(20, 30), 0u | (uint32_t)(0) << 16, 0x808080u, xy(60, 34), (4u << 8 | 31u) | (uint32_t)kPage << 16,
          0x808080u, xy(24, 70), (31u << 8 | 3u)});
    const uint16_t* sv = gpu_get_vram();
    const Vram want(sv, sv + 1024 * 256);
    const Vram got = gl_projected(0.0);
    // coverage exactly; texels up to the console's gradient truncation
    // (1/4096 texel per pixel), which float vertices do not carry
    int covered = 0, coverage_diff = 0, texel_diff = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 320; x++) {
            const uint16_t w = want[(size_t)y * 1024 + x], g = got[(size_t)y * 1024 + x];
            covered += w != 0;
            coverage_diff += (w != 0) != (g != 0);
            texel_diff += w != 0 && g != 0 && w != g;
        }
    ASSERT_GT(covered, 600);
    EXPECT_EQ(coverage_diff, 0);
    EXPECT_LE(texel_diff * 100, covered) << texel_diff << " of " << covered;
}

TEST_F(GlProjected, QuarterPixelMovesTheEdgesOnGl)
{
    const Vram at = gl_projected(0.0, false), moved = gl_projected(0.75, false);
    // whole-pixel positions would floor 20.75 back to 20: the pictures
    // would be equal; the exact ones leave column 20 of the left edge
    int fx = -1, fy = -1;
    EXPECT_GT(differing(at, moved, &fx, &fy), 0);
    const int row = 50; // the left edge runs from (20, 30) to (24, 70): x 22 here
    EXPECT_NE(at[(size_t)row * 1024 + 22] & 0x7FFF, moved[(size_t)row * 1024 + 22] & 0x7FFF);
}

// Both back ends' wide surfaces of key 0.
std::vector<uint16_t> sw_wide(int* width)
{
    *width = sw::g_wide_w;
    for (int i = 0; i < 4; i++)
        if (sw::g_wide_surf[i] && sw::g_wide_base[i] == 0)
            return std::vector<uint16_t>(sw::g_wide_surf[i], sw::g_wide_surf[i] + (size_t)sw::g_wide_w * 512);
    return {};
}
std::vector<uint16_t> gl_wide(int* width)
{
    std::vector<uint32_t> dump((size_t)g_glw.w * 512);
    int w = 0, h = 0;
    // the dump settles the surface (centre, pending batches)
    if (glb_wide_dump_full(dump.data(), dump.size(), &w, &h, 0) <= 0) return {};
    unsigned fbo = 0;
    for (const GlWideSlot& sl : g_glw.slot)
        if (sl.fbo && sl.base == 0) fbo = sl.fbo;
    std::vector<uint8_t> px((size_t)w * h * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    *width = w;
    std::vector<uint16_t> out((size_t)w * h);
    for (size_t i = 0; i < out.size(); i++) {
        const uint8_t* q = &px[i * 4];
        out[i] = (uint16_t)((q[0] >> 3) | (q[1] >> 3) << 5 | (q[2] >> 3) << 10);
    }
    return out;
}

// A 16:9 native-wide configuration over a 320-wide picture at (0, 0),
// then polygons reaching 40 pixels past both sides; with the backdrop
// phase on, a backdrop quad over the whole picture first.
void wide_scene(bool phase = false)
{
    ++s_frame_count; // each scene is a frame of its own: the phase restarts
    gpu_init();
    gpu_ws_clear_config();
    gpu_ws_set_full_2d(1);
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_set_nw_phase_backdrop(phase);
    gpu_write_gp1(0x03000000u);
    gpu_write_gp1(0x05000000u);
    gpu_write_gp1(0x06000000u | ((608u + 2560u) << 12) | 608u);
    gpu_write_gp1(0x07040010u);
    gpu_write_gp1(0x08000001u);
    feed({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u});
    if (phase) {
        feed({0x28104080u, xy(0, 140), xy(320, 140), xy(0, 200), xy(320, 200)});
        // a backdrop triangle whose stretched corners fall between pixels
        feed({0x20406080u, xy(37, 150), xy(203, 161), xy(111, 229)});
    }
    // the shaded polygon ends the backdrop phase
    feed({0x30FF0000u, xy(360, 60), 0x0000FF00u, xy(200, 200), 0x000000FFu, xy(360, 220)});
    feed({0x20F03010u, xy(-40, 20), xy(120, 20), xy(-40, 120)});
}

TEST_F(GlProjected, NativeWideSceneFillsTheStripsAlikeOnBothBackEnds)
{
    for (bool phase : {false, true}) {
        SCOPED_TRACE(phase ? "backdrop phase: the first quad is stretched" : "plain");
        gr_set_backend(GR_BACKEND_SOFTWARE);
        wide_scene(phase);
        int sw_w = 0;
        const std::vector<uint16_t> want = sw_wide(&sw_w);
        ASSERT_EQ(sw_w, 426);
        ASSERT_FALSE(want.empty());
        sw_wide_configure(0, 0);
        gr_set_backend(GR_BACKEND_OPENGL);
        gl_upload_queue(0, 0, 1023, 511);
        g_glw.fast = 0;
        wide_scene(phase);
        int gl_w = 0;
        const std::vector<uint16_t> got = gl_wide(&gl_w);
        ASSERT_EQ(gl_w, sw_w);
        ASSERT_EQ(got.size(), want.size());
        // geometry in the left strip (VRAM x -30: canvas 23) and the right
        // one (x 350: canvas 403), on both
        EXPECT_EQ(want[(size_t)40 * sw_w + 23] & 0x7FFF, 0x78C2u);
        EXPECT_NE(want[(size_t)150 * sw_w + 403] & 0x7FFF, 0u);
        // the backdrop quad reaches the canvas edges only when stretched
        EXPECT_EQ((want[(size_t)190 * sw_w + 5] & 0x7FFF) == 0x0910u, phase);
        int n = 0, fx = -1, fy = -1;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < sw_w; x++)
                if ((want[(size_t)y * sw_w + x] & 0x7FFF) != got[(size_t)y * sw_w + x] && n++ == 0) fx = x, fy = y;
        EXPECT_EQ(n, 0) << "first at canvas (" << fx << "," << fy << ")";
        sw_wide_configure(0, 0);
    }
}

} // namespace

namespace {

void ram_set_word(uint32_t address, uint32_t value)
{
    memcpy(g_psx_ram + (address & g_psx_ram_mask & ~3u), &value, 4);
}

// A flat triangle 1100 pixels wide, as a packet in guest RAM at node + 4
// executed from there; 1 when GL drew its pixel at (300, 40).
// precise: 0 none, 1 matching each vertex, 2 one vertex a pixel off.
int oversized_drawn(int precise)
{
    constexpr uint32_t kNode = 0x80140000u;
    auto v16 = [](int x, int y) { return (uint32_t)y << 16 | ((uint32_t)x & 0xFFFF); };
    const uint32_t words[4] = {0x20F0F0F0u, v16(-500, 0), v16(600, 10), v16(0, 100)};
    const int32_t vx[3] = {-500, 600, 0}, vy[3] = {0, 10, 100};
    ram_set_word(kNode, (4u << 24) | 0xFFFFFFu);
    for (uint32_t i = 0; i < 4; i++) ram_set_word(kNode + 4 + 4 * i, words[i]);
    pgxp_install();
    pgxp_set_enabled(1);
    pgxp_invalidate_all();
    if (precise)
        for (uint32_t k = 0; k < 3; k++)
            pgxptest::seed_word(kNode + 8 + 4 * k, words[k + 1],
                                pgxptest::fx(vx[k] + (precise == 2 && k == 1 ? 1.25 : 0.25)), vy[k] * 65536, 100);
    gpu::fifo.gp0_next_source_addr = kNode + 4;
    feed({words[0], words[1], words[2], words[3]});
    gpu::fifo.gp0_next_source_addr = 0xFFFFFFFFu;
    pgxp_set_enabled(0);
    return read_gl_vram()[(size_t)40 * 1024 + 300] == 0x7BDE;
}

TEST_F(GlProjected, OversizedTriangleIsDrawnOnlyWithMatchingPreciseData)
{
    psx_mod_set_native_wide_projection_correction(1);
    struct Case {
        int precise;
        int drawn;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}};
    for (const Case& c : cases) {
        gr_set_backend(GR_BACKEND_OPENGL);
        gl_upload_queue(0, 0, 1023, 511);
        wide_scene();
        EXPECT_EQ(oversized_drawn(c.precise), c.drawn) << c.precise;
    }
    psx_mod_set_native_wide_projection_correction(0);
}

} // namespace

namespace {

// The word at address gets a precise position and a projection, as a
// projected vertex stored by the game (through SXY2, MFC2 and SW).
void seed_projection(uint32_t address, uint32_t word, double x, double y, const float proj[4])
{
    pgxp_test_seed_gte_sxy(2, word, pgxptest::fx(x), pgxptest::fx(y), 100, 1);
    pgxp_gte_set_projection(proj);
    pgxptest::cop2(pgxptest::MFC2(8, 14), word);
    pgxptest::store(pgxptest::I(pgxptest::SW, 0, 8, 0), address, word);
}

// A native-wide textured quad, drawn from its projections by hand or
// through GP0 (the engine's projective draw), optionally with the render
// thread recording; GL's VRAM afterwards.
Vram textured_quad_scene(bool through_gp0, bool render_thread = false)
{
    constexpr uint32_t kNode = 0x80150000u;
    const uint32_t page = (uint32_t)kPage, uv = 0;
    // a textured quad: colour, then vertex and texture word per corner
    const uint32_t words[9] = {0x2C808080u, xy(40, 40), uv | 0u << 16,           xy(100, 40), (31u) | page << 16,
                               xy(40, 90),  (31u << 8),   xy(100, 90), (31u << 8) | 31u};
    // projections: (px, py, w, H/2); the first vertex is near the camera
    // (w below H/2), so the quad must be drawn projectively
    const float proj[4][4] = {{40.5f * 0.8f, 40.25f * 0.8f, 0.8f, 1.0f},
                              {100.5f * 2.0f, 40.25f * 2.0f, 2.0f, 1.0f},
                              {40.5f * 2.0f, 90.25f * 2.0f, 2.0f, 1.0f},
                              {100.5f * 3.0f, 90.25f * 3.0f, 3.0f, 1.0f}};
    gr_set_backend(GR_BACKEND_OPENGL);
    gl_upload_queue(0, 0, 1023, 511);
    wide_scene();
    feed(setup_stream());
    if (render_thread) {
        EXPECT_EQ(gl_renderer_render_thread_start(2), 1);
    }
    if (!through_gp0) {
        // what the packet asks for, built by hand: vertex k at
        // (offset * w + px, offset * w + py, w), its texel, colour 0x80
        const int order[2][3] = {{0, 1, 2}, {1, 2, 3}};
        const int us[4] = {0, 31, 0, 31}, vs[4] = {0, 0, 31, 31};
        for (const auto& tri : order) {
            double v[24];
            for (int i = 0; i < 3; i++) {
                const float* p = proj[tri[i]];
                const double c = 128.0 / 255.0;
                const double r[8] = {p[0], p[1], p[2], (double)us[tri[i]], (double)vs[tri[i]], c, c, c};
                for (int j = 0; j < 8; j++) v[8 * i + j] = r[j];
            }
            gl_renderer_draw_projected_triangle(v, kPage, 0, 0, 0, -1, 0);
        }
        return read_gl_vram();
    }
    ram_set_word(kNode, (9u << 24) | 0xFFFFFFu);
    for (uint32_t i = 0; i < 9; i++) ram_set_word(kNode + 4 + 4 * i, words[i]);
    pgxp_install();
    pgxp_set_enabled(1);
    pgxp_set_projection_tracking(1);
    pgxp_invalidate_all();
    const double xs[4] = {40.5, 100.5, 40.5, 100.5}, ys[4] = {40.25, 40.25, 90.25, 90.25};
    for (uint32_t k = 0; k < 4; k++) seed_projection(kNode + 8 + 8 * k, words[1 + 2 * k], xs[k], ys[k], proj[k]);
    psx_mod_set_native_wide_projection_correction(1);
    gpu::fifo.gp0_next_source_addr = kNode + 4;
    feed(std::vector<uint32_t>(words, words + 9));
    gpu::fifo.gp0_next_source_addr = 0xFFFFFFFFu;
    psx_mod_set_native_wide_projection_correction(0);
    pgxp_set_projection_tracking(0);
    pgxp_set_enabled(0);
    if (render_thread) {
        RenderThreadStats st{};
        rt_get_stats(&st);
        EXPECT_GT(st.records, 0u);
        RenderAcquireEvent ev[8];
        const int ne = rt_acquire_events(ev, 8);
        for (int i = 0; i < ne; i++) EXPECT_STRNE(ev[i].reason, "projected") << "the draw took the context";
        gl_renderer_render_thread_stop();
    }
    return read_gl_vram();
}

TEST_F(GlProjected, NativeWideTexturedQuadIsDrawnThroughItsProjections)
{
    const Vram want = textured_quad_scene(false), got = textured_quad_scene(true);
    int drawn = 0;
    for (int y = 30; y < 100; y++)
        for (int x = 30; x < 110; x++) drawn += want[(size_t)y * 1024 + x] != 0;
    ASSERT_GT(drawn, 2000);
    int fx = -1, fy = -1;
    EXPECT_EQ(differing(want, got, &fx, &fy), 0) << "first at (" << fx << "," << fy << ")";
}

TEST_F(GlProjected, RecordedProjectedTrianglesDrawTheDirectPixels)
{
    const Vram want = textured_quad_scene(true), got = textured_quad_scene(true, true);
    int drawn = 0;
    for (int y = 30; y < 100; y++)
        for (int x = 30; x < 110; x++) drawn += want[(size_t)y * 1024 + x] != 0;
    ASSERT_GT(drawn, 2000);
    int fx = -1, fy = -1;
    EXPECT_EQ(differing(want, got, &fx, &fy), 0) << "first at (" << fx << "," << fy << ")";
}

} // namespace
