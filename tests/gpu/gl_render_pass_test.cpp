// Render passes on the OpenGL renderer under a real X server with Mesa:
// a pass over the demo's frames through the whole transaction leaves every
// copy of VRAM as it was and its in-between image is shown by hold-mode
// blending; availability codes and begin refusals; backup reuse; the
// journal's last entry and the refusal lines; local views; generation
// image budgets; stereo staging, publication, read-back and dumps.
#include <gtest/gtest.h>

#include <math.h>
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
#include "gpu/gl_wide.h"
#include "gpu/gl_xr_handover.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/vr_openxr.h"
#include "gpu/present_neighbours.h"
#include "gpu/render_transaction.h"
#include "platform/psx_clock.h"
#include "platform/psx_paths.h"
#include "platform/psx_sdl_display.h"
#include "psx_guest_clock.h"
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
    c.hr = hr_rect(0, 0, 1024, 512);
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

struct DumpFolder {
    std::string name = "gl_render_pass_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                       "_" + std::to_string(psx_perf_counter());
    std::filesystem::path path() const { return std::filesystem::path(psx_exe_dir()) / "dumps" / name; }
    ~DumpFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path(), ec);
        std::filesystem::remove(path().parent_path(), ec); // only when empty
    }
};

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

TEST_P(GlRenderPass, ALocalViewKeepsOnlyItsColourAndMarksItsTiles)
{
    feed(demo_setup());
    feed(demo_frame(0));
    gr_vram_transfer_out(0, 0, 1, 1, std::vector<uint16_t>(1).data());
    gl_renderer_set_cpu_auth_dual(1);
    const Copies before = copies();
    // ended without keep: bit-identical, the verification passes
    ASSERT_EQ(gl_renderer_local_view_begin(0, 0, 320, 240), 1);
    feed(demo_frame(34));
    EXPECT_EQ(gl_renderer_local_view_end(0), 1);
    EXPECT_EQ(gl_renderer_pass_verify_vram(), 1);
    EXPECT_TRUE(copies() == before);
    EXPECT_EQ(gl_renderer_local_commits(), 0u);
    // kept: the colour stays on the scaled surface, the rest goes back,
    // and exactly the rectangle's tiles wait to be presented
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    ASSERT_EQ(gl_renderer_local_view_begin(16, 16, 64, 32), 1);
    feed({0xE3000000u, 0xE4000000u | 1023u | 511u << 10, 0x0200FF00u, xy(16, 16), xy(64, 32)});
    EXPECT_EQ(gl_renderer_local_view_end(1), 1);
    EXPECT_EQ(gl_renderer_local_commits(), 1u);
    // the green fill, every pixel of the rectangle (read after the end: while
    // the view is open, when the fill reaches the surface varies with load)
    std::vector<uint8_t> green;
    for (int i = 0; i < 64 * 32 * g_glr.hr_scale * g_glr.hr_scale; i++) green.insert(green.end(), {0, 248, 0, 0});
    EXPECT_EQ(hr_rect(16, 16, 64, 32), green);
    EXPECT_EQ(gl_present_dirty_any(&g_glp.track, 16, 16, 64, 32, 0), 1);
    EXPECT_EQ(gl_present_dirty_any(&g_glp.track, 96, 0, 224, 240, 0), 0);
    EXPECT_EQ(gl_present_dirty_any(&g_glp.track, 0, 48, 96, 192, 0), 0);
    // reading the raw surface packs the kept colour into it: outside the
    // rectangle it is as it was
    const Copies after = copies();
    EXPECT_EQ(after.cpu, before.cpu);
    int moved = 0;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 1024; x++)
            if ((x < 16 || x >= 80 || y < 16 || y >= 48) && after.raw[y * 1024 + x] != before.raw[y * 1024 + x]) moved++;
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(gl_renderer_local_view_end(1), 0); // none open
    gl_renderer_set_cpu_auth_dual(0);
}

