// Internal-scale steps of the OpenGL back end on a real context: a step
// 4 -> 2 -> 4 keeps VRAM exact at native resolution and the displayed and
// drawing areas at full detail, the clamps and refusals of a step, live
// scale changes and their fit, and the wide-aspect fit.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_dynres.h"
#include "gpu/gl_present.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"
#include "support/gl_window.h"
#include "support/switches.h"

namespace {

// One window serves the tests in this program: the first start opens it, and each start makes a
// renderer context on it.
PsxSdlWindow* g_win;

// A failed open leaves the pointer null, so the next call tries again.
bool open_window()
{
    if (!g_win) g_win = psxtest::open_gl_window("gl dynres test", 64, 64);
    return g_win != nullptr;
}

// Packs a GP0 vertex, y in the high half and x in the low, each cut to 11 bits of two's
// complement. A negative coordinate survives: xy(-40, 20) is 0x001407D8, since 2048 - 40 = 0x7D8.
uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }
void gp0(const std::vector<uint32_t>& w)
{
    for (uint32_t v : w) gpu_write_gp0(v);
}

// Shaded triangles with edges and gradients finer than a VRAM pixel, over
// the displayed area and the area right of it; the display shows (0, 0)
// 320 x 240.
void draw_scene()
{
    // The ranges give the display its size: (0xC60 - 0x260) / 8 = 320 columns and 256 - 16 = 240
    // lines.
    for (uint32_t w : {0x03000000u, 0x05000000u, 0x06C60260u, 0x07040010u, 0x08000001u}) gpu_write_gp1(w);
    // The drawing area is opened to the whole of VRAM, so nothing right of the display is clipped,
    // whatever area an earlier case left behind.
    gp0({0xE1000000u, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0xE6000000u});
    for (int i = 0; i < 12; i++) {
        const int x = 20 + 50 * i, y = 10 + 17 * (i % 5);
        gp0({0x30000000u | (0x2040F0u + 0x0B1305u * (uint32_t)i), xy(x, y), 0x00F01020u, xy(x + 71, y + 9),
             0x0010F030u + 0x030201u * (uint32_t)i, xy(x + 13, y + 131)});
    }
    // The line is drawn with the mask bit being set, so the comparisons also cover pixels that
    // carry bit 15. It crosses from the display into the area beside it, and the setting is
    // cleared again afterwards.
    gp0({0xE6000001u, 0x40F0F0F0u, xy(0, 200), xy(639, 230), 0xE6000000u});
}

using Surface = std::vector<uint32_t>;

