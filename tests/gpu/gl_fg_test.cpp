// Frame generation on the OpenGL renderer, driven the way the render
// thread drives it: records handed to the executor one by one (draws,
// sources, presents), an injected clock, frames-ahead and back-pressure
// count, and the tick called at chosen times. The pictures are read back
// from the real and the generation surfaces. Runs under a real X server
// with Mesa.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "devices/gte/gte_precision.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_fg.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_post.h"
#include "gpu/gl_present.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gl_fg_records.h"
#include "support/gl_window.h"
#include "support/switches.h"

namespace {

PsxSdlWindow* g_window;

uint64_t s_now;
int s_ahead;
uint64_t s_bp;
uint64_t now_ns() { return s_now; }
int ahead() { return s_ahead; }
uint64_t bp() { return s_bp; }

constexpr uint64_t kMs = 1000000;
using namespace fgrec;

double json_num(const std::string& j, const char* name)
{
    const std::string key = std::string("\"") + name + "\":";
    const size_t at = j.find(key);
    if (at == std::string::npos) return NAN;
    return strtod(j.c_str() + at + key.size(), nullptr);
}
std::string json_text(const std::string& j, const char* name)
{
    const std::string key = std::string("\"") + name + "\":\"";
    const size_t at = j.find(key);
    if (at == std::string::npos) return "?";
    const size_t end = j.find('"', at + key.size());
    return j.substr(at + key.size(), end - at - key.size());
}
std::string json()
{
    char buf[4096];
    gl_renderer_frame_gen_json(buf, sizeof buf);
    return buf;
}

// RGBA pixels of a VRAM rectangle of a surface at scale S, rows by VRAM y.
std::vector<uint32_t> read_surface(unsigned fbo, int S, int x, int y, int w, int h)
{
    std::vector<uint32_t> px((size_t)w * h * S * S);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(x * S, y * S, w * S, h * S, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

// Stencil bytes of the 320 x 240 rectangle at row top of a surface at 1x.
std::vector<uint8_t> read_stencil(unsigned fbo, int top)
{
    std::vector<uint8_t> st((size_t)320 * 240);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, top, 320, 240, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, st.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return st;
}

class GlFrameGen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_window) g_window = psxtest::open_gl_window("gl frame generation", 320, 240);
        ASSERT_NE(g_window, nullptr) << psx_sdl_get_error();
        GL_BACKEND.set_scale(1);
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        s_now = 1000 * kMs, s_ahead = 0, s_bp = 0;
        gl_fg_set_env(now_ns, ahead, bp);
        gl_renderer_frame_gen_configure(60.0, 30.0);
    }
    void TearDown() override
    {
        gl_renderer_set_frame_generation(0);
        gl_fg_set_env(nullptr, nullptr, nullptr);
        psxtest::set_switch("PSX_FRAME_GEN_FORCE", nullptr);
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    // four real frames of the plane, presented once each; the camera moves
    // 20 units left per frame (the plane 6.4 px right); the in-between frame
    // of the last interval is drawn at once at t = 0.5
    void four_scene_frames(bool projected = false)
    {
        for (int f = 0; f < 4; f++) {
            scene_frame((f & 1) * 240, -20.0f * f, true, projected);
            present(0, (f & 1) * 240, 320, 240);
            if (f < 3) {
                s_now += 33 * kMs;
                fg_tick(nullptr, s_now);
            }
        }
    }
    // the same four frames on a 426-pixel native-wide canvas with a
    // 53-pixel margin, the plane starting at x0; gives "generated" as it
    // was before the last present
    double four_wide_frames(float x0)
    {
        exec(RK_WIDE_CONFIGURE, {426, 53});
        double gen = 0;
        for (int f = 0; f < 4; f++) {
            const int top = (f & 1) * 240;
            area(0, top, 319, top + 239);
            exec(RK_WIDE_TARGET, {0});
            exec(RK_WIDE_CLEAR, {0, (uint32_t)top, 240, 0});
            scene_frame(top, -20.0f * f, true, false, x0);
            gen = json_num(json(), "generated");
            present_wide(0, top, 240);
            if (f < 3) {
                s_now += 33 * kMs;
                fg_tick(nullptr, s_now);
            }
        }
        return gen;
    }
    // the reprojection method, forced, at 20 Hz on a 60 Hz display: frames
    // -1 to 2 (two planned presents keep both pictures), then frame 3 (odd,
    // the newer one) drawn, whose present starts the in-between frames at
    // t 1/3 and 2/3; gives frame 3's buffer
    int reprojected_run(void (*draw)(int top, int f))
    {
        psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
        gl_renderer_set_frame_generation_method(1);
        gl_renderer_set_frame_generation(1);
        projected_texels();
        gl_renderer_frame_gen_configure(60.0, 60.0);
        frame_ = -1;
        run(4, 3, draw);
        const int top = (frame_ & 1) * 240;
        draw(top, frame_);
        return top;
    }
    static unsigned wide_fbo_at(int base)
    {
        for (const GlWideSlot& w : g_glw.slot)
            if (w.fbo && w.base == base) return w.fbo;
        return 0;
    }
    // the frame loop at 60 Hz: the game draws a new frame into the other
    // buffer every flip_every VBlanks, every VBlank presents and ticks
    int frame_ = 0;
    void run(int frames, int flip_every, void (*draw)(int top, int f))
    {
        for (int f = 0; f < frames; f++, frame_++) {
            const int top = (frame_ & 1) * 240;
            draw(top, frame_);
            for (int v = 0; v < flip_every; v++) {
                present(0, top, 320, 240);
                fg_tick(nullptr, s_now);
                s_now += 16666667;
            }
        }
    }
};

TEST_F(GlFrameGen, ForcedThirtyHertzAtSixtyMakesOneFramePerRealFrame)
{
    psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
    gl_renderer_frame_gen_configure(60.0, 60.0);
    gl_renderer_set_frame_generation(1);
    auto flat = [](int top, int) { flat_frame(top); };
    run(4, 2, flat);
    const std::string a = json();
    run(10, 2, flat);
    const std::string b = json();
    EXPECT_EQ(json_num(b, "forced"), 1);
    EXPECT_EQ(json_num(b, "generated") - json_num(a, "generated"), 10) << b;
    EXPECT_EQ(json_num(b, "real") - json_num(a, "real"), 10) << b;
    EXPECT_EQ(json_num(b, "dups") - json_num(a, "dups"), 10) << b;
    EXPECT_EQ(json_num(b, "flip_vblanks"), 2);
    EXPECT_EQ(json_num(b, "last_n"), 1);
    EXPECT_EQ(json_num(b, "slots"), 2);
    uint64_t gen = 0, real = 0;
    gl_renderer_frame_gen_counts(&gen, &real);
    EXPECT_EQ((double)gen, json_num(b, "generated"));
    EXPECT_EQ((double)real, json_num(b, "real"));
    // the GPU times are read at the presents after their frames; the
    // injected clock stands still in each tick, so the cost is the GPU's
    uint64_t measured = 0, cost = 0;
    gl_renderer_frame_gen_costs(nullptr, &measured, &cost);
    EXPECT_LE(measured, gen);
    EXPECT_GE(measured + kFgQueries, gen);
    EXPECT_GT(cost, 0u);
    EXPECT_GT(json_num(b, "gen_gpu_ms"), 0) << b;
}

TEST_F(GlFrameGen, GeneratedFramesRunThePostEffectsWithoutAntiAliasing)
{
    psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
    gl_renderer_frame_gen_configure(60.0, 60.0);
    gl_renderer_set_frame_generation(1);
    gl_renderer_set_bloom(1.0f);
    gl_renderer_set_post_aa(1);
    auto flat = [](int top, int) { flat_frame(top); };
    run(4, 2, flat);
    const std::string a = json();
    const uint64_t bloom = g_glpost.bloom_passes, paa = g_glpost.paa_passes;
    run(6, 2, flat);
    const std::string b = json();
    gl_renderer_set_bloom(0.0f);
    gl_renderer_set_post_aa(0);
    const double gen = json_num(b, "generated") - json_num(a, "generated");
    const double flips = json_num(b, "flips") - json_num(a, "flips");
    ASSERT_EQ(gen, 6) << b;
    EXPECT_EQ((double)(g_glpost.bloom_passes - bloom), gen + flips);
    EXPECT_EQ((double)(g_glpost.paa_passes - paa), flips);
}

TEST_F(GlFrameGen, ARealFrameArrivingEarlyEndsTheSequence)
{
    // 20 Hz at 60 Hz, planned on its own (not forced): the fit must hold
    gl_renderer_frame_gen_configure(60.0, 60.0);
    gl_renderer_set_frame_generation(1);
    auto scene = [](int top, int f) { scene_frame(top, -10.0f * f); };
    run(6, 3, scene);
    const std::string a = json();
    ASSERT_EQ(json_num(a, "verdict_ok"), 1) << a;
    ASSERT_GE(json_num(a, "last_n"), 1) << a;
    ASSERT_GT(json_num(a, "generated"), 0) << a;
    // the next real frame is already queued when the first tick runs
    scene_frame((frame_ & 1) * 240, -10.0f * frame_);
    s_ahead = 1;
    present(0, (frame_ & 1) * 240, 320, 240);
    const std::string b = json();
    EXPECT_EQ(json_num(b, "end_ahead") - json_num(a, "end_ahead"), 1) << b;
    EXPECT_EQ(json_num(b, "flushed") - json_num(a, "flushed"), 1) << b;
    EXPECT_EQ(json_num(b, "generated"), json_num(a, "generated"));
    // the held real picture was shown at once
    EXPECT_EQ(json_num(b, "real") - json_num(a, "real"), 1);
    EXPECT_EQ(g_fg.pending, 0);
}

TEST_F(GlFrameGen, ADisplaySizeChangePlansNothingAndSaysWhy)
{
    psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
    gl_renderer_set_frame_generation(1);
    run(4, 1, [](int top, int) { flat_frame(top); });
    const double gen = json_num(json(), "generated");
    ASSERT_GT(gen, 0);
    flat_frame(0, 512);
    present(0, 0, 512, 240);
    const std::string j = json();
    EXPECT_EQ(json_text(j, "noplan_why"), "display size changed 320x240@0,240 -> 512x240@0,0");
    EXPECT_EQ(json_num(j, "generated"), gen);
    EXPECT_EQ(json_num(j, "last_n"), 0);
}

// The plane drawn as flat triangles and as projected ones (their sub-pixel
// screen points moved at their own depth).
TEST_F(GlFrameGen, TheCameraMovesTheSceneWhileTheHudStays)
{
    for (const bool projected : {false, true}) {
        SCOPED_TRACE(projected ? "projected" : "flat");
        // each case from a fresh renderer and schedule
        if (projected) {
            TearDown();
            SetUp();
        }
        psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
        projected_texels();
        gl_renderer_set_frame_generation(1);
        const uint32_t src = g_fg.src_triangles;
        four_scene_frames(projected);
        // frame 3 (buffer 240) is the newer real frame, the in-between one
        // was drawn at once at t = 0.5 over a copy of it
        const std::string j = json();
        ASSERT_EQ(json_num(j, "verdict_ok"), 1) << j;
        EXPECT_EQ(g_fg.src_triangles - src, 4u * 72u);
        const std::vector<uint32_t> real = read_surface(g_glr.hr_fbo, 1, 0, 240, 320, 240);
        const std::vector<uint32_t> gen = read_surface(g_fg.hr_fbo, 1, 0, 240, 320, 240);
        auto at = [](const std::vector<uint32_t>& v, int x, int y) { return v[(size_t)y * 320 + x] & 0xFFFFFF; };
        // the plane spans x 102.4..256 now and 96..249.6 one frame before:
        // in between it starts at 99.2, drawn over a copy of the real picture
        const uint32_t green = at(real, 160, 120), black = at(real, 300, 120);
        ASSERT_NE(green, black);
        for (int x : {100, 101}) {
            EXPECT_EQ(at(real, x, 120), black) << x;
            EXPECT_EQ(at(gen, x, 120), green) << x;
        }
        EXPECT_EQ(at(gen, 98, 120), black);
        EXPECT_EQ(at(gen, 170, 120), green);
        // the HUD is where it was
        for (int y = 0; y < 50; y++)
            for (int x = 0; x < 320; x++) ASSERT_EQ(at(gen, x, y), at(real, x, y)) << x << "," << y;
    }
}

// A native-wide canvas of 426 (53 each side): the plane reaches into the
// left strip, and the in-between canvas has it moved there as well.
TEST_F(GlFrameGen, TheWideCanvasMovesTheSceneInItsSideStrips)
{
    psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
    gl_renderer_set_frame_generation(1);
    const double gen = four_wide_frames(-640.0f);
    const std::string j = json();
    ASSERT_EQ(json_num(j, "verdict_ok"), 1) << j;
    ASSERT_EQ(json_num(j, "generated"), gen + 1) << j;
    const unsigned real_fbo = wide_fbo_at(0);
    ASSERT_NE(real_fbo, 0u);
    const std::vector<uint32_t> real = read_surface(real_fbo, 1, 0, 240, 426, 240);
    const std::vector<uint32_t> gen_px = read_surface(g_fg.w_fbo, 1, 0, 240, 426, 240);
    auto at = [](const std::vector<uint32_t>& v, int x, int y) { return v[(size_t)y * 426 + x] & 0xFFFFFF; };
    // the plane starts at x -26 now and at -28.8 in between: canvas 27 and
    // 24.2
    const uint32_t black = at(real, 10, 120), green = at(real, 30, 120);
    ASSERT_NE(green, black);
    for (int x : {25, 26}) {
        EXPECT_EQ(at(real, x, 120), black) << x;
        EXPECT_EQ(at(gen_px, x, 120), green) << x;
    }
    EXPECT_EQ(at(gen_px, 23, 120), black);
    // in the centre: the border of its columns 4 and 5 (x 102.4 now, 99.2
    // in between)
    const uint32_t yellow = at(real, 53 + 110, 120);
    ASSERT_NE(yellow, green);
    EXPECT_EQ(at(real, 53 + 100, 120), green);
    EXPECT_EQ(at(gen_px, 53 + 100, 120), yellow);
    // the HUD stays
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 426; x++) ASSERT_EQ(at(gen_px, x, y), at(real, x, y)) << x << "," << y;
}

