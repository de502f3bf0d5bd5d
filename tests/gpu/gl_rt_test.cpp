// The OpenGL render thread against the direct back end on the same GP0
// streams: the demo's frames (built as the demo program builds them:
// font and sprite uploads, the environment, the clear, the Gouraud
// triangle, the lit cube's faces, the textured sprite and the text) and a
// stream of the other primitive kinds. Through GL_BACKEND and through
// GL_RT_BACKEND the CPU copy of VRAM and GL's native surface must be the
// same, and GL's surface must equal the CPU copy. Also mode switches in
// the middle of a run, a stop while the emulation thread holds the
// context, the deferred peek and the present thread's slots. Runs under a
// real X server with Mesa.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_present.h"
#include "gpu/gl_present_thread.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "config/psx_switches.h"
#include "gpu/gl_demo_stream.h"
#include "support/gl_window.h"
#include "support/switches.h"

namespace {

using namespace psxtest::demo;

constexpr int kW = 1024, kH = 512;
using Vram = std::vector<uint16_t>;

PsxSdlWindow* g_window;

// The kinds the demo does not send: lines, shaded lines, a VRAM copy,
// mask bits, a texture window, semi-transparency, a textured quad, a
// shaded textured triangle and a 1 x 1 upload.
Words other_kinds()
{
    Words w;
    w.insert(w.end(), {0xE1000000u | (1u << 5), 0xE3000000u, 0xE4000000u | (300u << 10) | 400u, 0xE5000000u | 8u,
                       0xE6000001u});
    w.insert(w.end(), {0x40F0F0F0u, xy(10, 215), xy(90, 215)});
    w.insert(w.end(), {0x42F02020u, xy(110, 205), xy(150, 245)});
    w.insert(w.end(), {0x500000FFu, xy(20, 230), 0x00FF0000u, xy(95, 248)});
    w.insert(w.end(), {0x623050F0u, xy(30, 30), xy(40, 20)});
    w.insert(w.end(), {0x80000000u, xy(0, 0), xy(200, 100), xy(64, 48)});
    w.insert(w.end(), {0xE2000000u | (3u << 10) | 2u, 0xE6000002u});
    // textured quad and semi-transparent shaded textured triangle on the
    // sprite's 15-bit page at x 640
    w.insert(w.end(), {0x2C808080u, xy(200, 200), 0x00000000u, xy(260, 200), 0x010A001Fu, xy(200, 260), 0x00001F00u,
                       xy(260, 260), 0x00001F1Fu});
    w.insert(w.end(), {0x36804020u, xy(300, 150), 0x00000000u, 0x00208040u, xy(380, 160), 0x010A001Fu, 0x00402080u,
                       xy(320, 230), 0x00001F00u});
    upload(w, 500, 300, 1, 1, {0x1234, 0});
    return w;
}

void feed(const Words& w)
{
    for (uint32_t v : w) gpu_write_gp0(v);
}

struct Result {
    Vram cpu, gl;
};

// GL's native surface and the CPU copy as the program would read them.
Result read_back()
{
    Result r;
    r.gl.assign((size_t)kW * kH, 0);
    EXPECT_EQ(gl_renderer_fbo_peek(0, 0, kW, kH, r.gl.data()), 1);
    r.cpu.assign((size_t)kW * kH, 0);
    gr_vram_transfer_out(0, 0, kW, kH, r.cpu.data());
    return r;
}

int count_diff(const Vram& a, const Vram& b, std::string* first)
{
    int n = 0;
    for (int i = 0; i < kW * kH; i++)
        if (a[i] != b[i] && n++ < 4) {
            char t[64];
            snprintf(t, sizeof t, " (%d,%d) %04X/%04X", i % kW, i / kW, a[i], b[i]);
            *first += t;
        }
    return n;
}

struct Mode {
    int scale;
    int dual;
};

class GlRenderThread : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        if (!g_window) g_window = psxtest::open_gl_window("gl render thread", 320, 240);
        ASSERT_NE(g_window, nullptr) << psx_sdl_get_error();
        GL_BACKEND.set_scale(GetParam().scale);
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        gl_renderer_set_cpu_auth_dual(GetParam().dual);
        gr_set_backend(GR_BACKEND_OPENGL);
    }
    void TearDown() override
    {
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    // frames fed with a frame boundary after each; the mode started
    // before frame start_at and stopped before frame stop_at (-1: never)
    Result run(const std::vector<Words>& frames, int start_at, int stop_at)
    {
        gpu_init();
        for (size_t i = 0; i < frames.size(); i++) {
            if ((int)i == start_at) EXPECT_EQ(gl_renderer_render_thread_start(2), 1);
            if ((int)i == stop_at) gl_renderer_render_thread_stop();
            feed(frames[i]);
            gl_renderer_render_thread_frame_boundary();
        }
        Result r = read_back();
        gl_renderer_render_thread_stop();
        return r;
    }
};

