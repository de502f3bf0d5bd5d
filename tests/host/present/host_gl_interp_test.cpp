// Temporal blending end to end on a real OpenGL context with an injected
// host clock: the OpenGL wiring fills the cadence row and the presenter's
// schedule entries; the configuration's targets and refusals; a 30 Hz guest
// at a 60 Hz host presents two blended pictures per guest frame; the
// change-adaptive thresholds; the cadence line; the capture's new-picture
// test, texture alternation and duplicates; suspension. Runs under a real
// X server with Mesa.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_present.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/present_neighbours.h"
#include "host/frame/frame_interp_schedule.h"
#include "host/present/host_gl_cadence_neighbours.h"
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

constexpr int kWinW = 64, kWinH = 48;

// The injected clock: microsecond ticks; each read moves it on a little,
// a sleep moves it by the time slept.
uint64_t s_now;
uint64_t fake_now() { return s_now += 7; }
uint64_t fake_freq() { return 1000000; }
void fake_sleep(uint64_t us) { s_now += us; }
const GlInterpClock kFake = {fake_now, fake_freq, fake_sleep};

// The centre of the window at each swap, and when.
struct Shown {
    uint8_t rgb[3];
    uint64_t at;
};
std::vector<Shown> s_shown;
void probe(int, int)
{
    Shown s{};
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(kWinW / 2, kWinH / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, s.rgb);
    s.at = s_now;
    s_shown.push_back(s);
}
GpuPresentNeighbours s_up;

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

// A whole-picture fill of one grey level (8-bit value v).
void fill(int v)
{
    const uint32_t c = (uint32_t)v | (uint32_t)v << 8 | (uint32_t)v << 16;
    for (uint32_t w : {0x02000000u | c, xy(0, 0), xy(320, 240)}) gpu_write_gp0(w);
}

