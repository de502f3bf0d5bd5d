// Native-wide surfaces of the OpenGL back end against the software back
// end's: one GP0 stream with primitives reaching into both margins, blends,
// mask bits, a textured sprite, a full-row rectangle, a stretched backdrop
// and feedback copies, drawn by each back end through the wide slots with a
// fake widescreen row, the two surfaces compared word for word at 1x, with
// the wide pass queued or drawn at once. Also
// the canvas mapping, the surface limits, the clears and the stencil
// rebuild's deferred centre. Runs under a real X server with Mesa.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gr_neighbours.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"
#include "support/gl_window.h"
#include "support/switches.h"

namespace {

PsxSdlWindow* g_window;

bool open_window()
{
    if (!g_window) g_window = psxtest::open_gl_window("gl wide test", 64, 64);
    return g_window != nullptr;
}

// The fake widescreen row: the current primitive's backdrop verdict.
int g_backdrop;
int fake_backdrop() { return g_backdrop; }
const GpuWsHooks* fake_row()
{
    static GpuWsHooks row = [] {
        GpuWsHooks r = *gpu_ws_hooks_neutral();
        r.prim_in_backdrop = fake_backdrop;
        return r;
    }();
    return &row;
}

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }
uint32_t wh(int w, int h) { return ((uint32_t)h << 16) | (uint32_t)w; }
void send(const std::vector<uint32_t>& w)
{
    for (uint32_t v : w) gpu_write_gp0(v);
}

constexpr int kCanvas = 427, kMargin = 53;

// A feedback copy from key 0's surface into the current target.
struct Feedback {
    int src_x, src_y, dst_x, dst_y, w, h, r, g, b, raw, blend, check;
};

// A step of the scene: GP0 words, or a slot call of the widescreen engine.
struct Step {
    std::vector<uint32_t> words;
    int backdrop = 0; // the fake row's verdict while it draws
    int target = -1;  // set this target first
    std::vector<Feedback> feedback = {}; // then these
};

// A 16 x 16 texture of 15-bit texels at (640, 0): a ramp with STP on the
// odd columns and a transparent corner.
std::vector<uint32_t> texture_upload()
{
    std::vector<uint32_t> w = {0xA0000000u, xy(640, 0), wh(16, 16)};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x += 2) {
            auto texel = [&](int tx) -> uint32_t {
                if (tx < 3 && y < 3) return 0;
                return (uint32_t)((tx * 2) | ((y * 2) << 5) | ((31 - tx) << 10) | ((tx & 1) << 15));
            };
            w.push_back(texel(x) | texel(x + 1) << 16);
        }
    return w;
}

