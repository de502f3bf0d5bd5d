// The OpenGL presenter in a real window (Xvfb + Mesa): a GP0 stream drawn
// on GL and presented equals the software back end's VRAM of the same
// stream widened to 8 bits, pixel for pixel in the window; the skip rule
// and the forced presents after an invalidate; hold-last; the present
// log's records and probes; screenshots, bursts and the generated-only
// switch without frame generation; the bezel.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_present.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram.h"
#include "gpu/present_neighbours.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"
#include "support/gl_window.h"
#include "support/switches.h"

namespace {

constexpr int kWinW = 640, kWinH = 480;
PsxSdlWindow* g_window;

bool open_window()
{
    // Opened once and shared by the tests at both scales; each test brings its own GL context up
    // and down.
    if (!g_window) g_window = psxtest::open_gl_window("gl present test", kWinW, kWinH);
    return g_window != nullptr;
}

// What the presenter asked of the host.
struct Shots {
    // The path of the shot being asked for; empty means that none is. take hands it out once.
    std::string pending;
    std::vector<std::string> written;
    std::vector<uint8_t> last_rgb;
    int last_w = 0, last_h = 0;
    // One entry per finished request with its result, so a test can tell a missing answer from a
    // failed or repeated one.
    std::vector<int> done;
} s_shots;

int take(char* path, size_t size)
{
    // The terminator has to fit as well. A path that does not fit stays pending and is not cut.
    if (s_shots.pending.empty() || s_shots.pending.size() + 1 > size) return 0;
    memcpy(path, s_shots.pending.c_str(), s_shots.pending.size() + 1);
    s_shots.pending.clear();
    return 1;
}
int write_png(const char* path, int w, int h, const uint8_t* rgb)
{
    s_shots.written.push_back(path);
    s_shots.last_rgb.assign(rgb, rgb + (size_t)w * h * 3);
    s_shots.last_w = w;
    s_shots.last_h = h;
    return 1;
}
void done(int ok) { s_shots.done.push_back(ok); }

GpuPresentNeighbours s_row;

// Negative positions wrap to 11 bits, as GP0 expects: -50 becomes 1998, which the GPU sign-extends
// back to -50.
uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

// Hashed background, a fill, a gouraud triangle and a flat quad.
std::vector<uint32_t> picture_stream()
{
    // The fill starts and ends on multiples of 16 because GP0 fills work in 16-pixel steps. The
    // quad's corners go in Z order, with the last two at the bottom left and right.
    return {0x02203040u, xy(16, 16), xy(64, 48),
            0x300000FFu, xy(20, 200), 0x0000FF00u, xy(300, 20), 0x00FF0000u, xy(160, 239),
            0x28808080u, xy(200, 100), xy(310, 100), xy(200, 230), xy(310, 230)};
}

void background(uint16_t* v)
{
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 1024; x++) v[y * 1024 + x] = (uint16_t)((((uint32_t)x * 73856093u) ^ ((uint32_t)y * 19349663u)) >> 9 & 0x7FFF);
}

void feed(const std::vector<uint32_t>& words)
{
    for (uint32_t w : words) gpu_write_gp0(w);
}

uint8_t widen(uint32_t c) { return (uint8_t)((c << 3) | (c >> 2)); }

// The parameter is the internal scale; the window size and the expected pixels are the same for
// each value.
class GlPresent : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open_window()) << psx_sdl_get_error();
        s_shots = Shots{};
        gl_present_reset();
        s_row = *gpu_present_neighbours_neutral();
        s_row.shot_take = take;
        s_row.shot_write_png = write_png;
        s_row.shot_done = done;
        gpu_present_neighbours_set(&s_row);
        GL_BACKEND.set_scale(GetParam());
        // The context has to exist before the OpenGL back end is selected and the GPU started on
        // it.
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        gl_renderer_set_cpu_auth_dual(0);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        background(gpu_get_vram());
        // The background was written straight into the CPU's VRAM and not through GP0, so the
        // whole area, given as inclusive corners, is queued for upload to the GL surface.
        gl_upload_queue(0, 0, 1023, 511);
    }
    void TearDown() override
    {
        // The context is shut down while the OpenGL back end is still selected; the software one
        // then takes over for whatever runs next.
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
        gpu_present_neighbours_set(nullptr);
        for (const char* s : {"PSX_PRESENT_SHOT_BURST", "PSX_PRESENT_SHOT_GENERATED", "PSX_GL_PRESENT_PROBE"})
            psxtest::set_switch(s, nullptr);
    }
};