TEST_P(GlRenderPass, GenerationSlotsStayWithinTheirImageBudget)
{
    struct Case {
        int w, h, budget;
    };
    for (const Case& c : {Case{640, 480, 17}, Case{2560, 1920, 4}, Case{1280, 960, 17}, Case{4096, 2048, 2},
                          Case{8192, 8192, 0}})
        EXPECT_EQ(pass_gen_budget(c.w, c.h), c.budget) << c.w << "x" << c.h;
    EXPECT_EQ((1u << 28) / (640u * 480u * 12u), 72u); // the uncapped count at 640 x 480
    EXPECT_EQ(pass_gen_reserve(0, 18, 1280, 960), 0);
    EXPECT_STREQ(g_glpass.diag.stage, "generation_slot_cap");
    EXPECT_EQ(pass_gen_reserve(0, 3, 4096, 2048), 0);
    ASSERT_EQ(pass_gen_reserve(0, 2, 4096, 2048), 1);
    uint64_t bytes = 0;
    EXPECT_EQ(gl_renderer_pass_image_textures(&bytes), 2);
    EXPECT_EQ(bytes, 2ull * 4096 * 2048 * 4);
    // a new size replaces the slot's textures
    ASSERT_EQ(pass_gen_reserve(0, 1, 64, 32), 1);
    EXPECT_EQ(gl_renderer_pass_image_textures(&bytes), 1);
    EXPECT_EQ(bytes, 64u * 32 * 4);
}

// Ends one pass of the open generation drawing a flat colour.
void pass_image(uint32_t stamp, uint32_t colour, int new_generation)
{
    ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, new_generation, 1, 0), 1) << g_glpass.diag.reason;
    feed({0xE3000000u, 0xE4000000u | 319u | 239u << 10, 0x02000000u | colour, xy(0, 0), xy(320, 240)});
    gl_renderer_pass_end(stamp, 1);
}

TEST_P(GlRenderPass, PassImagesKeepStampOrderAndPresentsPickTheirPair)
{
    blending_with_a_frame();
    pass_image(49152, 0x0000FF, 1);
    pass_image(16384, 0x00FF00, 0);
    pass_image(16384, 0xFF0000, 0);
    const PassGenState& g = g_glpgen;
    const PassGeneration& gen = g.gen[g.write];
    ASSERT_EQ(gen.count, 4u);
    const uint32_t order[4] = {0, 16384, 16384, 49152};
    for (int i = 0; i < 4; i++) EXPECT_EQ(gen.thresholds[i], order[i]);
    // equal stamps in arrival order: green before blue
    const int s = GetParam();
    EXPECT_EQ(texture_pixels(g.tex[g.write][1], 320 * s, 240 * s)[1], 0xF8);
    EXPECT_EQ(texture_pixels(g.tex[g.write][2], 320 * s, 240 * s)[2], 0xF8);
    EXPECT_EQ(texture_pixels(g.tex[g.write][3], 320 * s, 240 * s)[0], 0xF8);
    // a pass outside the generation's rectangle is refused
    EXPECT_EQ(gl_renderer_pass_begin(0, 0, 320, 256, 0, 1, 0), 0);
    EXPECT_STREQ(g_glpass.diag.reason, "generation_state");

    // shown from 1000 ticks over 1000
    pass_gen_choose_next(0, 0);
    ASSERT_EQ(g.promote, g.write);
    DumpFolder dir;
    ASSERT_EQ(gl_renderer_pass_dump_arm(dir.name.c_str(), 1), 1);
    pass_gen_promote(1000, 2000);
    for (const char* f : {"g000_00_a00000.png", "g000_01_a16384.png", "g000_02_a16384.png", "g000_03_a49152.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() / f)) << f;
    EXPECT_EQ(g.dump_left, 0);
    GlPassDiag d{};
    g_gli.hold = 0;
    EXPECT_EQ(pass_gen_present(1500), 1); // 0.5: a mix of the 0.25 and 0.75 images
    gl_renderer_pass_diag(&d);
    EXPECT_EQ(d.blends, 1u);
    EXPECT_EQ(pass_gen_present(1250), 1); // at a stamp: that image alone
    g_gli.hold = 1;
    EXPECT_EQ(pass_gen_present(1500), 1); // hold: the 0.25 image alone
    gl_renderer_pass_diag(&d);
    EXPECT_EQ(d.presents, 3u);
    EXPECT_EQ(d.blends, 1u);
    EXPECT_EQ(d.images, 4u);
    EXPECT_EQ(pass_gen_present(2100), 1);
    gl_renderer_pass_diag(&d);
    EXPECT_EQ(d.late, 1u);
    // past four spans the generation has expired
    EXPECT_EQ(pass_gen_present(6000), 0);
    gl_renderer_pass_diag(&d);
    EXPECT_EQ(d.expired, 1u);
    EXPECT_EQ(g.cur, -1);
}

TEST_P(GlRenderPass, AGenerationOfAnotherFlipIsNotPromoted)
{
    blending_with_a_frame();
    pass_image(32768, 0x0000FF, 1);
    const int slot = g_glpgen.write;
    pass_gen_choose_next(0, 0);
    pass_gen_promote(0, 1000);
    ASSERT_EQ(g_glpgen.cur, slot);
    pass_image(32768, 0x00FF00, 1);
    // the game flipped to the other buffer: nothing matches
    pass_gen_choose_next(0, 240);
    EXPECT_EQ(g_glpgen.promote, -1);
    EXPECT_EQ(g_glpgen.cur, -1);
    GlPassDiag d{};
    gl_renderer_pass_diag(&d);
    EXPECT_EQ(d.unmatched, 1u);
}

// The eyes of a pair drawn in two transactions, each a flat colour.
void stage_eye(int eye, uint32_t colour, int w, int h)
{
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, w, h, 0), 1) << g_glpass.diag.reason;
    feed({0xE3000000u, 0xE4000000u | 1023u | 511u << 10, 0x02000000u | colour, xy(0, 0), xy(w, h)});
    ASSERT_EQ(gl_renderer_stereo_end(eye, 1), 1);
}