std::vector<Step> scene(bool stretch)
{
    const uint32_t page = 10u | (2u << 7); // (640, 0), 15-bit
    std::vector<Step> s;
    s.push_back({texture_upload()});
    s.push_back({{0xE1000000u | page, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0xE6000000u}});
    s.back().target = 0;
    // into the left margin, across the right edge, a line over both
    s.push_back({{0x20F03010u, xy(-40, 10), xy(100, 10), xy(-40, 90)}});
    s.push_back({{0x38FF0000u, xy(300, 100), 0x0000FF00u, xy(372, 100), 0x000000FFu, xy(300, 160), 0x00FFFFFFu,
                  xy(372, 160)}});
    s.push_back({{0x40F0F0F0u, xy(-50, 200), xy(372, 200), 0x4020F0F0u, xy(-20, 205), xy(40, 265)}});
    // blended over what is there, in a margin
    s.push_back({{0xE1000000u | page | (1u << 5), 0x62406080u, xy(-50, 120), wh(70, 30)}});
    s.push_back({{0x2A2020F0u, xy(-45, 5), xy(10, 5), xy(-45, 60), xy(10, 60)}});
    // sprites, raw and modulated, one half in the right margin
    s.push_back({{0xE1000000u | page, 0x65000000u, xy(-10, 150), 0x00000000u, wh(16, 16)}});
    s.push_back({{0x66808080u, xy(360, 180), 0x00000000u, wh(16, 16)}});
    s.push_back({{0x64604080u, xy(312, 40), 0x00000000u, wh(16, 16)}});
    // over the whole 4:3 picture: the whole canvas row
    s.push_back({{0x60204060u, xy(0, 250), wh(330, 12)}});
    // mask bits: drawn with set-mask, then kept under check-mask
    s.push_back({{0xE6000001u, 0x60F0F000u, xy(-40, 270), wh(50, 20)}});
    s.push_back({{0xE6000002u, 0x6000F0F0u, xy(-50, 265), wh(80, 30), 0x65000000u, xy(-5, 275), 0x00000000u,
                  wh(16, 16), 0xE6000000u}});
    if (stretch) {
        // a backdrop stretched 2x about the picture's centre
        s.push_back({{0x64808080u, xy(140, 300), 0x00000000u, wh(16, 16)}, 1});
        s.push_back({{0x28103050u, xy(150, 330), xy(170, 330), xy(150, 350), xy(170, 350)}, 1});
    }
    // a second surface with content in both margins, some of it masked,
    // copying from the first's margins: raw, modulated, every blend, and
    // under check-mask
    s.push_back({{0x60101010u, xy(512, 0), wh(16, 16), 0x60A06020u, xy(462, 0), wh(60, 120), 0xE6000001u, 0x6020A0F0u,
                  xy(462, 60), wh(30, 30), 0xE6000000u, 0x6080F040u, xy(832, 90), wh(50, 100)}});
    s.back().target = 512;
    s.push_back({{}});
    s.back().feedback = {{-50, 0, 462, 200, 40, 60, 0x80, 0x80, 0x80, 1, -1, 0},
                         {-45, 5, 462, 10, 40, 100, 0x40, 0x90, 0xF0, 0, 0, 0},
                         {-50, 120, 465, 50, 40, 60, 0x80, 0x80, 0x80, 0, 1, 1},
                         {325, 95, 837, 100, 45, 80, 0xC0, 0x60, 0x80, 0, 2, 0},
                         {330, 150, 835, 60, 40, 90, 0x80, 0x80, 0x80, 1, 3, 1}};
    return s;
}

struct Surface {
    std::vector<uint16_t> words;
    int width = 0;
};

// The software back end's surface of a key, as its words.
Surface sw_surface(int key)
{
    for (int i = 0; i < 4; i++)
        if (sw::g_wide_surf[i] && sw::g_wide_base[i] == key)
            return {std::vector<uint16_t>(sw::g_wide_surf[i], sw::g_wide_surf[i] + (size_t)sw::g_wide_w * 512),
                    sw::g_wide_w};
    return {};
}