// The reprojection method on the native-wide canvas: the whole canvas is
// kept and warped, with the 4:3 picture 53 pixels in; geometry drawn only
// in a side strip moves with the scene.
TEST_F(GlFrameGen, ReprojectionWarpsTheWideCanvasWithItsSideStrips)
{
    psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
    gl_renderer_set_frame_generation_method(1);
    gl_renderer_set_frame_generation(1);
    four_wide_frames(-800.0f);
    const std::string j = json();
    ASSERT_EQ(json_num(j, "verdict_ok"), 1) << j;
    EXPECT_EQ(json_num(j, "reprojected"), 1) << j;
    EXPECT_EQ(json_num(j, "reproject_fallback"), 0) << j;
    const unsigned real_fbo = wide_fbo_at(0);
    ASSERT_NE(real_fbo, 0u);
    const std::vector<uint32_t> real = read_surface(real_fbo, 1, 0, 240, 426, 240);
    const std::vector<uint32_t> gen = read_surface(g_fg.w_fbo, 1, 0, 240, 426, 240);
    auto at = [](const std::vector<uint32_t>& v, int x, int y) { return v[(size_t)y * 426 + x] & 0xFFFFFF; };
    // the plane's column k starts at canvas -23.8 + 25.6 k now, 3.2 further
    // left in between: in the strip the border of columns 1 and 2 (27.4,
    // 24.2; column 1 lies wholly in the strip), in the centre that of
    // columns 4 and 5 (104.2, 101)
    for (const int edge : {27, 104}) {
        const uint32_t left = at(real, edge - 10, 120), right = at(real, edge + 10, 120);
        ASSERT_NE(left, right) << edge;
        for (int x : {edge - 2, edge - 1}) {
            EXPECT_EQ(at(real, x, 120), left) << x;
            EXPECT_EQ(at(gen, x, 120), right) << x;
        }
        EXPECT_EQ(at(gen, edge - 4, 120), left) << edge;
    }
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 426; x++) ASSERT_EQ(at(gen, x, y), at(real, x, y)) << x << "," << y;
}