void solid(unsigned tex, float r)
{
    const uint8_t v = (uint8_t)lrintf(r * 255.0f);
    std::vector<uint8_t> px(16 * 4, v);
    gl.BindTexture(GL_TEXTURE_2D, tex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

class HostGlInterp : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = psxtest::open_gl_window("host gl interp", kWinW, kWinH);
        ASSERT_NE(window, nullptr);
        gl_present_reset();
        gl_interp_reset();
        GL_BACKEND.set_scale(1);
        ASSERT_EQ(gl_renderer_init_context(window), 1);
        gl_renderer_set_cpu_auth_dual(0);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        for (uint32_t w : {0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u}) gpu_write_gp0(w);
        host_gl_wiring_install(StartupSession{});
        s_up = *gpu_present_neighbours();
        s_up.hud_draw = probe;
        gpu_present_neighbours_set(&s_up);
        s_now = 1000000;
        gl_interp_set_clock(&kFake);
        s_shown.clear();
    }
    void TearDown() override
    {
        psxtest::set_switch("PSX_GL_INTERP_DIAG", nullptr);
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
    // One guest frame through the VRAM present path.
    void frame(int grey)
    {
        fill(grey);
        gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    }
    PsxSdlWindow* window = nullptr;
};

TEST_F(HostGlInterp, TheConfigurationSetsTheTargetOrRefuses)
{
    struct Case {
        double host, target, guest;
        int enabled;
        double want_target;
    } cases[] = {{144, 0, 60, 1, 144},   {60, 30, 50, 1, 50},   {60, 0, 0, 0, 0},
                 {60, 0, 1001, 0, 0},    {60, 1001, 30, 0, 0},  {60, 0, 30, 1, 60}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        host_gl_cadence_neighbours()->gl_set_interpolation(1, c.host, c.target, c.guest, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_gli.enabled, c.enabled) << c.host << " " << c.target << " " << c.guest;
        EXPECT_EQ(g_gli.target_hz, c.want_target);
        EXPECT_NE(out.find(c.enabled ? "GL temporal frame blending enabled" : "GL temporal frame blending disabled"),
                  std::string::npos)
            << out;
        EXPECT_EQ(host_gl_cadence_neighbours()->gl_interpolation_owns_cadence(), c.enabled);
    }
}

TEST_F(HostGlInterp, ThirtyHertzAtSixtyPresentsTwoBlendsPerGuestFrame)
{
    host_gl_cadence_neighbours()->gl_set_interpolation(1, 60, 0, 30, 0);
    ASSERT_EQ(g_gli.enabled, 1);
    frame(0);
    frame(240);
    frame(240);
    // the first interval shows its single frame; later ones blend from the
    // previous frame towards the new one at the host's period
    ASSERT_GE(s_shown.size(), 5u);
    EXPECT_EQ(g_gli.captures, 3u);
    // six presents one host period apart, the first a period into the
    // first guest frame
    const double period = 1000000.0 / 60.0;
    for (size_t i = 1; i < s_shown.size(); i++)
        EXPECT_NEAR((double)(s_shown[i].at - s_shown[i - 1].at), period, 0.05 * period) << i;
    // within the second interval: a mix on the way, then (nearly) the new frame
    int mixed = 0;
    for (const Shown& s : s_shown) mixed += s.rgb[0] > 10 && s.rgb[0] < 230;
    EXPECT_GE(mixed, 1) << "no blended picture";
    EXPECT_GE(s_shown.back().rgb[0], 230);
    EXPECT_EQ(g_gli.swaps, s_shown.size());
    EXPECT_NEAR((double)s_shown.size(), 6.0, 1.0) << "two presents per guest frame";
    // the held frame is the last captured picture, shown whole
    frame(120);
    const int last = s_shown.back().rgb[0];
    EXPECT_LT(last, 200);
    s_shown.clear();
    ASSERT_EQ(gl_renderer_present_hold_last(), 1);
    ASSERT_EQ(s_shown.size(), 1u);
    EXPECT_EQ(s_shown[0].rgb[0], last) << "the blend's end picture";
}

TEST_F(HostGlInterp, TheWidePictureIsBlendedLikeTheVramOne)
{
    gr_wide_configure(426, 53);
    gr_wide_set_target(0);
    host_gl_cadence_neighbours()->gl_set_interpolation(1, 60, 0, 30, 0);
    ASSERT_EQ(g_gli.enabled, 1);
    const uint64_t swaps = g_glp.track.swaps;
    for (int grey : {0, 240, 240}) {
        fill(grey);
        ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
    }
    EXPECT_EQ(g_gli.captures, 3u) << "each wide picture is handed to blending";
    EXPECT_EQ(g_glp.track.swaps, swaps) << "none presented directly";
    int mixed = 0;
    for (const Shown& s : s_shown) mixed += s.rgb[0] > 10 && s.rgb[0] < 230;
    EXPECT_GE(mixed, 1) << "no blended picture";
    EXPECT_EQ(g_gli.w, 426) << "the capture is the whole wide canvas";
    gr_wide_configure(0, 0);
}

TEST_F(HostGlInterp, HoldModeShowsTheNewestFrameAtEveryPresent)
{
    host_gl_cadence_neighbours()->gl_set_interpolation(1, 60, 0, 30, 2);
    ASSERT_EQ(g_gli.hold, 1);
    frame(0);
    const size_t first = s_shown.size();
    frame(240);
    ASSERT_GT(s_shown.size(), first);
    for (size_t i = first; i < s_shown.size(); i++) EXPECT_GE(s_shown[i].rgb[0], 230) << i;
}

TEST_F(HostGlInterp, ChangeAdaptiveBlendSwitchesBigChangesAndCrossfadesSmallOnes)
{
    host_gl_cadence_neighbours()->gl_set_interpolation(1, 60, 0, 30, 1);
    const unsigned a = g_glr.interp_tex[0], b = g_glr.interp_tex[1];
    struct Case {
        float d, alpha;
        int adaptive;
        float want; // fraction of d above the base
    } cases[] = {{0.20f, 0.4f, 1, 0.0f}, {0.20f, 0.6f, 1, 1.0f}, {0.30f, 0.4f, 1, 0.0f},
                 {0.08f, 0.4f, 1, 0.4f}, {0.04f, 0.4f, 1, 0.4f}, {0.20f, 0.4f, 0, 0.4f}};
    for (const Case& c : cases) {
        const float base = 0.4f;
        solid(a, base);
        solid(b, base + c.d);
        s_shown.clear();
        interp_present_pair(a, b, c.alpha, c.adaptive);
        ASSERT_EQ(s_shown.size(), 1u);
        const float want = (base + c.want * c.d) * 255.0f;
        EXPECT_NEAR(s_shown[0].rgb[0], want, 1.6f) << "d " << c.d << " alpha " << c.alpha << " adaptive " << c.adaptive;
    }
}

TEST_F(HostGlInterp, TheCadenceLineComesWithTheSwitchOnly)
{
    for (const char* sw : {(const char*)"1", (const char*)nullptr}) {
        psxtest::set_switch("PSX_GL_INTERP_DIAG", sw);
        gl_interp_reset();
        gl_interp_set_clock(&kFake);
        host_gl_cadence_neighbours()->gl_set_interpolation(1, 60, 0, 30, 0);
        testing::internal::CaptureStdout();
        for (int i = 0; i < 200; i++) frame(i & 1 ? 200 : 40); // over six seconds of host time
        const std::string out = testing::internal::GetCapturedStdout();
        std::smatch m;
        const bool found = std::regex_search(
            out, m, std::regex("GL temporal-blend cadence: ([0-9.]+) captures/s, ([0-9.]+) presents/s \\(single context\\)"));
        EXPECT_EQ(found, sw != nullptr) << out;
        if (found) {
            EXPECT_NEAR(std::stod(m[1]), 30.0, 0.5);
            EXPECT_NEAR(std::stod(m[2]), 60.0, 1.0);
        }
    }
}

TEST_F(HostGlInterp, AFlipAwareCaptureCopiesOnlyNewPicturesAndAlternates)
{
    host_gl_cadence_neighbours()->gl_set_interpolation(1, 60, 0, 30, 0);
    gl_renderer_set_interpolation_source(1);
    const unsigned fbo = g_glr.hr_fbo;
    std::vector<int> slots;
    // origins: new, same (duplicate), new, new, flip hint on the same origin
    const int32_t ox[] = {0, 0, 320, 0, 0};
    const int hint[] = {0, 0, 0, 0, 1};
    for (int i = 0; i < 5; i++) {
        interp_capture(fbo, 0, 0, 320, 240, 0, 1, 0, ox[i], 0, hint[i]);
        slots.push_back(g_gli.cur);
    }
    EXPECT_EQ(g_gli.captures, 4u);
    EXPECT_EQ(g_gli.duplicates, 1u);
    EXPECT_EQ(slots, (std::vector<int>{0, 0, 1, 0, 1}));
    EXPECT_EQ(g_gli.valid, 2);
    // a size change starts again in texture 0
    interp_capture(fbo, 0, 0, 256, 240, 0, 1, 0, 320, 0, 0);
    EXPECT_EQ(g_gli.cur, 0);
    EXPECT_EQ(g_gli.valid, 1);
    EXPECT_EQ(g_gli.w, 256);
}

TEST_F(HostGlInterp, SuspendingResetsOnceAndResumingAgain)
{
    host_gl_cadence_neighbours()->gl_set_interpolation(1, 60, 0, 30, 0);
    const unsigned fbo = g_glr.hr_fbo;
    interp_capture(fbo, 0, 0, 320, 240, 0, 1, 0, 0, 0, 0);
    ASSERT_EQ(g_gli.valid, 1);
    host_gl_cadence_neighbours()->gl_set_interpolation_suspended(1);
    EXPECT_EQ(g_gli.valid, 0);
    EXPECT_EQ(host_gl_cadence_neighbours()->gl_interpolation_owns_cadence(), 0);
    interp_capture(fbo, 0, 0, 320, 240, 0, 1, 0, 0, 0, 0);
    host_gl_cadence_neighbours()->gl_set_interpolation_suspended(1);
    EXPECT_EQ(g_gli.valid, 1) << "a second suspend resets nothing";
    host_gl_cadence_neighbours()->gl_set_interpolation_suspended(0);
    EXPECT_EQ(g_gli.valid, 0);
    EXPECT_EQ(host_gl_cadence_neighbours()->gl_interpolation_owns_cadence(), 1);
}

} // namespace