TEST_P(GlRenderPass, StereoPairsPublishReadBackAndDump)
{
    gl_renderer_stereo_stage_reset();
    stage_eye(0, 0x0000FF, 32, 16);
    EXPECT_EQ(gl_renderer_stereo_publish(1, 2, nullptr), 0); // one eye only
    stage_eye(1, 0x00FF00, 32, 16);
    std::vector<uint8_t> px(32 * 32 * 4);
    ASSERT_EQ(gl_renderer_stereo_stage_readback_pair(32, 16, px.data()), 1);
    EXPECT_EQ(px[0], 0xF8);                       // left rows first: red
    EXPECT_EQ(px[(size_t)32 * 16 * 4 + 1], 0xF8); // then the right eye: green
    EXPECT_EQ(gl_renderer_stereo_stage_readback_pair(1025, 16, px.data()), 0);
    EXPECT_EQ(gl_renderer_stereo_stage_readback_pair(32, 0, px.data()), 0);

    DumpFolder dir;
    EXPECT_EQ(gl_renderer_stereo_dump_arm(dir.name.c_str(), 500), 100);
    const uint8_t pose[24] = {7};
    ASSERT_EQ(gl_renderer_stereo_publish(42, 9, pose), 1);
    GlStereoDiag d{};
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.sequence, 42u);
    EXPECT_EQ(d.valid, 1);
    EXPECT_EQ(d.w, 32 * GetParam());
    for (const char* f : {"p000042_left.png", "p000042_right.png", "p000042_sbs.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() / f)) << f;
    GlStereoCapture rec[2];
    ASSERT_EQ(gl_renderer_stereo_capture_records(rec, 2), 1);
    EXPECT_EQ(rec[0].sequence, 42u);
    EXPECT_EQ(rec[0].pose[0], 7);
    // the staging pair is now the old published one: publishing it again
    // without new eyes would show stale eyes, so the caller resets it
    gl_renderer_stereo_stage_reset();
    EXPECT_EQ(gl_renderer_stereo_publish(43, 9, pose), 0);
    // a pair of eyes of different sizes never publishes
    stage_eye(0, 0x0000FF, 32, 16);
    stage_eye(1, 0x0000FF, 16, 16);
    EXPECT_EQ(gl_renderer_stereo_publish(43, 9, pose), 0);
    // the dump of an existing file is refused, and a second pair's files
    // are new ones
    stage_eye(1, 0x0000FF, 32, 16);
    testing::internal::CaptureStderr();
    ASSERT_EQ(gl_renderer_stereo_publish(42, 10, pose), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("already exists"), std::string::npos);

    EXPECT_EQ(gl_renderer_stereo_set_presentation(2), 0);
    EXPECT_EQ(gl_renderer_stereo_set_presentation(1), 1);
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.mode, 1);
}