// The GL surface of a key after a read settled it, as VRAM words.
Surface gl_surface(int key)
{
    std::vector<uint32_t> dump((size_t)g_glw.w * 512);
    int w = 0, h = 0;
    if (glb_wide_dump_full(dump.data(), dump.size(), &w, &h, key) <= 0) return {};
    unsigned fbo = 0;
    for (const GlWideSlot& s : g_glw.slot)
        if (s.fbo && s.base == key) fbo = s.fbo;
    std::vector<uint8_t> px((size_t)w * h * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    Surface out{std::vector<uint16_t>((size_t)w * h), w};
    for (size_t i = 0; i < out.words.size(); i++) {
        const uint8_t* p = &px[i * 4];
        out.words[i] = (uint16_t)((p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (p[3] >= 128 ? 0x8000 : 0));
    }
    return out;
}

// What the centre copy shows: the canvas with its 4:3 columns taken from
// VRAM at the key.
Surface with_centre_from(Surface s, const uint16_t* vram, int key)
{
    for (int y = 0; y < 512; y++)
        for (int c = kMargin; c < kCanvas - kMargin && key + c - kMargin < 1024; c++)
            s.words[(size_t)y * kCanvas + c] = vram[y * 1024 + key + c - kMargin];
    return s;
}

// Runs the scene on the active back end; returns the two surfaces.
std::vector<Surface> run(const std::vector<Step>& steps, bool gl_side)
{
    gpu_init();
    // the GL surface starts from the CPU copy, as a context does
    if (gl_side) gl_upload_queue(0, 0, 1023, 511);
    gr_wide_configure(kCanvas, kMargin);
    for (const Step& s : steps) {
        if (s.target >= 0) gr_wide_set_target(s.target);
        g_backdrop = s.backdrop;
        send(s.words);
        g_backdrop = 0;
        for (const Feedback& f : s.feedback) {
            gpu_write_gp0(0xE6000000u | (f.check ? 2u : 0u));
            gr_wide_feedback_rect(0, f.src_x, f.src_y, f.dst_x, f.dst_y, f.w, f.h, f.r, f.g, f.b, f.raw, f.blend);
        }
        if (!s.feedback.empty()) gpu_write_gp0(0xE6000000u);
    }
    if (gl_side) return {gl_surface(0), gl_surface(512)};
    return {sw_surface(0), sw_surface(512)};
}

std::string differences(const Surface& want, const Surface& got, int* count)
{
    std::string out;
    *count = 0;
    if (want.words.size() != got.words.size()) {
        *count = -1;
        return "sizes differ";
    }
    for (size_t i = 0; i < want.words.size(); i++)
        if (want.words[i] != got.words[i] && (*count)++ < 6) {
            char b[80];
            snprintf(b, sizeof b, " (%d,%d) want %04X got %04X", (int)(i % want.width), (int)(i / want.width),
                     want.words[i], got.words[i]);
            out += b;
        }
    return out;
}

class GlWideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open_window()) << psx_sdl_get_error();
        GL_BACKEND.set_scale(1);
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        sw_renderer_set_scale(1);
        gpu_set_ws_hooks(fake_row());
        g_backdrop = 0;
        saved_on = g_ws_bd_stretch_on, saved_pct = g_ws_bd_stretch_pct;
    }
    void TearDown() override
    {
        g_ws_bd_stretch_on = saved_on, g_ws_bd_stretch_pct = saved_pct;
        gpu_set_ws_hooks(nullptr);
        sw_wide_configure(0, 0);
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    int32_t saved_on = 0, saved_pct = 0;
};

