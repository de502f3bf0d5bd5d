// "frame_perf" against the real OpenGL renderer (Xvfb + Mesa): the error
// text before a timed frame and on the software renderer, samples with
// members that agree with what was drawn and presented, and the split of
// frames by class (4:3 picture or wide canvas), and frames drawn on the
// render thread. The commands run on this thread, which holds the context,
// while a helper thread is the client.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/debug_client.h"
#include "diagnostics/debug_server.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_present.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_rt.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "host/startup/psx_runtime.h"
#include "platform/psx_sockets.h"
#include "support/gl_window.h"

namespace {

const char *const kNoSamples =
    "{\"id\":0,\"ok\":false,\"error\":\"no frame_perf samples (GL timer queries unavailable, or no GL frames yet)\"}\n";

uint32_t xy(int x, int y) { return (uint32_t(y & 0x7FF) << 16) | (uint32_t(x) & 0x7FF); }

void feed(const std::vector<uint32_t> &words)
{
    for (uint32_t w : words) gpu_write_gp0(w);
}

// Three flat triangles and one textured triangle: four primitives, a
// quarter of them textured.
void draw_frame(int k)
{
    feed({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
    for (int i = 0; i < 3; i++)
        feed({0x200000F0u + uint32_t(k), xy(10 + 40 * i, 10), xy(40 + 40 * i, 10), xy(20 + 40 * i, 60)});
    feed({0x24808080u, xy(100, 100), 0x00000000u, xy(180, 100), 0x00000010u, xy(120, 190), 0x00001000u});
}

// The number after "key": inside the object named obj (the whole reply
// when obj is empty); NaN when absent.
double num(const std::string &reply, const std::string &key, const std::string &obj = "")
{
    size_t from = 0, to = reply.size();
    if (!obj.empty()) {
        from = reply.find("\"" + obj + "\":{");
        if (from == std::string::npos) return NAN;
        to = reply.find('}', from);
    }
    const size_t at = reply.find("\"" + key + "\":", from);
    if (at == std::string::npos || at > to) return NAN;
    return strtod(reply.c_str() + at + key.size() + 3, nullptr);
}

PsxSdlWindow *g_window;

class FramePerf : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        psx_runtime_install();
        psx_net_start();
    }
    static void TearDownTestSuite() { psx_net_stop(); }
    void SetUp() override
    {
        if (!g_window) g_window = psxtest::open_gl_window("frame perf", 640, 480);
        ASSERT_NE(g_window, nullptr) << psx_sdl_get_error();
        GL_BACKEND.set_scale(1);
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        gl_renderer_set_cpu_auth_dual(0);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        gl_present_reset();
        port_ = psxtest::free_loopback_port();
        debug_server_set_limits(1000, 5000);
        debug_server_init(port_);
    }
    void TearDown() override
    {
        debug_server_shutdown();
        gr_wide_configure(0, 0);
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    std::string ask(const std::string &request)
    {
        return psxtest::debug_ask_polled(port_, request + "\n");
    }
    void present_43(int k)
    {
        draw_frame(k);
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    }
    void present_wide(int k)
    {
        draw_frame(k);
        ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
    }
    uint16_t port_ = 0;
};

TEST_F(FramePerf, AnswersTheErrorTextBeforeATimedFrameAndOnTheSoftwareRenderer)
{
    EXPECT_EQ(ask(R"({"cmd":"frame_perf","id":0})"), kNoSamples);
    for (int k = 0; k < 3; k++) present_43(k);
    gl.Finish();
    EXPECT_NE(ask(R"({"cmd":"frame_perf","id":0})").find("\"samples\":2,"), std::string::npos);
    gl_renderer_shutdown();
    gr_set_backend(GR_BACKEND_SOFTWARE);
    draw_frame(1);
    EXPECT_EQ(ask(R"({"cmd":"frame_perf","id":0})"), kNoSamples) << "the renderer's end forgets its frames";
}

TEST_F(FramePerf, PresentedFramesGiveSamplesThatAgreeWithTheDrawing)
{
    for (int k = 0; k < 6; k++) present_43(k);
    gl.Finish();
    const std::string r = ask(R"({"cmd":"frame_perf","id":0})");
    ASSERT_NE(r.find("\"ok\":true"), std::string::npos) << r;
    // the first frame has no start on the GPU's clock and is not a sample
    EXPECT_EQ(num(r, "samples"), 5) << r;
    EXPECT_EQ(num(r, "frames_4_3"), 5) << r;
    EXPECT_EQ(num(r, "wide_frames"), 0) << r;
    EXPECT_EQ(num(r, "n", "a4_3"), 5) << r;
    EXPECT_EQ(num(r, "n", "wide_16_9"), 0) << r;
    EXPECT_EQ(num(r, "prims_avg", "all"), 4) << r;
    EXPECT_EQ(num(r, "prims_avg", "a4_3"), 4) << r;
    EXPECT_NE(r.find("\"tex_frac\":0.250,"), std::string::npos) << r;
    EXPECT_NE(r.find("\"batch_diag\":["), std::string::npos) << r;
    const double total = num(r, "total_ms_avg", "all"), emu = num(r, "emu_cpu_ms_avg", "all");
    const double wall = num(r, "present_wall_ms_avg", "all");
    EXPECT_GT(total, 0) << r;
    EXPECT_GE(num(r, "total_ms_max", "all"), total) << r;
    EXPECT_GE(emu, 0) << r;
    EXPECT_GT(wall, 0) << r;
    // the frame is the time outside the present and the present itself
    EXPECT_NEAR(emu + wall, total, 0.002) << r;
    EXPECT_GE(num(r, "scene_gpu_ms_max", "all"), num(r, "scene_gpu_ms_avg", "all")) << r;
    EXPECT_GE(num(r, "present_gpu_ms_max", "all"), num(r, "present_gpu_ms_avg", "all")) << r;
    EXPECT_GT(num(r, "present_gpu_ms_max", "all") + num(r, "scene_gpu_ms_max", "all"), 0) << r;
    EXPECT_NEAR(num(r, "per_prim_us", "a4_3"), 1000 * num(r, "scene_gpu_ms_avg", "a4_3") / 4, 0.2) << r;
}

TEST_F(FramePerf, FramesAreSplitByWhetherTheWideCanvasWasShown)
{
    for (int k = 0; k < 4; k++) present_43(k);
    gr_wide_configure(426, 53);
    gr_wide_set_target(0);
    for (int k = 0; k < 4; k++) present_wide(k);
    gl.Finish();
    const std::string r = ask(R"({"cmd":"frame_perf","id":0})");
    ASSERT_NE(r.find("\"ok\":true"), std::string::npos) << r;
    EXPECT_EQ(num(r, "samples"), 7) << r;
    EXPECT_EQ(num(r, "frames_4_3"), 3) << r;
    EXPECT_EQ(num(r, "wide_frames"), 4) << r;
    EXPECT_EQ(num(r, "n", "wide_16_9"), 4) << r;
    EXPECT_EQ(num(r, "prims_avg", "wide_16_9"), 4) << r;
    // every batch is drawn again into the canvas; the canvas is made once
    EXPECT_GE(num(r, "mirror_passes_avg", "wide_16_9"), 1) << r;
    EXPECT_GE(num(r, "batches_avg", "wide_16_9"), 1) << r;
    EXPECT_NE(r.find("\"fbo_creates_avg\":0.25}"), std::string::npos) << r;
    EXPECT_GT(num(r, "wide_sets_avg", "wide_16_9"), 0) << r;
    EXPECT_GE(num(r, "canon_gpu_ms_avg", "wide_16_9"), 0) << r;
}

TEST_F(FramePerf, FramesPresentedOnTheRenderThreadAreTimedThere)
{
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    for (int k = 0; k < 5; k++) {
        present_43(k);
        gl_renderer_render_thread_frame_boundary();
    }
    // the context comes here with every recorded frame drawn
    ASSERT_EQ(gl_renderer_render_thread_sync("test"), 1);
    gl.Finish();
    const std::string r = ask(R"({"cmd":"frame_perf","id":0})");
    gl_renderer_render_thread_stop();
    // the render thread may drop a late present; the next one carries its
    // primitives
    const double n = num(r, "samples");
    EXPECT_GE(n, 1) << r;
    EXPECT_LE(n, 4) << r;
    EXPECT_EQ(num(r, "frames_4_3"), n) << r;
    EXPECT_GE(num(r, "prims_avg", "a4_3"), 4) << r;
    EXPECT_GT(num(r, "total_ms_avg", "a4_3"), 0) << r;
}

} // namespace