TEST(GlDumps, NamesOutsideTheirFolderAreRefused)
{
    struct Case {
        const char* name;
        int ok;
    };
    const Case cases[] = {{"shots", 1},    {"a.b", 1},   {"", 0},          {"..", 0}, {"a..b", 0},
                          {"/tmp/x", 0},   {"a/b", 0},   {"a\\b", 0},     {"c:", 0}, {nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(gl_dump_name_ok(c.name), c.ok) << (c.name ? c.name : "null");
    EXPECT_EQ(gl_dump_name_ok(std::string(400, 'a').c_str()), 0);
    EXPECT_EQ(gl_dump_name_ok(std::string(399, 'a').c_str()), 1);
    EXPECT_EQ(gl_renderer_pass_dump_arm("../up", 3), 0);
    EXPECT_EQ(g_glpgen.dump_left, 0);
    EXPECT_EQ(gl_renderer_stereo_dump_arm("/abs", 3), 0);
    EXPECT_EQ(gl_renderer_pass_dump_arm("ok", 3), 1);
    EXPECT_EQ(gl_renderer_pass_dump_arm("ok", 0), 0);
}

TEST(GlStereoEye, TheSizeCheckStopsAt256MiB)
{
    EXPECT_EQ(gl_stereo_eye_fits(4096, 4096), 1);
    EXPECT_EQ(gl_stereo_eye_fits(4097, 4096), 0);
    EXPECT_EQ(gl_stereo_eye_fits(0, 4096), 0);
}

TEST_P(GlRenderPass, TheVrCallsAreRefusedDuringATransaction)
{
    // no VR runtime: enabling fails, disabling succeeds
    EXPECT_EQ(psx_mod_openxr_enable(1), 0);
    EXPECT_EQ(psx_mod_openxr_enable(0), 1);
    EXPECT_EQ(psx_mod_openxr_native_surface(1.0, 1.0, 100), 0);
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 64, 64, 0), 1);
    EXPECT_EQ(psx_mod_openxr_enable(0), 0);
    PsxOpenXrHands hands{};
    hands.size = 240;
    EXPECT_EQ(psx_mod_openxr_hands(&hands), 1); // always forwarded
    PsxOpenXrInput input{};
    input.size = 96;
    EXPECT_EQ(psx_mod_openxr_input(&input), 0);
    gl_renderer_stereo_end(0, 0);
    EXPECT_EQ(psx_mod_openxr_input(&input), 1);
}

// Rows 0..h of a wide target over its whole width.
std::vector<uint8_t> wide_rows(int key, int h)
{
    const GlWideSlot* ws = gl_pass_wide_slot(key);
    EXPECT_NE(ws, nullptr);
    if (!ws) return {};
    const int a = ws->as;
    std::vector<uint8_t> px((size_t)g_glw.w * a * h * a * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, ws->fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, g_glw.w * a, h * a, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

TEST_P(GlRenderPass, APassOnAWideTargetRestoresItsRowsAndCapturesTheWholeWidth)
{
    constexpr int kCanvas = 427, kMargin = 53;
    gl_renderer_set_interpolation(1, 120, 120, 60, 2);
    gl_renderer_set_interpolation_source(1);
    feed(demo_setup());
    gr_wide_configure(kCanvas, kMargin);
    gr_wide_set_target(0);
    feed(demo_frame(0));
    ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
    ASSERT_EQ(g_gli.valid, 1);
    ASSERT_EQ(g_gli.source_path, 1);
    gr_vram_transfer_out(0, 0, 1, 1, std::vector<uint16_t>(1).data());
    const Copies before = copies();
    const std::vector<uint8_t> wide_before = wide_rows(0, 240);

    const VUDIvoRenderPassFrame frame = {20, 1, 0, 0, 0, 320, 240};
    ASSERT_EQ(psx_mod_render_pass_frame(&cpu, &frame, draw_demo, nullptr), 1u) << render_pass_last_attempt()->reason;
    GlPassBeginDiag d{};
    gl_renderer_pass_begin_diag(&d);
    EXPECT_EQ(d.wide, 1);
    EXPECT_EQ(gl_renderer_pass_leaks(), 0u);
    EXPECT_EQ(gl_renderer_pass_verify_vram(), 1);
    EXPECT_TRUE(copies() == before);
    EXPECT_EQ(wide_rows(0, 240), wide_before) << "the wide target's rows came back";

    // the pass image is the wide target's picture over its whole width:
    // the same as the target after the demo's next frame outside a pass
    const int s = GetParam();
    const PassGenState& g = g_glpgen;
    ASSERT_EQ(g.gen[g.write].count, 2u);
    EXPECT_EQ(g.gen[g.write].wide, 1);
    EXPECT_EQ(g.gen[g.write].cap_w, kCanvas * s);
    const std::vector<uint8_t> image = texture_pixels(g.tex[g.write][1], kCanvas * s, 240 * s);
    feed(demo_frame(34));
    gr_vram_transfer_out(0, 0, 1, 1, std::vector<uint16_t>(1).data());
    ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1); // brings the centre up to date
    EXPECT_EQ(image, wide_rows(0, 240));

    // a second pass reuses the backup, the wide rows with it
    const uint64_t reused = gl_renderer_pass_backups_reused();
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 320, 240, 1), 0); // eyes need the plain surface
    ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 1, 1, 0), 1) << g_glpass.diag.reason;
    gl_renderer_pass_end(0, 0);
    ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 0, 1, 1), 1) << g_glpass.diag.reason;
    gl_renderer_pass_end(0, 0);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), reused + 1);
    gr_wide_configure(0, 0);
}

