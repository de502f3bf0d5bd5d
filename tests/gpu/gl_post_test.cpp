// The post-effect pipeline in a real window (Xvfb + Mesa): on one GP0
// stream, bloom changes the picture only inside the additive (marked)
// areas and FXAA only at edges, against the software back end's picture of
// the same stream; the marks follow later draws; small areas run nothing;
// live overrides, generated frames, the user preset's failures and the
// environment switches.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "gpu/gl_backend.h"
#include "gpu/gl_post.h"
#include "gpu/gl_present.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram.h"
#include "gpu/present_neighbours.h"
#include "support/gl_window.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace {

constexpr int kWinW = 640, kWinH = 480;
// Opened by the first test that needs it and shared by the later ones; the GL context is set up
// and shut down per test.
PsxSdlWindow* g_window;

// The last picture handed to write_png, three bytes per pixel, in the same row order as
// software_picture.
std::vector<uint8_t> s_shot;
// One request for a shot. take clears it, so a single present is captured per gl_picture call.
bool s_pending;
int take(char* path, size_t size)
{
    // Returning 0 tells the presenter that no shot is wanted. The size check keeps the 6-byte
    // copy, terminator included, within the caller's buffer.
    if (!s_pending || size < 8) return 0;
    s_pending = false;
    memcpy(path, "x.png", 6);
    return 1;
}
int write_png(const char*, int w, int h, const uint8_t* rgb)
{
    s_shot.assign(rgb, rgb + (size_t)w * h * 3);
    return 1;
}
void done(int) {}
GpuPresentNeighbours s_row;

// GP0 packs a vertex or a size as y in the high half and x in the low half; the masks keep 11 bits
// of each, so a negative value wraps into its two's complement form.
uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

// The additive rectangle (VRAM 200..279 x 100..179) is the only bloom
// source; the bright opaque one beside it is 2D and is not.
constexpr int kAddX = 200, kAddY = 100, kAddW = 80, kAddH = 80;
std::vector<uint32_t> stream()
{
    // The blend mode set by the 0xE1 word has to come before the 0x62 rectangle that uses it. In
    // 5-bit channels the grey fill is 0x30 >> 3 = 6 and the added colour 0x90 >> 3 = 18. The area
    // becomes 24, or 198 once widened, which leaves room below 255 for a glow to show.
    return {0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u,        // draw area 320 x 240
            0x02303030u, xy(0, 0), xy(320, 240),                                // dark grey
            0x60C0C0C0u, xy(20, 20), xy(60, 60),                                // bright, opaque
            0x300000FFu, xy(20, 200), 0x0000FF00u, xy(150, 110), 0x00FF0000u, xy(90, 235),
            0xE1000020u,                                                        // semi mode 1: add
            0x62909090u, xy(kAddX, kAddY), xy(kAddW, kAddH)};
}

void feed(const std::vector<uint32_t>& w)
{
    for (uint32_t x : w) gpu_write_gp0(x);
}

// Repeating the top bits in the low ones maps 0 to 0 and 31 to 255, where a plain shift would stop
// at 248.
uint8_t widen(uint32_t c) { return (uint8_t)((c << 3) | (c >> 2)); }

// The software back end's picture, widened, 2 x 2 per pixel, rows top first.
std::vector<uint8_t> software_picture(const std::vector<uint32_t>& words)
{
    gr_set_backend(GR_BACKEND_SOFTWARE);
    // Starting the GPU afresh keeps the drawing state of an earlier stream out of this one. Both
    // picture functions do this after choosing their back end.
    gpu_init();
    feed(words);
    std::vector<uint8_t> rgb((size_t)kWinW * kWinH * 3);
    const uint16_t* v = gpu_get_vram();
    for (int y = 0; y < kWinH; ++y)
        for (int x = 0; x < kWinW; ++x) {
            // VRAM rows are 1024 halfwords apart. Halving both coordinates repeats each pixel in a
            // 2 x 2 block, so 320 x 240 fills the window.
            const uint16_t c = v[(y / 2) * 1024 + x / 2];
            uint8_t* o = &rgb[((size_t)y * kWinW + x) * 3];
            // Red sits in the lowest five bits, then green, then blue; the shift binds tighter
            // than the mask.
            o[0] = widen(c & 31), o[1] = widen(c >> 5 & 31), o[2] = widen(c >> 10 & 31);
        }
    return rgb;
}

std::vector<uint8_t> gl_picture(const std::vector<uint32_t>& words)
{
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    feed(words);
    s_pending = true;
    // If the present takes no shot, the result stays empty and the callers' size checks catch it,
    // instead of an old picture being compared.
    s_shot.clear();
    // Without this the presenter may skip a picture it regards as unchanged, and a skipped present
    // takes no shot.
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    return s_shot;
}