// Reads the whole scaled surface, 1024 x 512 VRAM pixels times the scale each way: 4096 x 2048
// samples at scale 4. The scale is taken at the call, so a caller has to read before and after a
// step separately.
Surface read_surface()
{
    const int s = g_glr.hr_scale;
    // Batched draws and queued CPU uploads must reach the framebuffer first, or ReadPixels would
    // return a picture without them.
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload();
    Surface px((size_t)1024 * s * 512 * s);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.hr_fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(0, 0, 1024 * s, 512 * s, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

// The top-left sample of every VRAM pixel's block.
Surface native_of(const Surface& px, int s)
{
    // At s = 4, VRAM pixel (3, 2) is taken from sample (12, 8) of the surface.
    Surface out((size_t)1024 * 512);
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 1024; x++) out[(size_t)y * 1024 + x] = px[(size_t)y * s * 1024 * s + (size_t)x * s];
    return out;
}

// Half-open: the right and bottom edges are excluded, so {0, 0, 320, 240} holds column 319 but not
// 320, and the rectangle beginning at 320 does not overlap it.
struct Rect {
    int x, y, w, h;
    bool has(int vx, int vy) const { return vx >= x && vy >= y && vx < x + w && vy < y + h; }
};

// Mismatches of a step from old scale a to new scale b: inside the kept
// rectangles each pixel reads the old pixel at its sub-position, elsewhere
// the replicated top-left sample.
int step_mismatches(const Surface& old_px, int a, const Surface& new_px, int b, const std::vector<Rect>& kept,
                    int* detail)
{
    int bad = 0;
    *detail = 0;
    for (int y = 0; y < 512 * b; y++)
        for (int x = 0; x < 1024 * b; x++) {
            const int vx = x / b, vy = y / b;
            bool in = false;
            for (const Rect& r : kept) in = in || r.has(vx, vy);
            // From 4 to 2, new column 5 is VRAM column 2, sub-position 1, and reads old column 8 +
            // 1 * 4 / 2 = 10. From 2 to 4, new column 11 is sub-position 3 of column 2 and reads 4
            // + 3 * 2 / 4 = 5, the division rounding down so that old samples repeat.
            const int ox = vx * a + ((x % b) * a) / b, oy = vy * a + ((y % b) * a) / b;
            const uint32_t fine = old_px[(size_t)oy * 1024 * a + ox];
            const uint32_t coarse = old_px[(size_t)vy * a * 1024 * a + (size_t)vx * a];
            // Counts the samples where the two rules differ. If there were none, a step that
            // dropped all detail would pass unnoticed.
            if (in && fine != coarse) ++*detail;
            if (new_px[(size_t)y * 1024 * b + x] != (in ? fine : coarse)) bad++;
        }
    return bad;
}

// Each test calls start itself, because the scale and the dual setting differ between them;
// TearDown undoes the global state even when an assertion ends the test early.
class GlDynres : public ::testing::Test {
protected:
    void start(int scale, int dual = 0)
    {
        ASSERT_TRUE(open_window()) << psx_sdl_get_error();
        // The scale is set before the context is made, and the renderer must come up at exactly
        // that scale for the step arithmetic in the tests to hold.
        GL_BACKEND.set_scale(scale);
        ASSERT_EQ(gl_renderer_init_context(g_win), 1);
        ASSERT_EQ(g_glr.hr_scale, scale);
        gl_renderer_set_cpu_auth_dual(dual);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        // Queues the whole of VRAM, corners inclusive, so the surface starts from the CPU's copy.
        gl_upload_queue(0, 0, 1023, 511);
    }
    void TearDown() override
    {
        gl_renderer_set_dynamic_resolution(0);
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
        // The switch outlives the renderer, so it is cleared here to keep the timing line out of
        // later tests.
        psxtest::set_switch("PSX_DYNRES_TIMING", nullptr);
    }
};

TEST_F(GlDynres, StepsKeepVramAtNativeAndTheNextPictureAtFullDetail)
{
    struct Case {
        const char* what;
        uint32_t area_tl, area_br; // GP0 E3 / E4
        std::vector<Rect> kept;
    };
    // E3 and E4 hold inclusive corners, x in the low ten bits and y above them. The first area,
    // (16, 8) to (300, 200), lies within the display and adds no rectangle; the second, (320, 0)
    // to (639, 239), adds one of 320 x 240.
    const Case cases[] = {
        {"drawing area inside the display", 0xE3000000u | 16u | (8u << 10), 0xE4000000u | 300u | (200u << 10),
         {{0, 0, 320, 240}}},
        {"drawing area beside it", 0xE3000000u | 320u, 0xE4000000u | 639u | (239u << 10),
         {{0, 0, 320, 240}, {320, 0, 320, 240}}},
    };
    start(4);
    gl_renderer_set_dynamic_resolution(1);
    ASSERT_EQ(gl_renderer_dynamic_resolution_ceiling(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gpu_init();
        gl_upload_queue(0, 0, 1023, 511);
        draw_scene();
        // The case's area is set only after drawing. Set earlier it would be overwritten by
        // draw_scene; here it is simply the area in force when the step happens.
        gp0({c.area_tl, c.area_br});
        const Surface at4 = read_surface();
        // Brings the drawn pixels back into the CPU's VRAM before it is copied as the reference.
        gl_ensure_cpu();
        const std::vector<uint16_t> cpu(gpu_get_vram(), gpu_get_vram() + 1024 * 512);

        ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
        EXPECT_EQ(g_glr.hr_scale, 2);
        EXPECT_EQ(g_glr.out_scale, 2);
        GlDynresStats st{};
        gl_renderer_dynres_stats(&st);
        EXPECT_EQ(st.rects, (int)c.kept.size());
        EXPECT_EQ(st.from, 4);
        EXPECT_EQ(st.to, 2);
        const Surface at2 = read_surface();
        int detail = 0;
        EXPECT_EQ(step_mismatches(at4, 4, at2, 2, c.kept, &detail), 0);
        EXPECT_GT(detail, 1000) << "the scene must hold detail finer than a VRAM pixel";

        ASSERT_EQ(gl_renderer_step_internal_scale_now(4), 1);
        const Surface back = read_surface();
        // The reference is the surface at 2, not the first one at 4: detail given up on the way
        // down does not return. The top-left samples do match the first surface, because
        // sub-position 0 maps to 0 at either scale.
        EXPECT_EQ(step_mismatches(at2, 2, back, 4, c.kept, &detail), 0);
        EXPECT_TRUE(native_of(back, 4) == native_of(at4, 4)) << "VRAM changed at native resolution";
        // and the CPU copy reads the same words back
        g_glr.cpu_dirty = GlBox{0, 0, 1023, 511, 1};
        // Together with the full-size box, this marks the CPU copy as stale, so the words compared
        // come from the stepped surface and not from before the step.
        g_glr.gpu_dirty = 1;
        gl_ensure_cpu();
        EXPECT_TRUE(std::vector<uint16_t>(gpu_get_vram(), gpu_get_vram() + 1024 * 512) == cpu);
    }
}

TEST_F(GlDynres, StepsClampToTheCeilingAndNeedOne)
{
    start(4);
    EXPECT_EQ(gl_renderer_step_internal_scale_now(2), 0) << "no ceiling set up";
    EXPECT_EQ(g_glr.hr_scale, 4);
    testing::internal::CaptureStdout();
    gl_renderer_set_dynamic_resolution(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "kelvanite: GL dynamic resolution: levels 1x..4x (surfaces allocated at the level, ceiling 4x)\n");
    GlDynresStats st{};
    const struct {
        int level, scale, result;
    } steps[] = {{4, 4, 1}, {0, 1, 1}, {9, 4, 1}, {-3, 1, 1}, {3, 3, 1}};
    // Levels are clamped to 1..4, so 0 and -3 give 1 and 9 gives 4. The first entry succeeds
    // without changing anything, which leaves the four applied steps 4 to 1, 1 to 4, 4 to 1 and 1
    // to 3.
    for (const auto& k : steps) {
        EXPECT_EQ(gl_renderer_step_internal_scale_now(k.level), k.result) << k.level;
        EXPECT_EQ(g_glr.hr_scale, k.scale) << k.level;
    }
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.applied, 4u) << "a step to the current scale is no step";
    EXPECT_EQ(st.ceiling, 4);
    EXPECT_EQ(st.scale, 3);
    // a deferred step waits for the present
    EXPECT_EQ(gl_renderer_request_internal_scale(2), 1);
    EXPECT_EQ(g_glr.hr_scale, 3);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(g_glr.hr_scale, 2);
}

TEST_F(GlDynres, TimingPrintsOneLinePerStep)
{
    psxtest::set_switch("PSX_DYNRES_TIMING", "1");
    start(2);
    gl_renderer_set_dynamic_resolution(1);
    // Capture starts after dynamic resolution is turned on, since that prints a line of its own.
    testing::internal::CaptureStdout();
    gl_renderer_step_internal_scale_now(1);
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start; the measured time that
    // follows varies and is not compared.
    EXPECT_EQ(out.rfind("kelvanite: dynamic resolution 2x -> 1x in ", 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1);
}

TEST_F(GlDynres, WideSurfacesFollowAStepWithTheirMargins)
{
    start(4);
    gl_renderer_set_dynamic_resolution(1);
    g_ws_bd_stretch_on = 0;
    // The canvas is 427 columns with the picture starting at 53, so x = -40 lands on canvas column
    // 13.
    gr_wide_configure(427, 53);
    gr_wide_set_target(0);
    // a rectangle in the left margin and one in the picture
    gp0({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0x6000F0F0u, xy(-40, 20), (30u << 16) | 60u,
         0x60F00000u, xy(100, 20), (30u << 16) | 60u});
    std::vector<uint32_t> before((size_t)427 * 4 * 512 * 4), after((size_t)427 * 2 * 512 * 2);
    int w = 0, h = 0;
    ASSERT_EQ(glb_wide_dump_full(before.data(), before.size(), &w, &h, 0), (int)before.size());
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    EXPECT_NE(g_glw.cur, 0u) << "the target survives the step";
    EXPECT_EQ(g_glw.slot[gl_wide_slot_of(g_glw.cur)].as, 2);
    ASSERT_EQ(glb_wide_dump_full(after.data(), after.size(), &w, &h, 0), (int)after.size());
    EXPECT_EQ(w, 854);
    // every canvas pixel at 2x is the old one at its sub-position: the
    // margins carried, the centre copied from VRAM
    int bad = 0;
    for (int y = 0; y < 1024; y++)
        for (int x = 0; x < 854; x++) bad += after[(size_t)y * 854 + x] != before[(size_t)(2 * y) * 1708 + 2 * x];
    EXPECT_EQ(bad, 0);
    // At 2x, sample (60, 60) is canvas pixel (30, 30), inside the rectangle that covers columns 13
    // to 72 and rows 20 to 49.
    EXPECT_NE(after[(size_t)60 * 854 + 60], 0xFF000000u) << "the margin rectangle is there";
    // The wide setup and the stretch flag are globals that TearDown does not touch, so the test
    // puts them back itself.
    gr_wide_configure(0, 0);
    g_ws_bd_stretch_on = 1;
}

// With the dual raster on, the ceiling stays 0 and a live change is refused with 0, leaving the
// scale from start in place.
TEST_F(GlDynres, DualRasterKeepsTheScaleFixed)
{
    start(2, 1);
    gl_renderer_set_dynamic_resolution(1);
    EXPECT_EQ(gl_renderer_dynamic_resolution_ceiling(), 0);
    EXPECT_EQ(gl_renderer_internal_scale_live_capable(), 0);
    EXPECT_EQ(gl_renderer_set_internal_scale_live(3), 0);
    EXPECT_EQ(g_glr.hr_scale, 2);
}

TEST_F(GlDynres, LiveScaleChangesTakeTheLargestScaleThatFits)
{
    constexpr uint64_t MiB = 1024ull * 1024ull;
    // The surface is 1024 x scale wide, so a limit of 16384 gives 16 and one of 2000 gives 1. A
    // limit of 32768 would allow 32, so there the memory budget decides and gives 22. Zero for
    // both leaves the request unbounded.
    EXPECT_EQ(gl_dynres_fit_scale(40, 16384, 2048 * MiB), 16);
    EXPECT_EQ(gl_dynres_fit_scale(40, 32768, 2048 * MiB), 22);
    EXPECT_EQ(gl_dynres_fit_scale(5, 0, 0), 5);
    EXPECT_EQ(gl_dynres_fit_scale(4, 2000, 0), 1);
    // the report's maximum: the window's row bound min(M / 512, 32) above
    // the full-surface fit
    g_glr.gl_max_dim = 16384;
    // The limits are written by hand and the report read before start makes this test's context.
    g_glr.vram_budget = 2048 * MiB;
    GlScaleInfo info{};
    gl_renderer_scale_info(&info);
    EXPECT_EQ(info.max_scale, 32);
    g_glr.gl_max_dim = 4096;
    gl_renderer_scale_info(&info);
    EXPECT_EQ(info.max_scale, 8);
    start(1);
    EXPECT_EQ(gl_renderer_internal_scale_live_capable(), 1);
    draw_scene();
    const Surface at1 = read_surface();
    EXPECT_EQ(gl_renderer_set_internal_scale_live(3), 3);
    EXPECT_EQ(g_glr.hr_scale, 3);
    EXPECT_EQ(g_glr.req_scale, 3);
    EXPECT_TRUE(native_of(read_surface(), 3) == at1);
    EXPECT_EQ(gl_renderer_set_internal_scale_live(1), 1);
    EXPECT_EQ(g_glr.hr_scale, 1);
    EXPECT_TRUE(read_surface() == at1);
}

TEST_F(GlDynres, WideAspectFitsTheGpuLimit)
{
    start(1);
    const int max_dim = g_glr.gl_max_dim, out = g_glr.out_scale;
    const struct {
        int limit, num, den, want_num, want_den;
    } cases[] = {
        {4096, 16, 9, 16, 9},   // 426 columns fit in 512
        {4096, 32, 9, 511, 240}, // 854 do not: 4 x 511 : 3 x 320
        {3000, 16, 9, 4, 3},    // below 512 x 8 the limit is one column
        {4096, 4, 3, 4, 3},
    };
    for (const auto& c : cases) {
        // With an output scale of 8, a limit of 4096 leaves 4096 / 8 = 512 columns. For 32:9 the
        // width is cut to 511, and 4 * 511 : 3 * 320 = 2044 : 960 reduces to 511:240.
        g_glr.gl_max_dim = c.limit, g_glr.out_scale = 8;
        int num = c.num, den = c.den;
        gl_renderer_fit_wide_aspect(320, &num, &den);
        // The real values return before the checks, because TearDown still has to shut down a
        // renderer built with them.
        g_glr.gl_max_dim = max_dim, g_glr.out_scale = out;
        EXPECT_EQ(num, c.want_num) << c.num << ":" << c.den << " limit " << c.limit;
        EXPECT_EQ(den, c.want_den) << c.num << ":" << c.den << " limit " << c.limit;
    }
}

} // namespace