// A published pair of two flat eyes, fresh now.
void publish_pair(int w, int h)
{
    gl_renderer_stereo_stage_reset();
    stage_eye(0, 0x0000FF, w, h);
    stage_eye(1, 0x00FF00, w, h);
    ASSERT_EQ(gl_renderer_stereo_publish(7, psx_cycle_count, nullptr), 1);
}

// The held copy of the window (rows bottom first) at (x, y) from the top.
std::vector<uint8_t> window_pixel(int x, int y)
{
    int ww = 0, wh = 0;
    psx_sdl_get_window_size_in_pixels(g_window, &ww, &wh);
    std::vector<uint8_t> px(4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glp.hold_fbo);
    gl.ReadPixels(x, wh - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

TEST_P(GlRenderPass, TheVramPresentShowsAFreshPublishedPairSideBySide)
{
    feed(demo_setup());
    publish_pair(320, 240);
    GlStereoDiag d{};
    // presentation off: the normal picture
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.presents, 0u);
    ASSERT_EQ(gl_renderer_stereo_set_presentation(1), 1);
    // another rectangle than the pair's: the normal picture
    gl_renderer_present_vram(0, 0, 256, 240, 0, 0);
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.presents, 0u);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.presents, 1u);
    EXPECT_EQ(g_glp.track.last_path, 5);
    EXPECT_EQ(g_glp.ring[(g_glp.seq - 1) % kGlPresentLog].kind, 5);
    // 320 x 240 window, 8:3 picture: left half red, right half green
    EXPECT_EQ(window_pixel(80, 120), (std::vector<uint8_t>{0xF8, 0, 0, 0xFF}));
    EXPECT_EQ(window_pixel(240, 120), (std::vector<uint8_t>{0, 0xF8, 0, 0xFF}));
    EXPECT_EQ(window_pixel(160, 10), (std::vector<uint8_t>{0, 0, 0, 0xFF})); // the bar above
    // a stale pair (older than 24 VBlanks) is not shown
    psx_cycle_count += 25ull * g_psx_vblank_cycles;
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.presents, 1u);
    // an invalidated presentation drops the pair
    psx_cycle_count -= 25ull * g_psx_vblank_cycles;
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.valid, 0);
    EXPECT_EQ(d.presents, 1u);
}

TEST_P(GlRenderPass, AnEyeCopiedForTheVrRuntimeIsTurnedTheSameWayByBothPaths)
{
    // an eye whose top rows are red and bottom rows blue
    gl_renderer_stereo_stage_reset();
    for (int e = 0; e < 2; e++) {
        ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 16, 16, 0), 1);
        feed({0xE3000000u, 0xE4000000u | 1023u | 511u << 10, 0x020000FFu, xy(0, 0), xy(16, 8), 0x02FF0000u,
              xy(0, 8), xy(16, 8)});
        ASSERT_EQ(gl_renderer_stereo_end(e, 1), 1);
    }
    ASSERT_EQ(gl_renderer_stereo_publish(1, psx_cycle_count, nullptr), 1);
    unsigned target[2] = {};
    gl.GenTextures(2, target);
    for (unsigned t : target) {
        gl.BindTexture(GL_TEXTURE_2D, t);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    gl.BindTexture(GL_TEXTURE_2D, 0);
    // an sRGB chain at gamma 1: a blit; any other chain: the colour draw
    EXPECT_EQ(gl_xr_copy_eye_into(0, target[0], 16, 16, 0x8C43, 1.0f), 1);
    EXPECT_EQ(gl_xr_copy_eye_into(0, target[1], 16, 16, 0x8058, 1.0f), 1);
    // GL row 0 of the runtime's image is the eye's bottom: blue (the draw
    // decodes sRGB, so only the hue is compared)
    for (unsigned t : target) {
        const std::vector<uint8_t> px = texture_pixels(t, 16, 16);
        const uint8_t* bottom = px.data();
        const uint8_t* top = px.data() + (size_t)15 * 16 * 4;
        EXPECT_TRUE(bottom[0] == 0 && bottom[2] > 0xC0) << int(bottom[0]) << "," << int(bottom[2]);
        EXPECT_TRUE(top[0] > 0xC0 && top[2] == 0) << int(top[0]) << "," << int(top[2]);
    }
    EXPECT_EQ(gl_xr_copy_eye_into(2, target[0], 16, 16, 0x8C43, 1.0f), 0);
    EXPECT_EQ(gl.GetError(), (GLenum)GL_NO_ERROR);
    gl.DeleteTextures(2, target);
}

