// The OpenGL wiring puts the renderer's render-pass entry points into the
// transaction's row and its blending and pass costs into the host cost
// ledger: with temporal blending in hold mode on a flip-aware source and a
// frame shown, the mods' pass status reads ready through the host's rows.
// Runs under a real X server with Mesa.
#include <gtest/gtest.h>

#include "gpu/gl_backend.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_present.h"
#include "gpu/gl_renderer.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/present_neighbours.h"
#include "gpu/render_transaction.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/present/host_gl_wiring.h"
#include "host/startup/startup_state.h"
#include "host/video/video_neighbours.h"
#include "psx_mod_render.h"
#include "support/gl_window.h"

namespace {

uint64_t s_now;
uint64_t fake_now() { return s_now += 7; }
uint64_t fake_freq() { return 1000000; }
void fake_sleep(uint64_t us) { s_now += us; }
const GlInterpClock kFake = {fake_now, fake_freq, fake_sleep};

TEST(HostGlRenderPass, TheWiringInstallsThePassRowAndTheLedger)
{
    PsxSdlWindow* window = psxtest::open_gl_window("host gl render pass", 64, 48);
    ASSERT_NE(window, nullptr);
    gl_present_reset();
    gl_interp_reset();
    GL_BACKEND.set_scale(1);
    ASSERT_EQ(gl_renderer_init_context(window), 1);
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    EXPECT_EQ(psx_mod_render_pass_status(), 1); // the neutral renderer row
    host_gl_wiring_install(StartupSession{});
    s_now = 1000000;
    gl_interp_set_clock(&kFake);
    EXPECT_EQ(render_pass_renderer_row()->stereo_unavailable(), 0);
    EXPECT_EQ(psx_mod_render_pass_status(), 1); // no blending yet
    host_gl_cadence_neighbours()->gl_set_interpolation(1, 60, 0, 30, 2);
    gl_renderer_set_interpolation_source(1);
    EXPECT_EQ(psx_mod_render_pass_status(), 6); // no frame shown yet
    for (uint32_t w : {0x02000040u, 0u, (240u << 16) | 320u}) gpu_write_gp0(w);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    EXPECT_EQ(psx_mod_render_pass_status(), 0);

    uint64_t ledger[HOST_LEDGER_COUNT] = {};
    host_gl_stats_neighbours()->gl_host_ledger(ledger);
    EXPECT_GT(g_gli.swaps, 0u);
    EXPECT_EQ(ledger[HOST_LEDGER_INTERP_PRESENTS], g_gli.swaps);
    EXPECT_GT(ledger[HOST_LEDGER_INTERP_WAIT], 0u);
    EXPECT_EQ(ledger[HOST_LEDGER_INTERP_WAIT], g_gli.idle_ticks);
    // the schedule row reports the interval just presented
    double next = 0, period = 0, start = 0, end = 0;
    EXPECT_EQ(gpu_present_neighbours()->interp_schedule_info(&next, &period, &start, &end), 1);
    EXPECT_NEAR(end - start, 1000000.0 / 30.0, 1.0);

    render_pass_renderer_row_set(nullptr);
    host_gl_stats_neighbours_reset();
    host_gl_present_neighbours_reset();
    host_gl_cadence_neighbours_reset();
    host_video_neighbours_set(nullptr);
    gpu_present_neighbours_set(nullptr);
    gl_renderer_shutdown();
    gl_interp_reset();
    gr_set_backend(GR_BACKEND_SOFTWARE);
    psx_sdl_destroy_window(window);
}

} // namespace