TEST_F(GlWideTest, WideSurfacesEqualTheSoftwareOnesForOneStream)
{
    struct Case {
        const char* what;
        int fast;          // centre copy mode
        bool stretch;      // backdrops stretched 2x
        const char* queue; // PSX_GL_WIDE_QUEUE
    };
    // the centre copy shows VRAM's centre (where a stretched backdrop is
    // drawn unstretched): with it on the centre is VRAM's. The wide pass
    // waits in the draw queue unless the switch says no: the same pixels.
    const Case cases[] = {{"centre drawn, backdrops stretched", 0, true, nullptr},
                          {"centre drawn, drawn at once", 0, true, "0"},
                          {"centre copied", 1, false, nullptr},
                          {"centre copied, drawn at once", 1, false, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        psxtest::set_switch("PSX_GL_WIDE_QUEUE", c.queue);
        g_glhq.wide_queue = -1;
        g_ws_bd_stretch_on = c.stretch;
        g_ws_bd_stretch_pct = 200;
        const std::vector<Step> steps = scene(c.stretch);
        gr_set_backend(GR_BACKEND_SOFTWARE);
        std::vector<Surface> want = run(steps, false);
        if (c.fast) {
            want[0] = with_centre_from(want[0], gpu_get_vram(), 0);
            want[1] = with_centre_from(want[1], gpu_get_vram(), 512);
        }
        sw_wide_configure(0, 0);
        gr_set_backend(GR_BACKEND_OPENGL);
        g_glw.fast = c.fast;
        g_glw.bd_phase_mode = 1;
        const uint64_t queued = g_glhq.cmds, direct = g_glhq.direct;
        const std::vector<Surface> got = run(steps, true);
        gr_wide_configure(0, 0);
        if (c.queue)
            EXPECT_EQ(g_glhq.cmds, queued) << "queued with the switch off";
        else
            EXPECT_GT(g_glhq.cmds - queued, 5u) << "the queue was not used";
        EXPECT_EQ(g_glhq.direct - direct > 5u, c.queue != nullptr);
        for (int k = 0; k < 2; k++) {
            ASSERT_EQ(want[k].width, kCanvas);
            int n = 0;
            const std::string diff = differences(want[k], got[k], &n);
            EXPECT_EQ(n, 0) << "surface " << k << diff;
        }
        // the fixture reaches the margins and writes mask bits there
        int margin = 0, masked = 0;
        for (int y = 0; y < 512; y++)
            for (int x = 0; x < kMargin; x++) {
                const uint16_t p = want[0].words[(size_t)y * kCanvas + x];
                margin += p != 0;
                masked += (p & 0x8000) != 0;
            }
        EXPECT_GT(margin, 2000);
        EXPECT_GT(masked, 200);
    }
    psxtest::set_switch("PSX_GL_WIDE_QUEUE", nullptr);
}

TEST_F(GlWideTest, VramColumnsLandAtKeyLessMarginOnTheCanvas)
{
    // 427 columns with margin 53: a 321-column centre, and VRAM column
    // key + 10 on canvas column 63, drawn or copied
    gr_set_backend(GR_BACKEND_OPENGL);
    g_ws_bd_stretch_on = 0;
    for (int fast : {0, 1}) {
        gpu_init();
        g_glw.fast = fast;
        gr_wide_configure(kCanvas, kMargin);
        gr_wide_set_target(320);
        send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0x687C00FFu, xy(330, 5)});
        const Surface s = gl_surface(320);
        ASSERT_EQ(s.width, kCanvas);
        EXPECT_EQ(s.words[5 * kCanvas + 63], 0x3C1F) << "fast " << fast;
        EXPECT_EQ(s.words[5 * kCanvas + 62], 0) << "fast " << fast;
        EXPECT_EQ(s.words[5 * kCanvas + 64], 0) << "fast " << fast;
        gr_wide_configure(0, 0);
    }
}

TEST_F(GlWideTest, AFifthKeyAndAnOversizedCanvasGetNoSurface)
{
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    gr_wide_configure(400, 40);
    for (int key : {0, 320, 640, 960}) {
        gr_wide_set_target(key);
        EXPECT_NE(g_glw.cur, 0u) << key;
    }
    gr_wide_set_target(100);
    EXPECT_EQ(g_glw.cur, 0u);
    gr_wide_set_target(320); // an existing key still has its surface
    EXPECT_NE(g_glw.cur, 0u);
    // a width change frees them all
    gr_wide_configure(401, 40);
    gr_wide_set_target(100);
    EXPECT_NE(g_glw.cur, 0u);
    // at 8x a 640-column canvas is 5120 wide, past a limit of 4096: refused
    // with one message until the width changes
    const int max_dim = g_glr.gl_max_dim, alloc = g_glr.alloc_scale;
    g_glr.gl_max_dim = 4096, g_glr.alloc_scale = 8;
    testing::internal::CaptureStdout();
    gr_wide_configure(640, 53);
    gr_wide_set_target(0);
    gr_wide_set_target(0);
    const unsigned cur = g_glw.cur;
    gr_wide_configure(650, 53);
    gr_wide_set_target(0);
    const std::string out = testing::internal::GetCapturedStdout();
    g_glr.gl_max_dim = max_dim, g_glr.alloc_scale = alloc;
    EXPECT_EQ(cur, 0u);
    const std::string line =
        "kelvanite: GL native-wide surface 5120x4096 at 8x exceeds the GPU limit 4096; presenting 4:3\n";
    EXPECT_EQ(out, line + "kelvanite: GL native-wide surface 5200x4096 at 8x exceeds the GPU limit 4096; "
                          "presenting 4:3\n");
    gr_wide_configure(0, 0);
}