TEST_F(GlFrameGen, TheReplayLeavesOutALeadingFillAndRedrawsTheRest)
{
    psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
    gl_renderer_set_frame_generation(1);
    // each frame: the clear, two triangles, then a small upload that the
    // replay never runs (a fill replayed first would wipe it)
    auto frame = [](int top, int) {
        flat_frame(top);
        std::vector<uint32_t> w = {20, (uint32_t)top + 180, 8, 8};
        for (int i = 0; i < 32; i++) w.push_back(0x7FFF7FFFu);
        exec(RK_UPLOAD, w);
    };
    run(4, 1, frame);
    ASSERT_GT(json_num(json(), "generated"), 0);
    // no sources: the fit is refused, the forced frame is drawn at the
    // captured positions and equals the real one
    const std::vector<uint32_t> real = read_surface(g_glr.hr_fbo, 1, 0, 240, 320, 240);
    const std::vector<uint32_t> gen = read_surface(g_fg.hr_fbo, 1, 0, 240, 320, 240);
    EXPECT_NE(real[(size_t)(180 + 4) * 320 + 24] & 0xFFFFFF, 0u);
    int diff = 0;
    for (size_t i = 0; i < real.size(); i++) diff += (real[i] & 0xFFFFFF) != (gen[i] & 0xFFFFFF);
    EXPECT_EQ(diff, 0);
}