TEST_P(GlPresent, TheWindowShowsTheSoftwareRasterisersPictureOfTheSameStream)
{
    // the software back end's VRAM of the stream
    gr_set_backend(GR_BACKEND_SOFTWARE);
    gpu_init();
    background(gpu_get_vram());
    feed(picture_stream());
    // A copy is needed because the second run starts the GPU again and overwrites the same VRAM.
    const std::vector<uint16_t> sw(gpu_get_vram(), gpu_get_vram() + 1024 * 512);
    // the same stream on GL, presented at 1x nearest into 640 x 480: 2 x 2 per pixel
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    background(gpu_get_vram());
    gl_upload_queue(0, 0, 1023, 511);
    feed(picture_stream());
    // The request has to be in place before the present, which is when the presenter asks for it.
    s_shots.pending = "shot.png";
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    ASSERT_EQ(s_shots.done, std::vector<int>({1}));
    ASSERT_EQ(s_shots.last_w, kWinW);
    ASSERT_EQ(s_shots.last_h, kWinH);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kWinH; ++y)
        for (int x = 0; x < kWinW; ++x) {
            // Each VRAM pixel covers a 2 x 2 block of the window, so halving the window position
            // finds its source.
            const uint16_t c = sw[(y / 2) * 1024 + x / 2];
            const uint8_t want[3] = {widen(c & 31), widen(c >> 5 & 31), widen(c >> 10 & 31)};
            const uint8_t* got = &s_shots.last_rgb[((size_t)y * kWinW + x) * 3];
            // wrong counts each mismatch, but the text is built for the first one alone, where the
            // old count is 0.
            if (memcmp(want, got, 3) != 0 && wrong++ == 0)
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") want " + std::to_string(want[0]) + "," +
                        std::to_string(want[1]) + "," + std::to_string(want[2]) + " got " + std::to_string(got[0]) +
                        "," + std::to_string(got[1]) + "," + std::to_string(got[2]);
        }
    EXPECT_EQ(wrong, 0) << first;
    // The sequence number is that of the next present, so one less names the latest record. Its
    // kind is 0 for a VRAM present; the tests below see 1 for the wide surface and 3 for a blank.
    const GlPresentRecord* r = gl_renderer_present_record(gl_renderer_present_seq() - 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, 0);
    EXPECT_EQ(r->dst_w, kWinW);
    EXPECT_EQ(r->dst_h, kWinH);
}

