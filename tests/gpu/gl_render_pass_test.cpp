// Render passes on the OpenGL renderer under a real X server with Mesa:
// a pass over the demo's frames through the whole transaction leaves every
// copy of VRAM as it was and its in-between image is shown by hold-mode
// blending; availability codes and begin refusals; backup reuse; the
// journal's last entry and the refusal lines; local views; generation
// image budgets; stereo staging, publication, read-back and dumps.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cg_harness.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_demo_stream.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_present.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/gl_render_pass_state.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_state.h"
#include "gpu/gl_stereo.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/present_neighbours.h"
#include "gpu/render_transaction.h"
#include "platform/psx_clock.h"
#include "platform/psx_paths.h"
#include "psx_mod_render.h"
#include "support/gl_window.h"
#include "support/switches.h"

namespace {

using namespace psxtest::demo;

PsxSdlWindow* g_window;

// Time for the interval presenter: the platform's counter, moved on by
// the waits instead of sleeping.
uint64_t s_now;
uint64_t clock_now() { return s_now += 997; }
uint64_t clock_freq() { return psx_perf_frequency(); }
void clock_sleep(uint64_t us) { s_now += us * psx_perf_frequency() / 1000000u + 1; }
const GlInterpClock kClock = {clock_now, clock_freq, clock_sleep};

// A schedule of two presents per guest frame at 60 Hz.
struct Schedule {
    double start, end, period, next;
} s_sched;
void sched_reset() { s_sched = Schedule{}; }
int sched_begin(double now, uint64_t f, double guest, double target, double, double)
{
    s_sched.start = s_sched.end > now ? s_sched.end : now;
    s_sched.end = s_sched.start + (double)f / guest;
    s_sched.period = (double)f / target;
    s_sched.next = s_sched.start;
    return 1;
}
int sched_next(double, double* t, double* blend)
{
    if (s_sched.next >= s_sched.end - 1) return 0;
    *t = s_sched.next;
    *blend = (s_sched.next - s_sched.start) / (s_sched.end - s_sched.start);
    s_sched.next += s_sched.period;
    return 1;
}
double sched_end() { return s_sched.end; }
int sched_info(double* next, double* period, double* start, double* end)
{
    *next = s_sched.next, *period = s_sched.period, *start = s_sched.start, *end = s_sched.end;
    return s_sched.period > 0;
}
GpuPresentNeighbours s_up;

void feed(const Words& w)
{
    for (uint32_t v : w) gpu_write_gp0(v);
}

// Every copy of VRAM the renderer keeps.
struct Copies {
    std::vector<uint16_t> raw, cpu;
    std::vector<uint8_t> hr;
    bool operator==(const Copies& o) const { return raw == o.raw && cpu == o.cpu && hr == o.hr; }
};

Copies copies()
{
    Copies c;
    c.raw.assign(1024 * 512, 0);
    EXPECT_EQ(gl_renderer_fbo_peek(0, 0, 1024, 512, c.raw.data()), 1);
    c.cpu.assign(g_gld.vram, g_gld.vram + 1024 * 512);
    const int s = g_glr.hr_scale;
    c.hr.assign((size_t)1024 * s * 512 * s * 4, 0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.hr_fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, 1024 * s, 512 * s, GL_RGBA, GL_UNSIGNED_BYTE, c.hr.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return c;
}

uint64_t vram_diff()
{
    uint64_t n = ~0ull;
    int box[4];
    EXPECT_GT(gl_renderer_vram_diff(&n, box, nullptr, nullptr), 0);
    return n;
}

std::vector<uint8_t> texture_pixels(unsigned tex, int w, int h)
{
    std::vector<uint8_t> px((size_t)w * h * 4);
    unsigned fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &fbo);
    return px;
}

std::vector<uint8_t> hr_rect(int x, int y, int w, int h)
{
    const int s = g_glr.hr_scale;
    std::vector<uint8_t> px((size_t)w * s * h * s * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.hr_fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(x * s, y * s, w * s, h * s, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

// What a game's drawing code does in a pass: the next demo frame into the
// pass rectangle, and writes outside it (an upload and a fill).
int g_outside = 1;
int draw_demo(CPUState*, void*, uint32_t)
{
    feed(demo_frame(34));
    if (g_outside) {
        Words w;
        upload(w, 700, 300, 4, 4, std::vector<uint16_t>(16, 0x7C1F));
        w.insert(w.end(), {0x02FF0000u, xy(800, 400), xy(32, 16)});
        feed(w);
    }
    return 1;
}

class GlRenderPass : public ::testing::TestWithParam<int> {
protected:
    CPUState cpu{};
    void SetUp() override
    {
        if (!g_window) g_window = psxtest::open_gl_window("gl render pass", 320, 240);
        ASSERT_NE(g_window, nullptr) << psx_sdl_get_error();
        GL_BACKEND.set_scale(GetParam());
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        gr_set_backend(GR_BACKEND_OPENGL);
        cg_harness_reset_machine(cpu);
        gpu_init();
        render_pass_install();
        render_pass_renderer_row_set(gl_render_pass_row());
        render_pass_reset_session();
        s_up = *gpu_present_neighbours_neutral();
        s_up.interp_schedule_reset = sched_reset;
        s_up.interp_schedule_begin = sched_begin;
        s_up.interp_schedule_next = sched_next;
        s_up.interp_schedule_end = sched_end;
        s_up.interp_schedule_info = sched_info;
        gpu_present_neighbours_set(&s_up);
        s_sched = Schedule{};
        s_now = psx_perf_counter();
        gl_interp_set_clock(&kClock);
        psxtest::set_switch("PSX_RENDER_PASS_VERIFY", "1");
        g_outside = 1;
    }
    void TearDown() override
    {
        psxtest::set_switch("PSX_RENDER_PASS_VERIFY", nullptr);
        psxtest::set_switch("PSX_RENDER_PASS_REFUSE", nullptr);
        render_pass_renderer_row_set(nullptr);
        render_pass_reset_session();
        gpu_present_neighbours_set(nullptr);
        gl_renderer_shutdown();
        gl_interp_reset();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    // Hold-mode blending on a flip-aware source, and one real frame shown.
    void blending_with_a_frame()
    {
        gl_renderer_set_interpolation(1, 120, 120, 60, 2);
        gl_renderer_set_interpolation_source(1);
        feed(demo_setup());
        feed(demo_frame(0));
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        ASSERT_EQ(g_gli.valid, 1);
    }
};

TEST_P(GlRenderPass, APassOverTheDemoLeavesVramAsItWasAndHoldShowsItsImage)
{
    blending_with_a_frame();
    gr_vram_transfer_out(0, 0, 1, 1, std::vector<uint16_t>(1).data()); // CPU copy up to date
    ASSERT_EQ(vram_diff(), 0u);
    const Copies before = copies();
    const VUDIvoRenderPassFrame frame = {20, 1, 0, 0, 0, 320, 240};
    ASSERT_EQ(psx_mod_render_pass_frame(&cpu, &frame, draw_demo, nullptr), 1u)
        << render_pass_last_attempt()->reason;
    EXPECT_EQ(gl_renderer_pass_leaks(), 0u);
    EXPECT_EQ(gl_renderer_pass_journaled(), 2u);
    EXPECT_EQ(gl_renderer_pass_verify_vram(), 1);
    EXPECT_EQ(vram_diff(), 0u);
    EXPECT_TRUE(copies() == before);

    // the pass image is the picture the demo's next frame gives outside a pass
    const PassGenState& g = g_glpgen;
    ASSERT_EQ(g.write, 0);
    ASSERT_EQ(g.gen[0].count, 2u);
    EXPECT_EQ(g.gen[0].thresholds[1], 32768u);
    const int s = GetParam();
    const std::vector<uint8_t> image = texture_pixels(g.tex[0][1], 320 * s, 240 * s);

    // the next real frame promotes the generation: its presents show the
    // real frame, then the pass image (hold: never a mix)
    feed(demo_frame(68));
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    GlPassDiag d{};
    gl_renderer_pass_diag(&d);
    EXPECT_EQ(d.promotions, 1u);
    EXPECT_EQ(d.presents, 2u);
    EXPECT_EQ(d.blends, 0u);
    EXPECT_EQ(texture_pixels(g.tex[g.cur][0], 320 * s, 240 * s), hr_rect(0, 0, 320, 240));

    feed(demo_frame(34));
    gr_vram_transfer_out(0, 0, 1, 1, std::vector<uint16_t>(1).data());
    EXPECT_EQ(image, hr_rect(0, 0, 320, 240));
}

TEST_P(GlRenderPass, AvailabilityCodesAndBeginRefusals)
{
    // no blending yet: code 1; flip-aware with no frame: 6
    EXPECT_EQ(gl_renderer_pass_unavailable(), 1);
    gl_renderer_set_interpolation(1, 120, 120, 60, 2);
    EXPECT_EQ(gl_renderer_pass_unavailable(), 1); // every capture, not flip-aware
    gl_renderer_set_interpolation_source(1);
    EXPECT_EQ(gl_renderer_pass_unavailable(), 6);
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 0);
    EXPECT_EQ(gl_renderer_local_view_unavailable(), 2);
    gl_renderer_set_cpu_auth_dual(1);
    EXPECT_EQ(gl_renderer_pass_unavailable(), 2);
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 2);
    EXPECT_EQ(gl_renderer_local_view_unavailable(), 0);
    gl_renderer_set_cpu_auth_dual(0);
    EXPECT_EQ(gl_renderer_pass_force_refuse(1), 1);
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 2);
    EXPECT_EQ(gl_renderer_pass_force_refuse(0), 0);

    struct Case {
        int x, y, w, h;
        const char* reason;
    };
    const Case cases[] = {{0, 0, 1024, 512, nullptr}, {1023, 511, 1, 1, nullptr}, {0, 0, 0, 1, "rect_range"},
                          {1, 0, 1024, 1, "rect_range"}, {-1, 0, 4, 4, "rect_range"}, {0, 500, 4, 13, "rect_range"}};
    GlPassBeginDiag d{};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        EXPECT_EQ(gl_renderer_stereo_begin(c.x, c.y, c.w, c.h, 0), c.reason ? 0 : 1);
        gl_renderer_pass_begin_diag(&d);
        EXPECT_STREQ(d.reason, c.reason);
        if (!c.reason) {
            // a second begin leaves the open one as it is
            EXPECT_EQ(gl_renderer_local_view_begin(0, 0, 8, 8), 0);
            gl_renderer_pass_begin_diag(&d);
            EXPECT_STREQ(d.reason, "gl_status");
            EXPECT_EQ(gl_renderer_stereo_begin(0, 0, 8, 8, 0), 0);
            gl_renderer_pass_begin_diag(&d);
            EXPECT_STREQ(d.reason, "gl_active");
            EXPECT_EQ(gl_pass_active(), 1);
            EXPECT_EQ(g_glpass.w, c.w);
            EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
        }
        EXPECT_EQ(gl_pass_active(), 0);
    }
    // the refuse switch, read on first use
    gl_render_pass_reset();
    psxtest::set_switch("PSX_RENDER_PASS_REFUSE", "0");
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 0);
    gl_render_pass_reset();
    psxtest::set_switch("PSX_RENDER_PASS_REFUSE", "1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 2);
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kelvanite: render passes refused by the backend (PSX_RENDER_PASS_REFUSE, debug)\n");
}

TEST_P(GlRenderPass, ASecondBeginOnTheSameRectangleReusesTheBackup)
{
    feed(demo_setup());
    feed(demo_frame(0));
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 320, 240, 1), 1);
    gl_renderer_stereo_end(0, 0);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), 0u);
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 320, 240, 1), 1);
    gl_renderer_stereo_end(0, 0);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), 1u);
    // not asked for, another rectangle: a new backup
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 320, 240, 0), 1);
    gl_renderer_stereo_end(0, 0);
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 160, 240, 1), 1);
    gl_renderer_stereo_end(0, 0);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), 1u);
}