TEST_F(GlFrameGen, TheBreakerBacksOffByMethod)
{
    struct Case {
        int method;
        double backoff;
    };
    for (const Case c : {Case{1, 0.10}, Case{0, 0.50}, Case{1, 0.10}}) {
        gl_renderer_set_frame_generation_method(c.method);
        gl_renderer_set_frame_generation(1);
        s_now += 20000 * kMs;
        fg_trip("queue backed up");
        EXPECT_NEAR(json_num(json(), "breaker_s"), c.backoff, 1e-9) << c.method;
    }
    const uint32_t bp = g_fg.trip_bp;
    fg_trip("guest late");
    EXPECT_EQ(g_fg.trip_late, 1u);
    EXPECT_EQ(g_fg.trip_bp, bp);
}

TEST_F(GlFrameGen, ForceHoldsAndTheMethodSwitch)
{
    struct Force {
        const char* text;
        int forced;
    };
    for (const Force f : {Force{"1", 1}, Force{"10", 1}, Force{"0", 0}, Force{"", 0}, Force{nullptr, 0}}) {
        psxtest::set_switch("PSX_FRAME_GEN_FORCE", f.text);
        gl_renderer_set_frame_generation(1);
        EXPECT_EQ(json_num(json(), "forced"), f.forced) << (f.text ? f.text : "unset");
    }
    // a later, shorter hold keeps the end of the first
    EXPECT_EQ(gl_renderer_frame_gen_hold(0, 0.3), 1);
    EXPECT_EQ(gl_renderer_frame_gen_hold(0, 0.1), 1);
    std::string j = json();
    EXPECT_NEAR(json_num(j, "held_s"), 0.30, 1e-9);
    // reprojection ignores "over budget" and shortens a step-down hold
    gl_renderer_set_frame_generation_method(1);
    s_now += 1000 * kMs;
    gl_renderer_frame_gen_hold(1, 0.5);
    EXPECT_EQ(json_num(json(), "held_s"), 0);
    gl_renderer_frame_gen_hold(0, 0.5);
    EXPECT_NEAR(json_num(json(), "held_s"), 0.05, 1e-9);
    // the same method again restarts nothing
    flat_frame(0);
    const uint32_t n = g_fg.l[g_fg.cur].ncmd;
    ASSERT_GT(n, 0u);
    gl_renderer_set_frame_generation_method(1);
    EXPECT_EQ(g_fg.l[g_fg.cur].ncmd, n);
    gl_renderer_set_frame_generation_method(0);
    EXPECT_EQ(g_fg.l[g_fg.cur].ncmd, 0u);
    gl_renderer_set_frame_generation(0);
    EXPECT_EQ(gl_renderer_frame_gen_hold(0, 0.5), 0);
}

