// Dynamic resolution end to end on a real OpenGL context: the OpenGL
// wiring fills the host's rows, and the frame-time controller, given
// scripted frame times, steps the renderer through them; the live scale and
// the wide-aspect fit reach it the same way. Runs under a real X server
// with Mesa.
#include <gtest/gtest.h>

#include <cmath>

#include "gpu/gl_backend.h"
#include "gpu/gl_dynres.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "host/dynres/dynres_controllers.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/present/host_gl_wiring.h"
#include "host/startup/startup_state.h"
#include "host/video/video_neighbours.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"
#include "support/gl_window.h"
#include "support/switches.h"

namespace {

constexpr double kPeriod = 1.0 / 60.0;

class HostGlDynres : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = psxtest::open_gl_window("host gl dynres", 64, 64);
        ASSERT_NE(window, nullptr);
        GL_BACKEND.set_scale(4);
        ASSERT_EQ(gl_renderer_init_context(window), 1);
        gl_renderer_set_cpu_auth_dual(0);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        psxtest::set_switch("PSX_DYNRES", "1");
        host_gl_wiring_install(StartupSession{});
    }
    void TearDown() override
    {
        host_gl_stats_neighbours_reset();
        host_gl_present_neighbours_reset();
        host_video_neighbours_set(nullptr);
        psxtest::set_switch("PSX_DYNRES", nullptr);
        gl_renderer_set_dynamic_resolution(0);
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    PsxSdlWindow* window = nullptr;
};

TEST_F(HostGlDynres, TheFrameTimeControllerStepsTheRendererThroughTheRows)
{
    const HostGlStatsNeighbours* gl = host_gl_stats_neighbours();
    ASSERT_EQ(gl->gl_dynres_ceiling(), 4);
    EXPECT_EQ(gl->gl_scale_live_capable(), 1);
    DynresState c{};
    dynres_init(&c, nullptr, 1, 4, 4);
    double now = 0;
    int steps = 0;
    // frames whose busy share follows the pixel area: overloaded at 4x,
    // idle once the load is gone
    auto run = [&](double seconds, double load_at_top, bool late) {
        for (long i = 0; i < std::lround(seconds / kPeriod); ++i) {
            now += kPeriod;
            const double ratio = double(c.level) * c.level / 16.0;
            const double load = load_at_top * (0.6 * ratio + 0.4);
            DynresSample s{kPeriod, (late && i % 15 == 0 ? 1.2 : 1.0) * kPeriod, load * kPeriod, 0};
            const int before = g_glr.hr_scale;
            const int level = dynres_sample(&c, now, &s);
            if (level != before) {
                ASSERT_EQ(gl->gl_step_internal_scale_now(level), 1);
                ++steps;
            }
            ASSERT_EQ(g_glr.hr_scale, c.level);
        }
    };
    run(2.0, 1.1, true);
    EXPECT_LT(g_glr.hr_scale, 4) << "an overloaded renderer stays at 4x";
    const int low = g_glr.hr_scale;
    run(10.0, 0.3, false);
    EXPECT_GT(g_glr.hr_scale, low) << "headroom never stepped back up";
    HostGlDynresStats st{};
    gl->gl_dynres_stats(&st);
    EXPECT_EQ(st.steps, (uint64_t)steps);
    EXPECT_EQ(st.level, g_glr.hr_scale);
    EXPECT_EQ(st.ceiling, 4);
    EXPECT_EQ(st.last_to, g_glr.hr_scale);
}

TEST_F(HostGlDynres, LiveScaleAndWideAspectReachTheRenderer)
{
    EXPECT_EQ(host_video_neighbours()->gl_set_internal_scale_live(2), 2);
    EXPECT_EQ(g_glr.hr_scale, 2);
    // a limit only a few columns wide turns a wide aspect back to 4:3
    const int max_dim = g_glr.gl_max_dim;
    g_glr.gl_max_dim = 700;
    int num = 16, den = 9;
    host_gl_present_neighbours()->gl_fit_wide_aspect(320, &num, &den);
    g_glr.gl_max_dim = max_dim;
    EXPECT_EQ(num * 3, den * 4);
}

} // namespace