TEST_P(GlPresent, TheWidePictureIsPresentedFromItsSurface)
{
    EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 0) << "no surface yet";
    // a 426-wide canvas with 53 columns each side; red in the left strip,
    // blue in the right one
    gr_wide_configure(426, 53);
    gr_wide_set_target(0);
    // The drawing area is opened to all of VRAM. The centre is filled with F0, which is red 30, so
    // it can be told from the strip's red 31.
    feed({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0x020000F0u, xy(0, 0), xy(320, 240)});
    // The first rectangle spans x -50..9, canvas columns 3..62, and so reaches into the left
    // strip, columns 0..52. The second spans 330..369, canvas columns 383..422, inside the right
    // strip, which starts at 373.
    feed({0x600000F8u, xy(-50, 80), (40u << 16) | 60u, 0x60F80000u, xy(330, 80), (40u << 16) | 40u});
    gl_renderer_set_display_aspect(16, 9);
    s_shots.pending = "shot.png";
    ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
    ASSERT_EQ(s_shots.done, std::vector<int>({1}));
    const GlPresentRecord* r = gl_renderer_present_record(gl_renderer_present_seq() - 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, 1);
    // 16:9 in 640 x 480: 640 x 360 from row 60; canvas column c at 640 c / 426
    auto at = [&](int canvas_x, int y) {
        // Adding a half aims at the middle of the canvas pixel, away from the blend between
        // neighbours. Canvas (23, 100) lands on window column 35 and row 60 + 150 = 210.
        const int wx = (int)((canvas_x + 0.5) * kWinW / 426), wy = 60 + (int)((y + 0.5) * 360 / 240);
        const uint8_t* p = &s_shots.last_rgb[((size_t)wy * kWinW + wx) * 3];
        // as 5-bit channels
        return (uint32_t)(p[0] >> 3) | (uint32_t)(p[1] >> 3) << 5 | (uint32_t)(p[2] >> 3) << 10;
    };
    EXPECT_EQ(at(53 - 30, 100), 31u) << "red in the left strip";
    EXPECT_EQ(at(53 + 340, 100), 31u << 10) << "blue in the right strip";
    EXPECT_EQ(at(53 + 160, 100), 30u) << "the centre's fill";
    // The aspect is a setting of the renderer, not of this present, so 4:3 is put back for the
    // tests that follow.
    gl_renderer_set_display_aspect(4, 3);
}