TEST_F(GlWideTest, ClearsSetColourMaskAndStencilAndReadsNeedASurface)
{
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    g_glw.fast = 0; // the canvas alone, no centre copied from VRAM
    gr_wide_configure(kCanvas, kMargin);
    std::vector<uint32_t> buf((size_t)kCanvas * 512);
    // slot 39 and the feedback copy without surfaces do nothing
    EXPECT_EQ(gr_render_wide_display(buf.data(), kCanvas * 4, 7, 0, 240), 0);
    EXPECT_EQ(g_glw.slot[0].fbo, 0u) << "a read allocated";
    gr_wide_set_target(7);
    gr_wide_clear(7, 0, 512, 0x8000);
    gr_wide_clear_margins(7, 10, 20, 0x001F, 3);
    gr_wide_feedback_rect(7, 0, 0, 0, 0, 50, 50, 128, 128, 128, 1, -1); // its own surface: nothing
    // check-mask keeps every pixel the clear marked
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u, 0xE6000002u, 0x60FFFFFFu, xy(-60, 0),
          wh(200, 40), 0xE6000000u});
    ASSERT_EQ(gr_render_wide_display(buf.data(), kCanvas * 4, 7, 0, 40), kCanvas * 40);
    EXPECT_EQ(buf[0], 0xFF000000u);                   // cleared with the mask bit: kept
    EXPECT_EQ(buf[12 * kCanvas + 0], 0xFFF8F8F8u);    // the margin clear left it unmasked
    EXPECT_EQ(buf[12 * kCanvas + 200], 0xFF000000u);  // outside the rectangle
    EXPECT_EQ(buf[12 * kCanvas + 426], 0xFFF80000u);  // the right margin's clear
    gr_wide_configure(0, 0);
}

TEST_F(GlWideTest, BackdropGateAndStretchFactors)
{
    g_ws_bd_stretch_on = 1;
    g_ws_bd_stretch_pct = 0;
    g_glw.w = kCanvas, g_glw.off = kMargin, g_glw.cur_base = 320, g_glw.bd_phase_mode = 0;
    float s = 0, c = 0;
    wide_bd_scale(1, &s, &c);
    EXPECT_FLOAT_EQ(s, 427.0f / 321.0f);
    EXPECT_FLOAT_EQ(c, 320.0f + 160.5f);
    g_glw.tex_edge_pct = 150;
    wide_bd_scale(2, &s, &c);
    EXPECT_FLOAT_EQ(s, -1.5f);
    // the default tolerance of 24 columns around the picture
    const struct {
        float x0, x1;
        int gate;
    } cases[] = {{320 - 30, 320 + 100, 0}, {320 - 20, 320 + 100, 1}, {320, 320 + 321 + 24, 1}, {320, 320 + 346, 0}};
    for (const auto& k : cases) {
        const float v[] = {k.x0, 0, 0, 0, 0, 0, k.x1, 0, 0, 0, 0, 0, k.x0, 9, 0, 0, 0, 0};
        EXPECT_EQ(gl_wide_prim_gate(v, 3, 6, 0), k.gate) << k.x0 << ".." << k.x1;
    }
    g_ws_bd_stretch_on = 0;
    const float v[] = {330, 0, 0, 0, 0, 0, 340, 0, 0, 0, 0, 0, 335, 9, 0, 0, 0, 0};
    EXPECT_EQ(gl_wide_prim_gate(v, 3, 6, 0), 0);
    gl_wide_reset();
}