TEST_F(GlFrameGen, ListsRotateIntoTheFreeOneAndCutAnIntervalShort)
{
    gl_renderer_set_frame_generation(1);
    GlFg& g = g_fg;
    g.buf[0] = FgRect{0, 0, 320, 240};
    g.nbuf = 1;
    struct Case {
        int newer, older, next;
    };
    for (const Case c : {Case{1, 0, 2}, Case{0, 2, 1}, Case{2, 3, 0}}) {
        g.cur_buf = 0;
        g.cur = c.newer;
        g.newer = c.older;
        fg_rotate();
        EXPECT_EQ(g.newer, c.newer);
        EXPECT_EQ(g.older, c.older);
        EXPECT_EQ(g.cur, c.next);
    }
    // an interval on lists 2 and 3 while 0 and 1 are the newest: none is
    // free, the interval ends and its held real picture is shown
    g.capture_real = 1;
    ASSERT_EQ(fg_capture_window(), 1);
    g.capture_real = 0;
    g.pending = 1, g.n = 2, g.k = 1, g.pa = 2, g.pb = 3;
    g.cur = 1, g.newer = 0;
    const uint64_t flushed = g.flushed, real = g.real_presents.load();
    fg_rotate();
    EXPECT_EQ(g.cur, 2);
    EXPECT_EQ(g.pending, 0);
    EXPECT_EQ(g.flushed, flushed + 1);
    EXPECT_EQ(g.real_presents.load(), real + 1);
    EXPECT_EQ(g.real_kept, 0);
}

TEST_F(GlFrameGen, OnlyTrianglesOverTheDisplayAreRecordedRelativeToIt)
{
    gl_renderer_set_frame_generation(1);
    GlFg& g = g_fg;
    g.buf[0] = FgRect{100, 0, 320, 240};
    g.nbuf = 1;
    const int x[3] = {10, 60, 30}, y[3] = {10, 10, 50};
    // wholly left of the display, then crossing its left edge
    area(0, 0, 99, 239);
    tri(x, y, kGreen);
    area(90, 0, 419, 239);
    tri(x, y, kGreen);
    g.cur_buf = 0;
    const int cur = g.cur;
    fg_rotate();
    const FgList& L = g.l[cur];
    ASSERT_EQ(L.prims.length, 1u);
    const FgPrim& p = L.prims.prims[0];
    EXPECT_EQ(p.area[0], -10.0f);
    EXPECT_EQ(p.area[2], 319.0f);
    EXPECT_EQ(p.sx[0], -90.0f);
    EXPECT_EQ(L.cmd_prim[3], 0);
    EXPECT_EQ(L.cmd_prim[1], -1);
    EXPECT_EQ(L.dx, 100);
}

// A frame into the buffer at top through GP0: the clear, a plane of
// triangles with their 3D sources (the camera moving with f) and a
// textured sprite from the uploaded page.
void gp0_frame(int top, int f)
{
    auto xy = [](int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); };
    const uint32_t env[] = {0xE100010Au, 0xE3000000u | (uint32_t)top << 10,
                            0xE4000000u | 319u | (uint32_t)(top + 239) << 10, 0xE5000000u | (uint32_t)top << 11,
                            0x02102030u, xy(0, top), xy(320, 240)};
    for (uint32_t v : env) gpu_write_gp0(v);
    constexpr int kN = 6;
    float P[kN * kN][3], sx[kN * kN], sy[kN * kN];
    for (int j = 0; j < kN; j++)
        for (int i = 0; i < kN; i++) {
            float* q = P[j * kN + i];
            q[0] = -200.0f + 80.0f * i + 12.0f * f, q[1] = -150.0f + 60.0f * j, q[2] = 700.0f;
            sx[j * kN + i] = 160.0f + q[0] * 256.0f / q[2];
            sy[j * kN + i] = 120.0f + q[1] * 256.0f / q[2];
        }
    for (int j = 0; j + 1 < kN; j++)
        for (int i = 0; i + 1 < kN; i++) {
            const int quad[2][3] = {{j * kN + i, j * kN + i + 1, (j + 1) * kN + i},
                                    {j * kN + i + 1, (j + 1) * kN + i + 1, (j + 1) * kN + i}};
            for (const auto& t : quad) {
                uint32_t ids[3];
                int32_t xyz[9], h[3] = {256, 256, 256};
                float fx[3], fy[3];
                for (int v = 0; v < 3; v++) {
                    ids[v] = (uint32_t)t[v] + 1;
                    for (int c = 0; c < 3; c++) xyz[3 * v + c] = (int32_t)lroundf(P[t[v]][c]);
                    fx[v] = sx[t[v]], fy[v] = sy[t[v]] + (float)top;
                }
                gl_renderer_fg_source(ids, xyz, h, fx, fy);
                const uint32_t c = 0x20000000u | (uint32_t)(40 * (i + j) & 0xFF) << 8 | 0x30u;
                const uint32_t w[4] = {c, xy((int)lroundf(sx[t[0]]), (int)lroundf(sy[t[0]])),
                                       xy((int)lroundf(sx[t[1]]), (int)lroundf(sy[t[1]])),
                                       xy((int)lroundf(sx[t[2]]), (int)lroundf(sy[t[2]]))};
                for (uint32_t v : w) gpu_write_gp0(v);
            }
        }
    const uint32_t sprite[] = {0x64808080u, xy(150, 100 + f), 0x00000000u, xy(32, 32)};
    for (uint32_t v : sprite) gpu_write_gp0(v);
}