TEST_P(GlRenderPass, TheJournalsLastEntryTakesAllOfVramAndRefusalsPrintEightLines)
{
    feed(demo_setup());
    feed(demo_frame(0));
    gr_vram_transfer_out(0, 0, 1, 1, std::vector<uint16_t>(1).data());
    const Copies before = copies();
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 320, 240, 0), 1);
    // 63 pixels outside, then one more: the 64th entry saves everything
    for (int i = 0; i < 64; i++) {
        Words w;
        upload(w, 400 + 8 * i, 300, 1, 1, {0x1234, 0});
        feed(w);
    }
    EXPECT_EQ(gl_renderer_pass_journaled(), 64u);
    EXPECT_EQ(g_glpass.pj_hr[63].w, 1024 * GetParam());
    feed({0x02FF00FFu, xy(512, 256), xy(64, 64)});
    feed({0x02FF00FFu, xy(0, 0), xy(400, 300)}); // straddles the rectangle
    EXPECT_EQ(gl_renderer_pass_journaled(), 64u);
    EXPECT_EQ(gl_renderer_pass_leaks(), 0u);
    gl_renderer_stereo_end(0, 0);
    EXPECT_EQ(gl_renderer_pass_verify_vram(), 1);
    EXPECT_TRUE(copies() == before);

    // a journal holding 64 entries that do not cover the writes: each is
    // refused, the first eight with a line
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 320, 240, 1), 1);
    g_glpass.pj_cpu.count = RENDER_PASS_JOURNAL_ENTRIES;
    for (int i = 0; i < RENDER_PASS_JOURNAL_ENTRIES; i++)
        g_glpass.pj_cpu.x[i] = g_glpass.pj_cpu.y[i] = g_glpass.pj_cpu.w[i] = g_glpass.pj_cpu.h[i] = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 9; i++) feed({0x02FF00FFu, xy(400 + 16 * i, 304), xy(16, 16)});
    const std::string err = testing::internal::GetCapturedStderr();
    g_glpass.pj_cpu.count = 0;
    EXPECT_EQ(gl_renderer_pass_leaks(), 9u);
    size_t lines = 0;
    for (char c : err) lines += c == '\n';
    EXPECT_EQ(lines, 8u) << err;
    EXPECT_NE(err.find("kelvanite: render pass refused fill 400,304 16x16 outside 0,0 320x240\n"), std::string::npos);
    gl_renderer_stereo_end(0, 0);
    EXPECT_TRUE(copies() == before);
}

INSTANTIATE_TEST_SUITE_P(Scale, GlRenderPass, ::testing::Values(1, 2));

} // namespace