TEST(GlXrSurface, ASurfaceInFrontIsCentredAndOneBehindIsNotDrawn)
{
    const float q = 0.70710678f;
    GlXrEye eye{{0, 0, 0}, {0, 0, 0, 1}, {-q, q, q, -q}};
    eye.fov[0] = -0.7853982f, eye.fov[1] = 0.7853982f, eye.fov[2] = 0.7853982f, eye.fov[3] = -0.7853982f;
    PsxOpenXrEyeSurface s{};
    s.size = 64;
    s.width = s.height = 4;
    s.orientation[3] = 1;
    s.scale[0] = s.scale[1] = 0.5f;
    const float mid[3] = {0, 0, 0};
    float v[6][6];
    struct Case {
        float z;
        uint32_t flag;
        int drawn;
    };
    for (const Case& c : {Case{-1.0f, 0, 1}, Case{-1.0f, 1, 1}, Case{1.0f, 0, 0}, Case{-0.01f, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " flag " << c.flag);
        s.position[2] = c.z;
        s.flag = c.flag;
        ASSERT_EQ(gl_xr_surface_vertices(s, eye, mid, v), c.drawn);
        if (!c.drawn) continue;
        // 90 degrees each way: a 0.5 m quad 1 m away spans a quarter of
        // the view on each side of the centre
        float cx = 0, cy = 0;
        for (int i = 0; i < 6; i++) {
            EXPECT_FLOAT_EQ(v[i][3], 1.0f);
            cx += v[i][0] / v[i][3] / 6;
            cy += v[i][1] / v[i][3] / 6;
            EXPECT_NEAR(fabsf(v[i][0] / v[i][3]), 0.25f, 1e-5f);
        }
        EXPECT_NEAR(v[0][0], -0.25f, 1e-5f); // corner (0, 0) at the left
        EXPECT_NEAR(cx * 6, 0.0f, 1e-5f);
        EXPECT_NEAR(cy * 6, 0.0f, 1e-5f);
    }
    // a turned surface on the viewer, or a field of view not open
    s.position[2] = 0.01f;
    s.flag = 1;
    EXPECT_EQ(gl_xr_surface_vertices(s, eye, mid, v), 0);
    s.position[2] = -1;
    eye.fov[1] = eye.fov[0];
    EXPECT_EQ(gl_xr_surface_vertices(s, eye, mid, v), 0);
}

TEST_P(GlRenderPass, APassShowsThePartOfItsRectangleTheLastPresentShowed)
{
    const int s = GetParam();
    blending_with_a_frame(); // (0, 0, 320, 240) at the display origin
    // a rectangle with room below the picture: the images are the picture's
    ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 256, 1, 1, 0), 1) << g_glpass.diag.reason;
    GlPassBeginDiag d{};
    gl_renderer_pass_begin_diag(&d);
    EXPECT_EQ(d.capture_w, 320 * s);
    EXPECT_EQ(d.capture_h, 240 * s);
    gl_renderer_pass_end(0, 0);
    // one the picture does not fit in
    EXPECT_EQ(gl_renderer_pass_begin(0, 0, 160, 240, 1, 1, 0), 0);
    EXPECT_STREQ(g_glpass.diag.reason, "present_crop");
    // a picture shown from 16 lines below the display origin: the images
    // show those lines of the rectangle
    gl_renderer_present_vram(0, 16, 320, 224, 0, 0);
    ASSERT_EQ(gl_renderer_pass_begin(0, 0, 320, 240, 1, 1, 0), 1) << g_glpass.diag.reason;
    const PassGeneration& g = g_glpgen.gen[g_glpgen.write];
    EXPECT_EQ(g.crop[1], 16);
    EXPECT_EQ(g.crop[3], 224);
    EXPECT_EQ(g.cap_h, 224 * s);
    gl_renderer_pass_end(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Scale, GlRenderPass, ::testing::Values(1, 2));

} // namespace