// Through the real ring and render thread: the in-between frames are drawn
// and the emulated VRAM (CPU copy and GL's native surface) ends as it does
// without frame generation.
TEST_F(GlFrameGen, TheRenderThreadGeneratesAndLeavesVramAsWithout)
{
    gl_fg_set_env(nullptr, nullptr, nullptr);
    psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
    std::vector<uint32_t> setup = {0xA0000000u, (0u << 16) | 640u, (32u << 16) | 32u};
    for (int i = 0; i < 32 * 32 / 2; i++) setup.push_back(0x03E07C1Fu + (uint32_t)i);
    auto run_ring = [&](int fg) {
        gpu_init();
        for (uint32_t v : setup) gpu_write_gp0(v);
        EXPECT_EQ(gl_renderer_render_thread_start(2), 1);
        gl_renderer_set_frame_generation(fg);
        for (int f = 0; f < 12; f++) {
            gp0_frame((f & 1) * 240, f);
            for (int v = 0; v < 2; v++) {
                gl_renderer_present_vram(0, (f & 1) * 240, 320, 240, 0, 0);
                gl_renderer_render_thread_frame_boundary();
            }
        }
        const std::string j = json();
        gl_renderer_render_thread_stop();
        std::vector<uint16_t> cpu(1024 * 512), glv(1024 * 512);
        gr_vram_transfer_out(0, 0, 1024, 512, cpu.data());
        EXPECT_EQ(gl_renderer_fbo_peek(0, 0, 1024, 512, glv.data()), 1);
        gl_renderer_set_frame_generation(0);
        return std::make_tuple(cpu, glv, j);
    };
    const auto [cpu0, gl0, j0] = run_ring(0);
    const auto [cpu1, gl1, j1] = run_ring(1);
    EXPECT_GT(json_num(j1, "generated"), 0) << j1;
    EXPECT_GT(json_num(j1, "place_camera"), 0) << j1;
    EXPECT_EQ(json_num(j0, "generated"), 0);
    EXPECT_TRUE(cpu0 == cpu1);
    EXPECT_TRUE(gl0 == gl1);
    EXPECT_TRUE(gl1 == cpu1);
}

// The reprojection method warps the newer picture half-way back: the
// border between two columns of the plane moves, the HUD stays, the
// z-map is built once per interval, and without a saved picture the frame
// falls back to the replay.
TEST_F(GlFrameGen, ReprojectionWarpsThePlaneAndKeepsTheHud)
{
    psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
    gl_renderer_set_frame_generation_method(1);
    gl_renderer_set_frame_generation(1);
    four_scene_frames();
    const std::string j = json();
    ASSERT_EQ(json_num(j, "verdict_ok"), 1) << j;
    EXPECT_EQ(json_num(j, "reprojected"), 1) << j;
    EXPECT_EQ(json_num(j, "reproject_fallback"), 0) << j;
    EXPECT_GT(json_num(j, "rp_zn"), 0) << j;
    const std::vector<uint32_t> real = read_surface(g_glr.hr_fbo, 1, 0, 240, 320, 240);
    const std::vector<uint32_t> gen = read_surface(g_fg.hr_fbo, 1, 0, 240, 320, 240);
    auto at = [](const std::vector<uint32_t>& v, int x, int y) { return v[(size_t)y * 320 + x] & 0xFFFFFF; };
    // the border of columns 3 and 4 lies at x 204.8 now, 201.6 in between
    const uint32_t yellow = at(real, 190, 120), green = at(real, 215, 120);
    ASSERT_NE(yellow, green);
    for (int x : {202, 203, 204}) {
        EXPECT_EQ(at(real, x, 120), yellow) << x;
        EXPECT_EQ(at(gen, x, 120), green) << x;
    }
    EXPECT_EQ(at(gen, 200, 120), yellow);
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(at(gen, x, y), at(real, x, y)) << x << "," << y;
}

// A small textured triangle at depth 400 that moves 40 units right per
// frame on its own while the camera moves 20 left.
void car_over(int top, int f)
{
    const float cx = -120.0f + 60.0f * f;
    const float p[3][3] = {{cx, -20, 400}, {cx + 40, -20, 400}, {cx, 20, 400}};
    float sx[3], sy[3];
    int x[3], y[3];
    for (int v = 0; v < 3; v++) {
        sx[v] = 160.0f + p[v][0] * 0.64f, sy[v] = (float)top + 120.0f + p[v][1] * 0.64f;
        x[v] = (int)lroundf(sx[v]), y[v] = (int)lroundf(sy[v]);
    }
    const uint32_t ids[3] = {901, 902, 903};
    source(ids, p, sx, sy, 256);
    exec(RK_MODULATION, {128, 128, 128, 1});
    // red texels of the page at 640
    exec(RK_TEX_TRI, {(uint32_t)x[0], (uint32_t)y[0], 36, 4, (uint32_t)x[1], (uint32_t)y[1], 40, 4, (uint32_t)x[2],
                      (uint32_t)y[2], 36, 8, 0, 0, (uint32_t)kProjPage});
}
void car_frame(int top, int f)
{
    scene_frame(top, -20.0f * f);
    car_over(top, f);
}