std::vector<Words> demo_frames()
{
    // the other kinds early: their masked upload takes the context, and
    // the demo's frames after it are recorded again
    std::vector<Words> f{demo_setup(), other_kinds()};
    for (int i = 0; i < 6; i++) f.push_back(demo_frame(i * 17));
    return f;
}

// The renderer at 1x on the shared window, the GPU reset onto it.
bool open_renderer()
{
    if (!g_window) g_window = psxtest::open_gl_window("gl render thread", 320, 240);
    if (!g_window) return false;
    GL_BACKEND.set_scale(1);
    if (gl_renderer_init_context(g_window) != 1) return false;
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    return true;
}

void close_renderer()
{
    gl_renderer_shutdown();
    gr_set_backend(GR_BACKEND_SOFTWARE);
}

TEST_P(GlRenderThread, RecordedStreamsLeaveTheVramOfTheDirectBackEnd)
{
    const std::vector<Words> frames = demo_frames();
    const Result want = run(frames, -1, -1);
    std::string d;
    EXPECT_EQ(count_diff(want.cpu, want.gl, &d), 0) << "GL against the CPU copy, direct:" << d;
    const Result got = run(frames, 0, -1);
    d.clear();
    EXPECT_EQ(count_diff(want.cpu, got.cpu, &d), 0) << "CPU copy:" << d;
    d.clear();
    EXPECT_EQ(count_diff(want.gl, got.gl, &d), 0) << "GL surface:" << d;

    // the probe agrees, from the render thread's side of the hand-over
    gpu_init();
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    for (const Words& w : frames) {
        feed(w);
        gl_renderer_render_thread_frame_boundary();
    }
    // GL's pixels come back into the CPU copy first (nothing to bring
    // back while the software image is the authority)
    Vram cpu((size_t)kW * kH);
    gr_vram_transfer_out(0, 0, kW, kH, cpu.data());
    uint64_t n = 99;
    int box[4];
    EXPECT_EQ(gl_renderer_vram_diff(&n, box, nullptr, nullptr), 1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(box[0], 1024);
    EXPECT_EQ(box[2], -1);
    RenderThreadStats st{};
    rt_get_stats(&st);
    EXPECT_GT(st.records, 100u) << "the stream went through the ring";
    RenderAcquireEvent ev[8];
    const int ne = rt_acquire_events(ev, 8);
    std::string reasons;
    for (int i = 0; i < ne; i++) reasons += std::string(" ") + ev[i].reason;
    // the masked upload reads VRAM; nothing else takes it
    EXPECT_EQ(reasons, " vram_transfer_out vram_read");
    char json[4096];
    const int len = gl_renderer_render_thread_json(json, sizeof json);
    ASSERT_GT(len, 0);
    ASSERT_LT(len, (int)sizeof json);
    const std::string j(json);
    EXPECT_EQ(j.rfind("\"active\":1,\"held\":1,\"max_frames\":2,", 0), 0u) << j;
    EXPECT_NE(j.find("\"recent_acquires\":[{\"frame\":"), std::string::npos) << j;
    EXPECT_NE(j.find("\"reason\":\"vram_transfer_out\"},{"), std::string::npos) << "newest first: " << j;
    EXPECT_NE(j.find("],\"present_thread\":{\"on\":0"), std::string::npos) << j;
    // a short buffer: the snprintf count, more than it holds
    char tiny[16];
    EXPECT_GT(gl_renderer_render_thread_json(tiny, sizeof tiny), (int)sizeof tiny);
    gl_renderer_render_thread_stop();
}

TEST_P(GlRenderThread, SwitchingModesMidRunKeepsOpenGLWithTheOtherTable)
{
    const std::vector<Words> frames = demo_frames();
    const Result want = run(frames, -1, -1);
    gpu_init();
    for (size_t i = 0; i < frames.size(); i++) {
        const bool on = i % 3 != 2;
        if (on) {
            ASSERT_EQ(gl_renderer_render_thread_start(1), 1);
            EXPECT_EQ(gl_backend_get(), &GL_RT_BACKEND);
        } else {
            gl_renderer_render_thread_stop();
            EXPECT_EQ(gl_backend_get(), &GL_BACKEND);
        }
        EXPECT_EQ(gr_backend(), GR_BACKEND_OPENGL);
        feed(frames[i]);
        gl_renderer_render_thread_frame_boundary();
    }
    const Result got = read_back();
    gl_renderer_render_thread_stop();
    std::string d;
    EXPECT_EQ(count_diff(want.cpu, got.cpu, &d), 0) << d;
    d.clear();
    EXPECT_EQ(count_diff(want.gl, got.gl, &d), 0) << d;
}

TEST_P(GlRenderThread, StoppingWhileHeldOrNotCarriesTheRenderThreadsDrawingBack)
{
    const std::vector<Words> frames = demo_frames();
    const Result want = run(frames, -1, -1);
    for (int held = 0; held < 2; held++) {
        SCOPED_TRACE(held ? "held" : "not held");
        gpu_init();
        ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        for (size_t i = 0; i < frames.size(); i++) {
            // held: the second half is drawn directly by the caller
            if (held && i == frames.size() / 2) ASSERT_EQ(gl_renderer_render_thread_sync("test"), 1);
            feed(frames[i]);
            if (!held || i < frames.size() / 2) gl_renderer_render_thread_frame_boundary();
        }
        EXPECT_EQ(rt_held(), held);
        gl_renderer_render_thread_stop();
        std::string d;
        Vram cpu((size_t)kW * kH);
        gr_vram_transfer_out(0, 0, kW, kH, cpu.data());
        EXPECT_EQ(count_diff(want.cpu, cpu, &d), 0) << d;
    }
}

TEST_P(GlRenderThread, TheDeferredPeekReadsWhatTheDirectPeekReads)
{
    gpu_init();
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    for (const Words& w : demo_frames()) {
        feed(w);
        gl_renderer_render_thread_frame_boundary();
    }
    std::vector<uint16_t> a(64 * 32, 0xDEAD), b(64 * 32, 0xBEEF);
    ASSERT_EQ(gl_renderer_fbo_peek_deferred(100, 40, 64, 32, a.data()), 1);
    EXPECT_EQ(rt_held(), 0) << "the deferred peek records instead of taking the context";
    ASSERT_EQ(gl_renderer_fbo_peek(100, 40, 64, 32, b.data()), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(gl_renderer_fbo_peek(1, 0, 1024, 1, b.data()), 0) << "a rectangle beyond VRAM is refused";
    gl_renderer_render_thread_stop();
}

TEST_P(GlRenderThread, TheWidePresentIsRecordedForTheRenderThread)
{
    gpu_init();
    gr_wide_configure(426, 53);
    gr_wide_set_target(0);
    feed({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0x020000F0u, xy(0, 0), xy(320, 240)});
    psxtest::set_switch("PSX_GL_PRESENT_PROBE", "1");
    g_glp.probe = -1;
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    // red in the left strip, drawn by the render thread
    feed({0x600000F8u, xy(-50, 80), (40u << 16) | 60u});
    const uint64_t seq = gl_renderer_present_seq();
    EXPECT_EQ(gl_renderer_present_wide_fbo(512, 0, 240, 0), 0) << "no surface under that key";
    EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
    EXPECT_EQ(rt_held(), 0) << "the present took the context";
    gl_renderer_render_thread_frame_boundary();
    gl_renderer_render_thread_stop();
    ASSERT_EQ(gl_renderer_present_seq(), seq + 1);
    const GlPresentRecord* r = gl_renderer_present_record(seq);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, 1);
    EXPECT_EQ(r->src_w, 426);
    EXPECT_EQ(r->gl_error, 0);
    EXPECT_GE(r->win_rgb[0], 200) << "the window shows the centre's fill";
    psxtest::set_switch("PSX_GL_PRESENT_PROBE", nullptr);
    g_glp.probe = -1;
    gr_wide_configure(0, 0);
}

TEST_P(GlRenderThread, TheReadOutsSeeEveryRecordedOperation)
{
    // the same frames direct and recorded leave the same counters, read
    // while records are still queued
    uint64_t direct[9], recorded[9], before[9];
    gl_renderer_batch_diag(before);
    gpu_init();
    for (const Words& w : demo_frames()) feed(w);
    gl_renderer_flush_cpu_uploads(); // the last batch too
    gl_renderer_batch_diag(direct);
    gpu_init();
    ASSERT_EQ(gl_renderer_render_thread_start(8), 1);
    for (const Words& w : demo_frames()) feed(w);
    gl_renderer_flush_cpu_uploads();
    gl_renderer_batch_diag(recorded);
    EXPECT_EQ(rt_held(), 1) << "the read-out took the context";
    for (int i = 0; i < 9; i++) EXPECT_EQ(recorded[i] - direct[i], direct[i] - before[i]) << i;
    EXPECT_GT(direct[0] - before[0], 0u);
    uint64_t swaps = 0, skipped = 9;
    int force = -1;
    gl_renderer_present_probe_take(&skipped, &swaps, &force);
    gl_renderer_present_probe_take(&skipped, &swaps, nullptr);
    EXPECT_EQ(skipped, 0u) << "taken counters start again";
    EXPECT_EQ(swaps, 0u);
    gl_renderer_render_thread_stop();
}

TEST_P(GlRenderThread, ATwentyFourBitDisplayKeepsTheContextUntilItEnds)
{
    gpu_init();
    gpu_write_gp1(0x08000011u); // 320 x 240, 24-bit
    EXPECT_EQ(gl_renderer_render_thread_start(2), 0) << "not while a 24-bit picture is shown";
    EXPECT_EQ(gl_backend_get(), &GL_BACKEND);
    gpu_write_gp1(0x08000001u);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    const std::vector<Words> frames = demo_frames();
    feed(frames[0]);
    gl_renderer_render_thread_frame_boundary();
    EXPECT_EQ(rt_held(), 0);
    gpu_write_gp1(0x08000011u);
    feed(frames[2]); // the first operation takes the context
    EXPECT_EQ(rt_held(), 1);
    RenderAcquireEvent ev{};
    ASSERT_EQ(rt_acquire_events(&ev, 1), 1);
    EXPECT_STREQ(ev.reason, "depth24");
    gl_renderer_render_thread_frame_boundary();
    EXPECT_EQ(rt_held(), 1) << "still 24-bit: the emulation thread keeps drawing directly";
    EXPECT_EQ(gl_renderer_render_thread_active(), 1) << "the mode stays on, held";
    gpu_write_gp1(0x08000001u);
    feed(frames[3]); // its draws end the 24-bit skip state
    gl_renderer_render_thread_frame_boundary();
    EXPECT_EQ(rt_held(), 0) << "given back at the first eligible boundary";
    RenderThreadStats st{};
    rt_get_stats(&st);
    EXPECT_EQ(st.acquires, 1u);
    EXPECT_EQ(st.releases, 1u);
    gl_renderer_render_thread_stop();
}

INSTANTIATE_TEST_SUITE_P(ScaleAndAuthority, GlRenderThread,
                         ::testing::Values(Mode{1, 1}, Mode{1, 0}, Mode{2, 1}, Mode{2, 0}),
                         [](const ::testing::TestParamInfo<Mode>& i) {
                             return "x" + std::to_string(i.param.scale) + (i.param.dual ? "_dual" : "_gl");
                         });

TEST(GlPresentThread, SlotsOfTwoThreeAndFourPresentEveryFrame)
{
    const std::vector<Words> frames = demo_frames();
    for (int slots = 2; slots <= 4; slots++) {
        SCOPED_TRACE(slots);
        ASSERT_TRUE(open_renderer());
        gl_renderer_set_present_thread(1, slots);
        ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        ASSERT_EQ(gl_renderer_present_thread_active(), 1);
        const uint64_t swaps0 = g_glp.swaps_total;
        for (size_t i = 0; i < frames.size(); i++) {
            feed(frames[i]);
            // a changed picture each time: nothing is skipped
            gl_renderer_invalidate_present();
            gl_renderer_present_vram(0, (i & 1) ? 240 : 0, 320, 240, 0, 0);
            gl_renderer_render_thread_frame_boundary();
        }
        gl_renderer_render_thread_stop();
        PresentThreadStats st{};
        pt_get_stats(&st);
        EXPECT_EQ(st.slots, slots);
        EXPECT_GT(st.submits, 0u);
        EXPECT_EQ(st.presents, st.submits) << "every submitted slot was swapped before the stop";
        EXPECT_EQ(g_glp.swaps_total - swaps0, st.submits);
        EXPECT_EQ(gl_renderer_present_thread_active(), 0);
        gl_renderer_set_present_thread(0, 3);
        close_renderer();
    }
}

TEST(GlProbes, PresentLogDirtyBlocksAndFlushSites)
{
    ASSERT_TRUE(open_renderer());
    // the present log: the newest record is there, the next not yet
    for (const Words& w : demo_frames()) feed(w);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    const uint64_t total = gl_renderer_pres_total();
    ASSERT_GT(total, 0u);
    GlPresentRecord rec{};
    EXPECT_EQ(gl_renderer_pres_get(total - 1, &rec), 1);
    EXPECT_EQ(rec.src_w, 320);
    EXPECT_EQ(gl_renderer_pres_get(total, &rec), 0);
    // dirty blocks: (1020, 500, 100, 100) is block column 63, row 31 only
    gl_present_dirty_clear(&g_glp.track, 0, 0, 1024, 512, 0);
    gl_present_mark_dirty(&g_glp.track, 1015, 495, 1015, 495); // column 63, row 30
    EXPECT_EQ(gl_renderer_present_rect_dirty(1020, 500, 100, 100), 0);
    gl_present_mark_dirty(&g_glp.track, 1023, 511, 1023, 511);
    EXPECT_EQ(gl_renderer_present_rect_dirty(1020, 500, 100, 100), 1);
    EXPECT_EQ(gl_renderer_present_rect_dirty(1020, 500, 0, 100), 0);
    // flush sites: at most the capacity, in table order
    gl_batch_reset();
    for (int id : {5, 3, 9, 130, 7}) batch_site_note(id, 0);
    int32_t ids[8];
    uint64_t counts[8];
    EXPECT_EQ(gl_renderer_batch_sites(1, ids, counts, 3), 3);
    EXPECT_EQ(gl_renderer_batch_sites(1, ids, counts, 8), 5);
    EXPECT_EQ(ids[0], 130) << "130 & 127 = 2 comes first";
    EXPECT_EQ(ids[1], 3);
    EXPECT_EQ(gl_renderer_batch_sites(1, ids, counts, 0), 0);
    EXPECT_EQ(gl_renderer_batch_sites(0, ids, counts, 8), 0) << "the textured table is apart";
    // an identical copy: one, with nothing differing and the empty box
    gl_renderer_flush_cpu_uploads();
    Vram cpu((size_t)kW * kH);
    gr_vram_transfer_out(0, 0, kW, kH, cpu.data());
    uint64_t n = 1;
    int box[4];
    EXPECT_EQ(gl_renderer_vram_diff(&n, box, nullptr, nullptr), 1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(box[0], 1024);
    EXPECT_EQ(box[1], 512);
    EXPECT_EQ(box[2], -1);
    EXPECT_EQ(box[3], -1);
    int dirty = -1, up[5], pack[5];
    gl_renderer_diag(&dirty, up, pack);
    EXPECT_EQ(up[0], 0) << "nothing queued after the flush";
    EXPECT_EQ(pack[0], 0) << "the whole surface was packed for the diff";
    close_renderer();
}

// Frame costs: a frame is measured from its first record to its boundary;
// a boundary with nothing recorded before it measures nothing. GPU time
// comes from timer queries unless PSX_DYNRES_GPU_TIMER begins with "0"
// (this case runs once more with it so).
TEST(GlRenderCosts, FramesAreMeasuredOnTheRenderThread)
{
    ASSERT_TRUE(open_renderer());
    GlRenderCosts before{}, after{};
    gl_renderer_render_thread_costs(&before);
    gl_renderer_render_thread_measure(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    // 20 frames with records, each followed by an empty one
    std::vector<Words> frames = demo_frames();
    for (int i = 0; i < 12; i++) frames.push_back(demo_frame(100 + i));
    for (const Words& w : frames) {
        feed(w);
        gl_renderer_render_thread_frame_boundary();
        gl_renderer_render_thread_frame_boundary();
    }
    gl_renderer_render_thread_stop();
    gl_renderer_render_thread_measure(0);
    gl_renderer_render_thread_costs(&after);
    const uint64_t measured = after.frames - before.frames;
    // the masked upload's frame gave the context up meanwhile: not measured
    EXPECT_EQ(after.dropped - before.dropped, 1u);
    EXPECT_LE(measured, frames.size() - 1) << "empty frames are not measured";
    EXPECT_GT(after.cpu_ns, before.cpu_ns);
    const char* t = psx_switch_text(PSX_SW_DYNRES_GPU_TIMER);
    if (t && t[0] == '0') {
        EXPECT_EQ(measured, frames.size() - 1);
        EXPECT_EQ(after.gpu_frames, 0u);
        EXPECT_EQ(after.gpu_ns, 0u);
    } else {
        // up to 8 frames' GPU results in flight at the end, and those in
        // flight when the context changed hands are given up
        const uint64_t gpu = after.gpu_frames - before.gpu_frames;
        EXPECT_GE(measured + 16, frames.size() - 1);
        EXPECT_LE(gpu, measured);
        EXPECT_EQ(gpu > 0, after.gpu_ns > before.gpu_ns);
    }
    close_renderer();
}

} // namespace