TEST_F(GlWideTest, DeferredRebuildLeavesExactlyTheCentrePending)
{
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    gr_wide_configure(kCanvas, kMargin);
    gr_wide_set_target(0);
    const int slot = gl_wide_slot_of(g_glw.cur);
    ASSERT_GE(slot, 0);
    wst_add(slot, -10, 20, 420, 600); // clamped to the canvas
    const GlWideSlot& s = g_glw.slot[slot];
    EXPECT_EQ(s.x0, 0);
    EXPECT_EQ(s.y1, 512);
    const int64_t before = g_glw.wst_rebuilds;
    wst_rebuild(slot, 1);
    EXPECT_EQ(g_glw.wst_rebuilds - before, 2);
    EXPECT_EQ(s.x0, kMargin);
    EXPECT_EQ(s.x1, kCanvas - kMargin);
    EXPECT_EQ(s.y0, 20);
    EXPECT_EQ(g_glw.wst_deferred, 1);
    wst_rebuild(slot, 0);
    EXPECT_GE(s.x0, s.x1) << "a plain rebuild empties the rectangle";
    gr_wide_configure(0, 0);
}

} // namespace

namespace {

// The canvas at the output scale, as the dump slot gives it.
std::vector<uint32_t> dump_at(int key, int scale)
{
    std::vector<uint32_t> out((size_t)kCanvas * scale * 512 * scale);
    int w = 0, h = 0;
    if (glb_wide_dump_full(out.data(), out.size(), &w, &h, key) != (int)out.size()) return {};
    return out;
}

TEST_F(GlWideTest, TheHighResolutionWindowDrawsTheCanvasAsTheWholeSurfaceDoes)
{
    g_ws_bd_stretch_on = 0;
    const std::vector<Step> steps = scene(false);
    std::vector<uint32_t> got[2];
    for (int window = 0; window < 2; window++) {
        gl_renderer_shutdown();
        psxtest::set_switch("PSX_GL_HIRES_WINDOW", window ? "1" : "0");
        GL_BACKEND.set_scale(2);
        testing::internal::CaptureStdout();
        const int ok = gl_renderer_init_context(g_window);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(ok, 1);
        ASSERT_EQ(g_glr.hiw, window);
        ASSERT_EQ(g_glr.out_scale, 2);
        gl_renderer_set_cpu_auth_dual(0);
        gr_set_backend(GR_BACKEND_OPENGL);
        g_glw.fast = 0;
        run(steps, false);
        got[window] = dump_at(0, 2);
        ASSERT_FALSE(got[window].empty());
        gr_wide_configure(0, 0);
    }
    psxtest::set_switch("PSX_GL_HIRES_WINDOW", nullptr);
    int n = 0;
    for (size_t i = 0; i < got[0].size(); i++) n += got[0][i] != got[1][i];
    EXPECT_EQ(n, 0);
}

} // namespace