// After the warp the moving triangle is drawn again along its own motion;
// its place in either real picture is filled from the other one.
TEST_F(GlFrameGen, ReprojectionDrawsWhatMovesOnItsOwnAgain)
{
    const int top = reprojected_run(car_frame);
    struct Case {
        // the triangle's left edge in between (it is at 198.4 now and 160
        // one frame before)
        float left;
        bool second;
    };
    for (const Case c : {Case{172.8f, false}, Case{185.6f, true}}) {
        SCOPED_TRACE(c.left);
        present(0, top, 320, 240);
        // the first comes with the flip, the second at the next tick
        if (c.second) fg_tick(nullptr, s_now);
        s_now += 16666667;
        const std::string j = json();
        ASSERT_EQ(json_num(j, "verdict_ok"), 1) << j;
        ASSERT_GE(json_num(j, "place_object"), 3) << j;
        const std::vector<uint32_t> real = read_surface(g_glr.hr_fbo, 1, 0, top, 320, 240);
        const std::vector<uint32_t> gen = read_surface(g_fg.hr_fbo, 1, 0, top, 320, 240);
        auto at = [](const std::vector<uint32_t>& v, int x, int y) { return v[(size_t)y * 320 + x] & 0xFFFFFF; };
        const uint32_t red = at(real, 215, 110);
        ASSERT_NE(red, at(real, 165, 110));
        const int x0 = (int)c.left;
        EXPECT_EQ(at(gen, x0 + 2, 110), red);
        EXPECT_EQ(at(gen, x0 + 6, 110), red);
        EXPECT_NE(at(gen, x0 - 2, 110), red);
        EXPECT_NE(at(gen, 215, 110), red);
    }
    EXPECT_GE(json_num(json(), "reprojected"), 2);
}

// The plane of the moving-triangle scene in other colours on odd frames
// (cyan and magenta columns instead of green and yellow), and a still
// rectangle that blinks the same way: the colour of a pixel tells which
// picture it came from.
constexpr uint16_t kCyan = 0x7FE0, kMagenta = 0x7C1F;
void car_two_colour_frame(int top, int f)
{
    const bool odd = (f & 1) != 0;
    scene_frame(top, -20.0f * f, true, false, -240.0f, odd ? kCyan : kGreen, odd ? kMagenta : kYellow);
    rect(60, top + 200, 30, 20, odd ? kCyan : kGreen);
    car_over(top, f);
}

// With both pictures kept, the one nearer in time is warped first and the
// other fills only what it left: at t = 1/3 the plane shows the older
// frame's colours wherever the older warp reaches, the newer picture only
// where the older one had the moving triangle. At t = 2/3 the newer
// triangle's place shows the scene from the older picture; with the older
// picture gone by then only the newer one is warped and that place keeps
// its triangle.
TEST_F(GlFrameGen, BothPicturesAreWarpedTheNearerOneFirst)
{
    for (const bool keep_older : {true, false}) {
        SCOPED_TRACE(keep_older);
        if (!keep_older) {
            TearDown();
            SetUp();
        }
        const int top = reprojected_run(car_two_colour_frame);
        auto at = [](const std::vector<uint32_t>& v, int x, int y) { return v[(size_t)y * 320 + x] & 0xFFFFFF; };
        const double older0 = json_num(json(), "rp_older"), rp0 = json_num(json(), "reprojected");
        present(0, top, 320, 240);
        // the real pictures (the newer one finished by its present)
        const std::vector<uint32_t> older = read_surface(g_glr.hr_fbo, 1, 0, 240 - top, 320, 240);
        const std::vector<uint32_t> newer = read_surface(g_glr.hr_fbo, 1, 0, top, 320, 240);
        // a column of each colour in both pictures (x 136 lies in the
        // plane's second column, x 163 in its third in between)
        const uint32_t green = at(older, 110, 90), yellow = at(older, 136, 90);
        const uint32_t cyan = at(newer, 163, 90), magenta = at(newer, 136, 90);
        const uint32_t red = at(newer, 215, 110);
        ASSERT_EQ(at(older, 163, 90), green);
        ASSERT_EQ(at(newer, 110, 90), cyan);
        ASSERT_EQ(std::set<uint32_t>({green, yellow, cyan, magenta, red}).size(), 5u)
            << std::hex << green << " " << yellow << " " << cyan << " " << magenta << " " << red;
        std::string j = json();
        ASSERT_EQ(json_num(j, "verdict_ok"), 1) << j;
        ASSERT_EQ(json_num(j, "reprojected"), rp0 + 1) << j;
        EXPECT_EQ(json_num(j, "rp_older"), older0 + 1) << j;
        std::vector<uint32_t> gen = read_surface(g_fg.hr_fbo, 1, 0, top, 320, 240);
        // above and below the triangle's rows the older warp covers the
        // plane: never a newer colour there
        for (int y : {76, 90, 104, 140, 164})
            for (int x = 102; x < 248; x++) {
                const uint32_t c = at(gen, x, y);
                ASSERT_TRUE(c == green || c == yellow) << x << "," << y << " " << std::hex << c;
            }
        // where the older picture had the triangle (x 160 to 185) and the
        // replayed one is not yet (from 172.8), the newer plane
        EXPECT_EQ(at(gen, 163, 110), cyan);
        // what must not move comes from the picture nearer in time
        EXPECT_EQ(at(gen, 75, 210), green);
        // the warps' mark is gone: the stencil (the mask bits the replay
        // tests) is the real picture's
        EXPECT_TRUE(read_stencil(g_fg.hr_fbo, top) == read_stencil(g_glr.hr_fbo, top));
        // the older picture gone before the second in-between frame
        if (!keep_older)
            for (int& li : g_rp.ls_li)
                if (li == g_fg.pa) li = -1;

        s_now += 16666667;
        present(0, top, 320, 240);
        fg_tick(nullptr, s_now);
        j = json();
        ASSERT_EQ(json_num(j, "reprojected"), rp0 + 2) << j;
        EXPECT_EQ(json_num(j, "rp_older"), older0 + (keep_older ? 2 : 1)) << j;
        gen = read_surface(g_fg.hr_fbo, 1, 0, top, 320, 240);
        // newer first at 2/3: its colours on the plane either way
        EXPECT_EQ(at(gen, 136, 90), magenta);
        EXPECT_EQ(at(gen, 75, 210), cyan);
        // the newer triangle's place (it is drawn again from 185.6)
        EXPECT_EQ(at(gen, 215, 110) == red, !keep_older);
    }
}