TEST_P(GlPresent, AnUnchangedPictureIsSkippedAndAnInvalidateForcesEight)
{
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    const uint64_t after_first = gl_renderer_present_seq();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    // A skipped present gets no record, so an unchanged sequence number means that nothing was
    // shown.
    EXPECT_EQ(after_first, gl_renderer_present_seq()) << "nothing changed: skipped";
    EXPECT_EQ(1u, g_glp.track.skips);
    // a draw inside the picture defeats the skip; one outside does not
    feed({0x02FF0000u, xy(600, 300), xy(16, 16)});
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    EXPECT_EQ(after_first, gl_renderer_present_seq());
    feed({0x02FF0000u, xy(100, 100), xy(16, 16)});
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    EXPECT_EQ(after_first + 1, gl_renderer_present_seq());
    gl_renderer_invalidate_present();
    for (int i = 0; i < 10; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    // One present came from the draw and eight were forced; the last two of the ten calls are
    // skipped again.
    EXPECT_EQ(after_first + 1 + 8, gl_renderer_present_seq());
}

TEST_P(GlPresent, HoldLastNeedsAPresentAndKeepsTheLogAsItIs)
{
    EXPECT_EQ(0, gl_renderer_present_hold_last()) << "nothing held before any present";
    // A blank counts as a present, so it is enough to give hold-last a frame to show.
    gl_renderer_present_blank();
    const GlPresentRecord* r = gl_renderer_present_record(gl_renderer_present_seq() - 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, 3);
    EXPECT_EQ(r->dst_w, kWinW);
    EXPECT_EQ(r->dst_h, kWinH);
    // Presents and swaps are counted apart: hold-last swaps the window once more but adds no
    // record, so just the second number moves.
    const uint64_t seq = gl_renderer_present_seq(), swaps = g_glp.swaps_total;
    EXPECT_EQ(1, gl_renderer_present_hold_last());
    EXPECT_EQ(seq, gl_renderer_present_seq()) << "hold-last logs no present";
    EXPECT_EQ(swaps + 1, g_glp.swaps_total);
    gl_renderer_invalidate_present();
    EXPECT_EQ(0, gl_renderer_present_hold_last()) << "an invalidate drops the held frame";
}

TEST_P(GlPresent, TheProbeReadsTheWindowAndTheSurfaceCentres)
{
    psxtest::set_switch("PSX_GL_PRESENT_PROBE", "1");
    feed({0x020000F8u, xy(0, 0), xy(320, 240)}); // red 31
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    const GlPresentRecord* r = gl_renderer_present_record(gl_renderer_present_seq() - 1);
    ASSERT_NE(r, nullptr);
    // The window holds the widened value, 31 to 255, while the surface below keeps the plain
    // shift, 31 << 3 = 248. The two probes are therefore expected to differ.
    EXPECT_EQ(r->win_rgb[0], 255);
    EXPECT_EQ(r->win_rgb[1], 0);
    EXPECT_EQ(r->win_rgb[2], 0);
    EXPECT_EQ(r->vram_valid, 1);
    EXPECT_EQ(r->vram_rgb[0], 248) << "the surface holds 31 << 3";
    EXPECT_EQ(r->gl_error, 0);
}

// Generated-only shots: frame generation is off here, so the real frame
// serves the request instead of leaving it pending.
TEST_P(GlPresent, AGeneratedOnlyShotIsServedWithoutFrameGeneration)
{
    psxtest::set_switch("PSX_PRESENT_SHOT_GENERATED", "1");
    s_shots.pending = "gen.png";
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    EXPECT_EQ(s_shots.done, std::vector<int>({1}));
    EXPECT_EQ(s_shots.written, std::vector<std::string>({"gen.png"}));
}

TEST_P(GlPresent, ABurstHoldsItsFramesAndWritesThemNumbered)
{
    psxtest::set_switch("PSX_PRESENT_SHOT_BURST", "3");
    // In a burst the requested path serves as a prefix, to which the frame number and a suffix are
    // added.
    s_shots.pending = "b";
    for (int i = 0; i < 2; ++i) gl_renderer_present_blank();
    EXPECT_TRUE(s_shots.done.empty()) << "two of three frames held";
    gl_renderer_present_blank();
    // The burst answers its request once, after the last frame, and not once per file.
    EXPECT_EQ(s_shots.done, std::vector<int>({1}));
    EXPECT_EQ(s_shots.written, std::vector<std::string>({"b_00_r_f0.png", "b_01_r_f0.png", "b_02_r_f0.png"}));
}

TEST_P(GlPresent, TheBezelFillsTheBarsBehindThePicture)
{
    std::vector<uint8_t> red(2 * 2 * 4);
    // Red and alpha are set to 255 in each pixel and the rest stays 0, which gives an opaque red
    // image.
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    ASSERT_EQ(1, gl_renderer_set_bezel(red.data(), 2, 2));
    EXPECT_EQ(1, gl_renderer_has_bezel());
    feed({0x0200FF00u, xy(0, 0), xy(320, 240)}); // green picture
    // 16:9 in 640 x 480: 640 x 360 with 60-row bars above and below
    gl_renderer_set_display_aspect(16, 9);
    s_shots.pending = "bezel.png";
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    ASSERT_EQ(s_shots.done, std::vector<int>({1}));
    auto px = [](int x, int y) { return &s_shots.last_rgb[((size_t)y * kWinW + x) * 3]; };
    // Row 5 lies in the top bar, rows 0..59, and row 475 in the bottom one, rows 420..479. Testing
    // both shows that the bezel covers the whole window and not just one side.
    EXPECT_EQ(px(5, 5)[0], 255) << "the bar shows the bezel";
    EXPECT_EQ(px(5, kWinH - 5)[0], 255);
    EXPECT_EQ(px(320, 240)[0], 0) << "the picture covers it";
    EXPECT_EQ(px(320, 240)[1], 255);
    // A null image of size 0 removes the bezel, and the call reports success for that as well.
    EXPECT_EQ(1, gl_renderer_set_bezel(nullptr, 0, 0));
    EXPECT_EQ(0, gl_renderer_has_bezel());
}

// Each test runs at scale 1 and at scale 2 with the same expectations, so a larger internal
// surface must not change what the window shows.
INSTANTIATE_TEST_SUITE_P(Scales, GlPresent, ::testing::Values(1, 2));

} // namespace