// The integer weights add up to 1000, so the result stays within 0..255 and equal colours give
// equal values.
int luma(const uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }

// 1 where the picture has a luma edge within one pixel.
bool near_edge(const std::vector<uint8_t>& pic, int x, int y)
{
    // Starting from the opposite extremes lets the first pixel read set both bounds. The centre
    // pixel is part of the 3 x 3 block, so at least one is read.
    int lo = 255, hi = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= kWinW || yy >= kWinH) continue;
            const int l = luma(&pic[((size_t)yy * kWinW + xx) * 3]);
            lo = l < lo ? l : lo, hi = l > hi ? l : hi;
        }
    // The smallest luma difference counts as an edge, which makes this a generous mask for what
    // FXAA may touch.
    return hi > lo;
}

int count(const std::string& text, const std::string& line)
{
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches would be counted
    // too.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

bool in_additive(int x, int y)
{
    // VRAM coordinates are doubled to window pixels: x 400..559 and y 200..359, or 160 x 160 =
    // 25600 pixels.
    return x >= 2 * kAddX && x < 2 * (kAddX + kAddW) && y >= 2 * kAddY && y < 2 * (kAddY + kAddH);
}

// inside_add counts changes in the additive area whether or not the caller allows them; outside
// counts the changes it does not allow.
struct Diff {
    int changed = 0, outside = 0, inside_add = 0;
    std::string first_outside;
};
template <class Allowed>
Diff diff(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got, Allowed allowed)
{
    Diff d;
    for (int y = 0; y < kWinH; ++y)
        for (int x = 0; x < kWinW; ++x) {
            const size_t i = ((size_t)y * kWinW + x) * 3;
            if (memcmp(&want[i], &got[i], 3) == 0) continue;
            ++d.changed;
            if (in_additive(x, y)) ++d.inside_add;
            // The short circuit leaves the counter alone for allowed pixels, and the old value 0
            // marks the first bad one, whose position is kept for the failure message.
            if (!allowed(x, y) && d.outside++ == 0)
                d.first_outside = std::to_string(x) + "," + std::to_string(y);
        }
    return d;
}

class PostEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window survives TearDown, so it is opened again only if an earlier attempt returned
        // null.
        if (!g_window) g_window = psxtest::open_gl_window("gl post test", kWinW, kWinH);
        ASSERT_NE(g_window, nullptr) << psx_sdl_get_error();
        gl_present_reset();
        gl_post_reset();
        // The neutral row supplies the entries this test does not replace. s_row has static
        // storage, so its address stays valid after SetUp returns.
        s_row = *gpu_present_neighbours_neutral();
        s_row.shot_take = take;
        s_row.shot_write_png = write_png;
        s_row.shot_done = done;
        gpu_present_neighbours_set(&s_row);
        GL_BACKEND.set_scale(1);
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        gl_renderer_set_cpu_auth_dual(0);
    }
    void TearDown() override
    {
        gl_renderer_shutdown();
        gl_renderer_set_post_aa(0);
        gl_post_reset();
        gr_set_backend(GR_BACKEND_SOFTWARE);
        gpu_present_neighbours_set(nullptr);
        // TearDown also runs after a failed ASSERT, so a switch set by a test that stopped early
        // does not reach the next one.
        for (const char* s : {"PSX_BLOOM", "PSX_POST_SHADER"}) psxtest::set_switch(s, nullptr);
    }
};

TEST_F(PostEffects, WithoutEffectsThePresenterRunsNoChain)
{
    const std::vector<uint8_t> sw = software_picture(stream());
    EXPECT_EQ(postfx_wanted(), 0);
    const std::vector<uint8_t> gl = gl_picture(stream());
    ASSERT_EQ(gl.size(), sw.size());
    // Nothing is allowed to differ here, and changed counts each differing pixel of the window.
    EXPECT_EQ(diff(sw, gl, [](int, int) { return false; }).changed, 0);
    // The counter was cleared in SetUp, so zero covers this whole test.
    EXPECT_EQ(g_glpost.builds, 0u) << "no pass was built";
}