TEST_F(GlFrameGen, OneZMapPerIntervalAndAFallbackWithoutASavedPicture)
{
    psxtest::set_switch("PSX_FRAME_GEN_FORCE", "1");
    gl_renderer_frame_gen_configure(60.0, 60.0);
    gl_renderer_set_frame_generation_method(1);
    gl_renderer_set_frame_generation(1);
    // 20 Hz at 60 Hz: two in-between frames per interval
    auto scene = [](int top, int f) { scene_frame(top, -10.0f * f); };
    run(4, 3, scene);
    const uint64_t builds = g_rp.builds, builds2 = g_rp.builds2, frames = g_rp.frames;
    const double gen = json_num(json(), "generated");
    run(1, 3, scene);
    EXPECT_EQ(g_rp.frames - frames, 2u);
    // the newer and the older frame's map, once each
    EXPECT_EQ(g_rp.builds - builds, 1u);
    EXPECT_EQ(g_rp.builds2 - builds2, 1u);
    // the saved picture forgotten after the first in-between frame: the
    // second is replayed instead
    const int top = (frame_ & 1) * 240;
    scene_frame(top, -10.0f * frame_);
    present(0, top, 320, 240);
    const std::string a = json();
    EXPECT_EQ(json_num(a, "generated"), gen + 3) << a;
    g_rp.ls_li[0] = g_rp.ls_li[1] = -1;
    s_now += 16666667;
    present(0, top, 320, 240);
    fg_tick(nullptr, s_now);
    const std::string b = json();
    EXPECT_EQ(json_num(b, "reproject_fallback") - json_num(a, "reproject_fallback"), 1) << b;
    EXPECT_EQ(json_num(b, "generated"), gen + 4) << b;
}

// The GPU layer hands the coprocessor's source of each vertex to the
// recorded frame: a triangle drawn at its projected points (plus the
// drawing offset) carries them, one drawn a pixel off does not.
TEST_F(GlFrameGen, TrianglesAtProjectedPointsCarryTheirSources)
{
    using namespace KelvaniteV4::GTE;
    gl_fg_set_env(nullptr, nullptr, nullptr);
    gte_fg_source_set(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_set_frame_generation(1);
    // the switch took the context; the frame boundary gives it back
    gl_renderer_render_thread_frame_boundary();
    GTEState st{};
    st.rt[0] = st.rt[4] = st.rt[8] = 4096;
    st.h = 256;
    const int pts[3][2] = {{100, 50}, {180, 60}, {120, 140}};
    for (int v = 0; v < 3; v++) {
        st.v[0] = (int16_t)(10 * v + 5), st.v[1] = (int16_t)(20 * v), st.v[2] = 700;
        const uint32_t sxy = (uint32_t)pts[v][0] | (uint32_t)pts[v][1] << 16;
        precision_fg_source_note(st, sxy, 0x80010000u, st.v);
    }
    gr_set_draw_offset(0, 240);
    gr_draw_flat_triangle(100, 290, 180, 300, 120, 380, kGreen);
    gr_draw_flat_triangle(101, 290, 180, 300, 120, 380, kGreen);
    gl_renderer_render_thread_stop();
    EXPECT_EQ(g_fg.src_triangles, 1u);
    const FgRaw& r = g_fg.raw[0];
    EXPECT_EQ(r.pos[2][0], 25.0f);
    EXPECT_EQ(r.pos[2][2], 700.0f);
    EXPECT_EQ(r.h[1], 256.0f);
    EXPECT_NE(r.src[0], 0u);
    EXPECT_EQ(g_fg.raw[1].src[0], 0u);
    gte_fg_source_set(0);
}

} // namespace