namespace {

TEST_F(GlWideTest, TheFullStencilSwitchRebuildsWholeSurfacesAtOnce)
{
    struct Case {
        const char* value;
        int64_t calls, deferred;
        bool pending; // the centre stays to rebuild
    };
    // at 2x in centre copy mode the centre waits; with the switch the whole
    // canvas is rebuilt in one call
    const Case cases[] = {{nullptr, 2, 1, true}, {"1", 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        gl_renderer_shutdown();
        psxtest::set_switch("PSX_GL_WIDE_STENCIL_FULL", c.value);
        GL_BACKEND.set_scale(2);
        testing::internal::CaptureStdout();
        const int ok = gl_renderer_init_context(g_window);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(ok, 1);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        gr_wide_configure(kCanvas, kMargin);
        gr_wide_set_target(0);
        const int slot = gl_wide_slot_of(g_glw.cur);
        ASSERT_GE(slot, 0);
        wst_add(slot, 10, 10, 400, 50);
        const int64_t before = g_glw.wst_rebuilds;
        gl_wide_rebuild_stencils();
        EXPECT_EQ(g_glw.wst_rebuilds - before, c.calls);
        EXPECT_EQ(g_glw.wst_deferred, c.deferred);
        const GlWideSlot& s = g_glw.slot[slot];
        EXPECT_EQ(s.x0 < s.x1, c.pending);
        gr_wide_configure(0, 0);
    }
    psxtest::set_switch("PSX_GL_WIDE_STENCIL_FULL", nullptr);
}

} // namespace

namespace {

// Near and far triangles reaching into the left margin, each pair drawn
// so that the later one is behind, at x + dx.
void depth_scene(int dx)
{
    struct Tri {
        int x[3], y[3];
        uint16_t colour;
        float z;
    };
    const Tri tris[] = {
        {{-40, 60, -30}, {10, 20, 120}, 0x001F, 1000}, {{-45, 80, -20}, {30, 40, 90}, 0x03E0, 3000},
        {{200, 372, 250}, {200, 210, 300}, 0x7C00, 2500}, {{-50, 300, 100}, {220, 230, 260}, 0x7FFF, 3500},
        {{-20, 40, -10}, {140, 150, 200}, 0x4210, 1500}, {{-30, 50, 0}, {130, 135, 210}, 0x0210, 1400},
    };
    for (const Tri& t : tris) {
        int x[3];
        for (int i = 0; i < 3; i++) x[i] = t.x[i] + dx;
        GL_BACKEND.set_precise_triangle(1, x[0] * 65536, t.y[0] * 65536, x[1] * 65536, t.y[1] * 65536,
                                        x[2] * 65536, t.y[2] * 65536);
        GL_BACKEND.set_depth_triangle(1, t.z, t.z, t.z);
        const GrTriangle g = gr_flat_record(x[0], t.y[0], x[1], t.y[1], x[2], t.y[2], t.colour);
        GL_BACKEND.draw_flat_triangle(&g);
    }
}

TEST_F(GlWideTest, DepthTestedTrianglesHideOnTheCanvasAsOnVram)
{
    gr_set_backend(GR_BACKEND_OPENGL);
    g_ws_bd_stretch_on = 0;
    gl_renderer_set_pgxp_depth(1);
    const std::vector<uint32_t> state = {0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u,
                                         0xE6000000u};
    // on the canvas of key 0 with the centre drawn
    gpu_init();
    gl_upload_queue(0, 0, 1023, 511);
    g_glw.fast = 0;
    gr_wide_configure(kCanvas, kMargin);
    gr_wide_set_target(0);
    send(state);
    depth_scene(0);
    const Surface canvas = gl_surface(0);
    gr_wide_configure(0, 0);
    // the same triangles moved by the margin onto VRAM alone
    gpu_init();
    gl_upload_queue(0, 0, 1023, 511);
    send(state);
    depth_scene(kMargin);
    gl_flush_all(GL_SITE_PUBLIC);
    std::vector<uint8_t> px((size_t)kCanvas * 512 * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.hr_fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, kCanvas, 512, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl_renderer_set_pgxp_depth(0);
    Surface vram{std::vector<uint16_t>((size_t)kCanvas * 512), kCanvas};
    for (size_t i = 0; i < vram.words.size(); i++) {
        const uint8_t* p = &px[i * 4];
        vram.words[i] = (uint16_t)((p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (p[3] >= 128 ? 0x8000 : 0));
    }
    ASSERT_EQ(canvas.width, kCanvas);
    int n = 0;
    const std::string diff = differences(vram, canvas, &n);
    EXPECT_EQ(n, 0) << diff;
    // the fixture hides a later triangle: the near green one stays in front
    EXPECT_EQ(canvas.words[(size_t)60 * kCanvas + 20], 0x001F);
}

} // namespace