TEST_F(PostEffects, BloomChangesOnlyTheMarkedBrightAreaAndFxaaOnlyEdges)
{
    const std::vector<uint8_t> sw = software_picture(stream());
    struct Case {
        const char* what;
        float bloom;
        int aa;
    } cases[] = {{"bloom", 1.0f, 0}, {"fxaa", 0.0f, 1}, {"fxaa_hq", 0.0f, 2}, {"bloom and fxaa", 1.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gl_renderer_set_bloom(c.bloom);
        gl_renderer_set_post_aa(c.aa);
        const std::vector<uint8_t> gl = gl_picture(stream());
        ASSERT_EQ(gl.size(), sw.size());
        // With both effects on, a change is acceptable in either region. The edges come from the
        // software picture, which no effect has touched.
        const Diff d = diff(sw, gl, [&](int x, int y) {
            return (c.bloom > 0 && in_additive(x, y)) || (c.aa && near_edge(sw, x, y));
        });
        // Guards against an effect that silently does nothing, since that would pass the outside
        // check.
        EXPECT_GT(d.changed, 0);
        EXPECT_EQ(d.outside, 0) << "first changed pixel outside the edges and marks: " << d.first_outside;
        // FXAA may touch just the one-pixel rim of the flat additive square, 160 * 160 - 158 * 158
        // = 636 pixels, which stays under 1000. A glow over the area changes far more of its
        // 25600.
        if (c.bloom > 0) EXPECT_GT(d.inside_add, 1000) << "the bright additive area glows";
        else EXPECT_LT(d.inside_add, 1000) << "FXAA leaves the flat inside alone";
    }
    EXPECT_GT(g_glpost.bloom_passes, 0u);
    EXPECT_GT(g_glpost.paa_passes, 0u);
}

TEST_F(PostEffects, AnOpaqueDrawOverAMarkClearsIt)
{
    std::vector<uint32_t> words = stream();
    // an opaque 2D rectangle of the same colour over the additive one
    const std::vector<uint32_t> cover = {0x60C0C0C0u, xy(kAddX, kAddY), xy(kAddW, kAddH)};
    // The cover is drawn last. Its C0 channels give 24, the same as 6 + 18 beneath, so the colour
    // cannot reveal a mark that was left behind; only the glow could.
    words.insert(words.end(), cover.begin(), cover.end());
    const std::vector<uint8_t> sw = software_picture(words);
    gl_renderer_set_bloom(1.0f);
    const std::vector<uint8_t> gl = gl_picture(words);
    ASSERT_EQ(gl.size(), sw.size());
    EXPECT_EQ(diff(sw, gl, [](int, int) { return false; }).changed, 0);
}

TEST_F(PostEffects, AnOverrideOfTheStrengthReachesTheCompositePass)
{
    const std::vector<uint8_t> sw = software_picture(stream());
    gl_renderer_set_bloom(1.0f);
    // The override is set after the bloom strength of 1 and still wins, so the bloom is on yet
    // contributes nothing.
    psx_host_set_post_uniform("u_strength", 0.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<uint8_t> gl = gl_picture(stream());
    EXPECT_EQ(diff(sw, gl, [](int, int) { return false; }).changed, 0) << "strength 0 adds nothing";
    // names the table refuses
    psx_host_set_post_uniform("", 1, 1, 1, 1);
    psx_host_set_post_uniform("u_x", NAN, 0, 0, 0);
    // The name is already in the table, so this replaces its value rather than adding a second
    // entry.
    psx_host_set_post_uniform("u_strength", 0.5f, 0, 0, 0);
    char buf[256];
    const int n = gl_renderer_post_shader_debug(buf, sizeof buf);
    // The text shows a single entry: the empty name and the NaN value left no trace, and 0.5 took
    // the place of the earlier 0.
    EXPECT_EQ(std::string(buf), "\"path\":\"\",\"status\":\"\",\"uniforms\":{\"u_strength\":[0.5,0,0,0]}");
    EXPECT_EQ(n, (int)strlen(buf));
    // A text that does not fit is dropped whole, with length 0 and an empty string, so a caller
    // never gets half of it.
    EXPECT_EQ(gl_renderer_post_shader_debug(buf, 20), 0) << "does not fit";
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(PostEffects, AreasBelowEightPixelsRunNothingAndGeneratedFramesReuse)
{
    gl_renderer_set_bloom(1.0f);
    gl_renderer_set_post_aa(1);
    gl_picture(stream());
    const uint64_t bloom = g_glpost.bloom_passes, paa = g_glpost.paa_passes, reused = g_glpost.reused;
    // The counters began at zero in SetUp, so one full picture accounts for exactly one run of
    // each effect.
    ASSERT_EQ(bloom, 1u);
    ASSERT_EQ(paa, 1u);
    // clipped to the window first: 12 wide from -5 leaves 7
    const int rects[][4] = {{0, 0, 7, 100}, {-5, 0, 12, 100}, {0, kWinH - 7, 100, 50}};
    // Each rectangle ends up one pixel short of the limit of 8: 7 wide as given, -5 + 12 = 7 wide,
    // and 480 - 473 = 7 high.
    for (const int* r : rects) postfx_present(1, 1, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(g_glpost.bloom_passes, bloom);
    EXPECT_EQ(g_glpost.paa_passes, paa);
    // a generated frame: no FXAA, the bloom's seven reuse passes skipped
    postfx_present(0, 0, 0, 0, kWinW, kWinH);
    // This counter rises by one for a whole bloom run, so it still advances when most of the run's
    // passes are reused.
    EXPECT_EQ(g_glpost.bloom_passes, bloom + 1);
    EXPECT_EQ(g_glpost.paa_passes, paa);
    EXPECT_EQ(g_glpost.reused, reused + 7);
}

TEST_F(PostEffects, BloomStrengthFromTheSwitchIsClamped)
{
    struct Case {
        const char* env;
        float arg, want;
    } cases[] = {{nullptr, 0.5f, 0.5f}, {nullptr, 3.0f, 2.0f}, {nullptr, -1.0f, 0.0f}, {nullptr, NAN, 0.0f},
                 {"3", 0.5f, 2.0f},      {"-2", 0.5f, 0.0f},    {"1.25", 0.0f, 1.25f}, {"", 0.75f, 0.75f}};
    // A set switch wins over the argument and is clamped to 0..2 like it, while an empty one
    // counts as unset. There is no reset between cases, so each call has to see the switch as it
    // stands.
    for (const Case& c : cases) {
        psxtest::set_switch("PSX_BLOOM", c.env);
        // The return value tells whether bloom ends up on, judged by the clamped strength: -1 and
        // NaN both end at 0 and return 0.
        EXPECT_EQ(gl_renderer_set_bloom(c.arg), c.want > 0 ? 1 : 0) << (c.env ? c.env : "unset");
        EXPECT_EQ(gl_renderer_get_bloom(), c.want) << (c.env ? c.env : "unset") << " " << c.arg;
    }
}

TEST_F(PostEffects, AUserPassThatDoesNotCompileIsOffUntilThePathIsSetAgain)
{
    psxtest::TempDir dir("gl_post");
    // The temporary streams close at the end of their statements, so both files are complete
    // before the preset is read.
    std::ofstream(dir / "bad.glsl") << "void main() { o = nonsense; }\n";
    std::ofstream(dir / "bad.pfx") << "pfx 1\npass broken\n  shader bad.glsl\n  input u_tex source\n";
    const std::string path = (dir / "bad.pfx").string();
    gl_renderer_set_post_shader(path.c_str());
    // Setting the path only parses the preset. The shader is compiled when a picture is presented,
    // so at this point the bad one still counts as loaded.
    EXPECT_EQ(gl_renderer_post_shader_loaded(), 1) << "parsed";
    testing::internal::CaptureStdout();
    gl_picture(stream());
    // The second picture shows that the failure is remembered: a new attempt would print the line
    // again.
    gl_picture(stream());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "kelvanite: post effect '" + path + "' pass 'broken' did not compile; effect off\n";
    EXPECT_EQ(count(out, line), 1) << "once, not retried:\n" << out;
    EXPECT_EQ(gl_renderer_post_shader_loaded(), 0);
    EXPECT_STREQ(g_glpost.user_status, "pass 'broken' did not compile");
    // the same path again retries
    testing::internal::CaptureStdout();
    gl_renderer_set_post_shader(path.c_str());
    gl_picture(stream());
    EXPECT_EQ(count(testing::internal::GetCapturedStdout(), line), 1);
}

TEST_F(PostEffects, AUserPresetRunsAndTheSwitchWinsOverLaterPaths)
{
    psxtest::TempDir dir("gl_post");
    // inverts the picture: every pixel changes
    std::ofstream(dir / "inv.pfx") << "pfx 1\npass inv\n  shader inv.glsl\n  input u_tex source\n";
    std::ofstream(dir / "inv.glsl") << "void main() { o = vec4(1.0 - texture(u_tex, v_uv).rgb, 1.0); }\n";
    const std::vector<uint8_t> sw = software_picture(stream());
    psxtest::set_switch("PSX_POST_SHADER", (dir / "inv.pfx").string().c_str());
    // An empty path would mean no preset, but the switch supplies its own. The next call names a
    // file that was not written, so loading it would fail the checks below.
    gl_renderer_set_post_shader("");
    gl_renderer_set_post_shader((dir / "other.pfx").string().c_str());
    EXPECT_EQ(std::string(g_glpost.user_path), (dir / "inv.pfx").string());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    const std::vector<uint8_t> gl = gl_picture(stream());
    ASSERT_EQ(gl.size(), sw.size());
    int wrong = 0;
    // The inverse is exact in 8 bits: the grey fill widens from 6 to 49 and must come out as 206.
    for (size_t i = 0; i < sw.size(); ++i) wrong += gl[i] != 255 - sw[i];
    EXPECT_EQ(wrong, 0) << "the inverted picture, in the right orientation";
}

} // namespace
