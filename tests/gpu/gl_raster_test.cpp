// The OpenGL back end against the software rasteriser: one GP0 stream of
// untextured primitives drawn by both, the GL surface read back and
// compared word for word with the software back end's VRAM (at scales 2
// and 4 the sample of each VRAM pixel's first surface pixel, which GL
// takes at the 1x position). Runs under a real X server with Mesa.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_banks.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_hd_cache.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_mod_packets.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "gpu/gpu_vram.h"
#include "gpu/gpu_ws_hooks.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"
#include "gpu/sw_renderer.h"
#include "support/gl_window.h"
#include "support/switches.h"

namespace {

constexpr int kW = 1024, kH = 512;
using Vram = std::vector<uint16_t>;

PsxSdlWindow* g_window;

bool open_window()
{
    if (!g_window) g_window = psxtest::open_gl_window("gl test", 64, 64);
    return g_window != nullptr;
}

// Background: hashed colours with the mask bit set on a checkerboard of
// 4 x 4 blocks, so that the check-mask rule has pixels to keep.
void background(uint16_t* v)
{
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            // hashed, so that no channel's parity follows the dither cells
            const uint32_t h = ((uint32_t)x * 73856093u) ^ ((uint32_t)y * 19349663u);
            uint16_t c = (uint16_t)((h >> 9) & 0x7FFF);
            if (((x >> 2) ^ (y >> 2)) & 1) c |= 0x8000;
            v[y * kW + x] = c;
        }
}

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }
uint32_t rgb(int r, int g, int b) { return (uint32_t)(r & 255) | (uint32_t)(g & 255) << 8 | (uint32_t)(b & 255) << 16; }

struct DrawSetup {
    int blend; // -1 opaque, 0..3
    int set, check, dither;
};

// The primitives of one stream; shaded colours pass through col() so the
// dithered expectation can swap them for offset ones.
std::vector<uint32_t> stream(const DrawSetup& s, bool uniform_shade, int offset)
{
    auto col = [&](int r, int g, int b) {
        if (uniform_shade) r = g = b = 0x7E; // one colour: the dither is predictable
        auto c = [&](int v) { v += offset; return v < 0 ? 0 : v > 255 ? 255 : v; };
        return rgb(c(r), c(g), c(b));
    };
    const uint32_t semi = s.blend >= 0 ? 0x02000000u : 0;
    std::vector<uint32_t> w;
    // draw mode: blend mode in bits 5-6, dither bit 9; area, offset, mask
    w.push_back(0xE1000000u | ((uint32_t)(s.blend < 0 ? 0 : s.blend) << 5) | (s.dither ? 0x200u : 0u));
    w.push_back(0xE3000000u | (8u << 10) | 8u);
    w.push_back(0xE4000000u | (250u << 10) | 300u);
    w.push_back(0xE5000000u);
    w.push_back(0xE6000000u | (s.set ? 1u : 0u) | (s.check ? 2u : 0u));
    // flat triangle, partly outside the area
    w.insert(w.end(), {0x20000000u | semi | 0x3A50C8u, xy(0, 20), xy(120, 4), xy(60, 90)});
    // Gouraud triangle
    w.insert(w.end(), {0x30000000u | semi | col(255, 0, 40), xy(130, 10), col(0, 200, 90), xy(290, 30),
                       col(30, 60, 255), xy(180, 120)});
    // flat quad (two triangles sharing an edge)
    w.insert(w.end(), {0x28000000u | semi | 0x10F0F0u, xy(20, 100), xy(100, 110), xy(10, 170), xy(95, 160)});
    // Gouraud quad
    w.insert(w.end(), {0x38000000u | semi | col(250, 250, 0), xy(120, 130), col(0, 90, 250), xy(230, 125),
                       col(255, 0, 0), xy(125, 200), col(10, 255, 10), xy(240, 210)});
    // rectangles: variable size, 1 x 1, 8 x 8, 16 x 16, one of width 0
    w.insert(w.end(), {0x60000000u | semi | 0xF08020u, xy(10, 180), xy(37, 23)});
    w.insert(w.end(), {0x68000000u | semi | 0x00FFFFu, xy(60, 185)});
    w.insert(w.end(), {0x70000000u | semi | 0xFF00FFu, xy(70, 185)});
    w.insert(w.end(), {0x78000000u | semi | 0x2040F8u, xy(85, 185)});
    w.insert(w.end(), {0x60000000u | semi | 0xFFFFFFu, xy(110, 185), xy(0, 9)});
    // lines: horizontal, vertical, diagonal, shallow, steep, one point, shaded
    w.insert(w.end(), {0x40000000u | semi | 0xF0F0F0u, xy(10, 215), xy(90, 215)});
    w.insert(w.end(), {0x40000000u | semi | 0x20F020u, xy(103, 204), xy(103, 245)});
    w.insert(w.end(), {0x40000000u | semi | 0xF02020u, xy(110, 205), xy(150, 245)});
    w.insert(w.end(), {0x40000000u | semi | 0x2020F0u, xy(160, 220), xy(290, 236)});
    w.insert(w.end(), {0x40000000u | semi | 0xF0F020u, xy(298, 130), xy(293, 240)});
    w.insert(w.end(), {0x40000000u | semi | 0xFFFFFFu, xy(250, 248), xy(250, 248)});
    w.insert(w.end(), {0x50000000u | semi | col(255, 0, 0), xy(20, 230), col(0, 0, 255), xy(95, 248)});
    // lines with a rounding tie at their middle point: y to the larger row,
    // x to the left column
    w.insert(w.end(), {0x40000000u | semi | 0x80F0F0u, xy(200, 243), xy(210, 244)});
    w.insert(w.end(), {0x40000000u | semi | 0xF080F0u, xy(255, 190), xy(256, 200)});
    // last, opaque over everything: with check-mask on, what the stream
    // drew with set-mask must stay
    if (s.check) w.insert(w.end(), {0x60000000u | 0x0A0A0Au, xy(0, 0), xy(320, 256)});
    return w;
}

void feed(const std::vector<uint32_t>& words)
{
    for (uint32_t v : words) gpu_write_gp0(v);
}

Vram run_software(const std::vector<uint32_t>& words)
{
    gr_set_backend(GR_BACKEND_SOFTWARE);
    gpu_init();
    background(gpu_get_vram());
    feed(words);
    const uint16_t* v = gpu_get_vram();
    return Vram(v, v + kW * kH);
}

// The GL surface's VRAM words: sample (0, 0) of each pixel's block.
Vram read_surface()
{
    const int s = g_glr.hr_scale;
    std::vector<uint8_t> px((size_t)kW * s * 256 * s * 4);
    gl.BindFramebuffer(GL_FRAMEBUFFER, g_glr.hr_fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // the rows the streams draw on: 0..255
    gl.ReadPixels(0, 0, kW * s, 256 * s, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    Vram out((size_t)kW * kH, 0);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < kW; x++) {
            const uint8_t* p = &px[(((size_t)y * s) * kW * s + (size_t)x * s) * 4];
            out[y * kW + x] = (uint16_t)((p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (p[3] >= 128 ? 0x8000 : 0));
        }
    return out;
}

Vram run_gl(const std::vector<uint32_t>& words)
{
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    background(gpu_get_vram());
    gl_upload_queue(0, 0, kW - 1, kH - 1);
    feed(words);
    gl_flush_all(GL_SITE_PUBLIC);
    flush_cpu_upload(); // a stream that draws nothing on GL leaves it queued
    return read_surface();
}

std::string first_differences(const Vram& want, const Vram& got, int* count, int rows = 256)
{
    std::string out;
    int n = 0;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < kW; x++)
            if (want[y * kW + x] != got[y * kW + x]) {
                if (n++ < 6) {
                    char b[80];
                    snprintf(b, sizeof b, " (%d,%d) want %04X got %04X", x, y, want[y * kW + x], got[y * kW + x]);
                    out += b;
                }
            }
    *count = n;
    return out;
}

// The console's dither offset of a VRAM pixel.
int dither_offset(int x, int y)
{
    static const int k[4][4] = {{-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};
    return k[y & 3][x & 3];
}

class GlRaster : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open_window()) << psx_sdl_get_error();
        GL_BACKEND.set_scale(GetParam());
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        ASSERT_EQ(g_glr.hr_scale, GetParam());
        gl_renderer_set_cpu_auth_dual(0); // GL alone draws onto its surface
    }
    void TearDown() override
    {
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
};

TEST_P(GlRaster, UntexturedPrimitivesEqualTheSoftwareRasteriser)
{
    for (int blend = -1; blend < 4; blend++)
        for (int check = 0; check < 2; check++)
            for (int set = 0; set < 2; set++) {
                const DrawSetup s{blend, set, check, 0};
                SCOPED_TRACE(testing::Message() << "blend " << blend << " set " << set << " check " << check);
                const std::vector<uint32_t> words = stream(s, false, 0);
                const Vram want = run_software(words);
                const Vram got = run_gl(words);
                int n = 0;
                const std::string diff = first_differences(want, got, &n);
                EXPECT_EQ(n, 0) << diff;
            }
}

TEST_P(GlRaster, DitherAddsTheConsoleOffsetsBeforeTheReduction)
{
    for (int blend = -1; blend < 4; blend++)
        for (int check = 0; check < 2; check++) {
            const DrawSetup s{blend, check, check, 1};
            SCOPED_TRACE(testing::Message() << "blend " << blend << " set/check " << check);
            // the software back end never dithers: its result of the stream
            // with each offset, taken at the pixels of that offset
            Vram want((size_t)kW * kH);
            std::vector<Vram> by_offset(8);
            for (int off = -4; off <= 3; off++) by_offset[off + 4] = run_software(stream(s, true, off));
            for (int y = 0; y < kH; y++)
                for (int x = 0; x < kW; x++) want[y * kW + x] = by_offset[dither_offset(x, y) + 4][y * kW + x];
            const Vram plain = run_software(stream(s, true, 0));
            const Vram got = run_gl(stream(s, true, 0));
            int n = 0;
            const std::string diff = first_differences(want, got, &n);
            EXPECT_EQ(n, 0) << diff;
            int changed = 0;
            first_differences(plain, want, &changed);
            EXPECT_GT(changed, 100) << "the fixture must put dithered pixels on a changed 5-bit step";
        }
}

// Semi-transparent primitives stacked several deep, each blending over
// the last one's result: a triangle fan, rectangles three deep, crossing
// lines and a quad over all of them.
std::vector<uint32_t> stacked_stream(int blend, int set, int check)
{
    const uint32_t semi = 0x02000000u;
    std::vector<uint32_t> w;
    w.push_back(0xE1000000u | ((uint32_t)blend << 5));
    w.push_back(0xE3000000u);
    w.push_back(0xE4000000u | (255u << 10) | 320u);
    w.push_back(0xE5000000u);
    w.push_back(0xE6000000u | (set ? 1u : 0u) | (check ? 2u : 0u));
    for (int i = 0; i < 4; i++) {
        const uint32_t c = 0x102030u + 0x171307u * (uint32_t)i;
        w.insert(w.end(), {0x20000000u | semi | c, xy(10 + 7 * i, 10), xy(150, 20 + 9 * i), xy(40, 140 - 5 * i)});
        w.insert(w.end(), {0x30000000u | semi | rgb(200 - 40 * i, 30 * i, 90), xy(30, 30 + 6 * i),
                           rgb(20, 250 - 50 * i, 60), xy(170, 50), rgb(90, 40, 40 * i), xy(60, 160)});
    }
    for (int i = 0; i < 3; i++) {
        w.insert(w.end(), {0x60000000u | semi | (0x3C5A78u + 0x0F0E0Du * (uint32_t)i), xy(180 + 9 * i, 20 + 7 * i),
                           xy(60, 50)});
        w.insert(w.end(), {0x78000000u | semi | (0xF0A050u >> i), xy(200 + 3 * i, 40 + 2 * i)});
    }
    for (int i = 0; i < 3; i++) {
        w.insert(w.end(), {0x40000000u | semi | (0x80F040u + 0x101010u * (uint32_t)i), xy(170, 90 + 11 * i),
                           xy(300, 200 - 13 * i)});
        w.insert(w.end(), {0x50000000u | semi | rgb(250, 20 * i, 10), xy(180 + 20 * i, 80), rgb(10, 90, 250),
                           xy(260 - 10 * i, 230)});
    }
    w.insert(w.end(), {0x38000000u | semi | rgb(250, 250, 0), xy(0, 60), rgb(0, 90, 250), xy(310, 50),
                       rgb(255, 0, 0), xy(20, 250), rgb(10, 255, 10), xy(300, 240)});
    return w;
}

// Each of the four blend modes with set-mask, check-mask or neither.
template <class F>
void each_blend_and_mask(F f)
{
    for (int blend = 0; blend < 4; blend++)
        for (int mask = 0; mask < 3; mask++) {
            const int set = mask == 1, check = mask == 2;
            SCOPED_TRACE(testing::Message() << "blend " << blend << " set " << set << " check " << check);
            f(blend, set, check);
        }
}

TEST_P(GlRaster, StackedBlendsEqualTheSoftwareRasteriser)
{
    each_blend_and_mask([](int blend, int set, int check) {
        const std::vector<uint32_t> words = stacked_stream(blend, set, check);
        const Vram want = run_software(words);
        const Vram got = run_gl(words);
        int n = 0;
        const std::string diff = first_differences(want, got, &n);
        EXPECT_EQ(n, 0) << diff;
    });
}

// A CPU-to-VRAM transfer of w x h words.
void upload(std::vector<uint32_t>& w, int x, int y, int cw, int ch, const std::vector<uint16_t>& px)
{
    w.insert(w.end(), {0xA0000000u, xy(x, y), ((uint32_t)ch << 16) | (uint32_t)cw});
    for (size_t i = 0; i < px.size(); i += 2)
        w.push_back(px[i] | (uint32_t)(i + 1 < px.size() ? px[i + 1] : 0) << 16);
}

uint32_t uvw(int u, int v, int hi) { return (uint32_t)(u & 255) | (uint32_t)(v & 255) << 8 | (uint32_t)hi << 16; }

// Textures: a 4-bit page at (640, 0) whose first 64 x 64 texels hold
// every index (0 and 1 among them), its CLUT at (0, 480) with entry 0
// transparent and entry 1 0x8000 (black, drawn); an 8-bit page at
// (704, 0) and a 15-bit page at (256, 256) read the hashed background,
// CLUT at (16, 490). Then sprites and triangles of each depth: modulated,
// raw, semi-transparent (the blend on texels with STP set only), Gouraud
// modulated, under a texture window, wrapping past u 255, mirrored, and a
// draw that samples what an earlier draw of the stream wrote.
std::vector<uint32_t> textured_stream(int blend, int set, int check)
{
    std::vector<uint32_t> w;
    std::vector<uint16_t> tex4((size_t)16 * 64);
    for (size_t i = 0; i < tex4.size(); i++) {
        const uint32_t h = (uint32_t)i * 2654435761u;
        tex4[i] = (uint16_t)(i % 7 == 0 ? 0x1010 : (h >> 12) & 0xFFFF);
    }
    upload(w, 640, 0, 16, 64, tex4);
    std::vector<uint16_t> clut4(16);
    for (int i = 0; i < 16; i++) clut4[i] = (uint16_t)(i == 0 ? 0 : i == 1 ? 0x8000 : (0x1234u * i) ^ (i & 4 ? 0x8000 : 0));
    upload(w, 0, 480, 16, 1, clut4);
    const uint32_t semi = 0x02000000u;
    const uint32_t p4 = 10u | ((uint32_t)blend << 5), p8 = 11u | (1u << 7) | ((uint32_t)blend << 5),
                   p15 = 4u | 16u | (2u << 7) | ((uint32_t)blend << 5);
    const uint32_t c4 = 480u << 6, c8 = (490u << 6) | 1u;
    w.push_back(0xE3000000u);
    w.push_back(0xE4000000u | (255u << 10) | 320u);
    w.push_back(0xE5000000u);
    w.push_back(0xE6000000u | (set ? 1u : 0u) | (check ? 2u : 0u));
    for (uint32_t sm : {0u, semi}) {
        const int oy = sm ? 128 : 0;
        // sprites: 4-bit modulated, 4-bit raw, 8-bit, 15-bit 16 x 16
        w.push_back(0xE1000000u | p4);
        w.insert(w.end(), {0x64000000u | sm | 0x808080u, xy(4, 4 + oy), uvw(0, 0, c4), (40u << 16) | 60u});
        w.insert(w.end(), {0x65000000u | sm | 0x202020u, xy(70, 4 + oy), uvw(3, 5, c4), (30u << 16) | 30u});
        w.push_back(0xE1000000u | p8);
        w.insert(w.end(), {0x64000000u | sm | 0x40A0F0u, xy(104, 4 + oy), uvw(9, 17, c8), (33u << 16) | 45u});
        w.push_back(0xE1000000u | p15);
        w.insert(w.end(), {0x7C000000u | sm | 0x808080u, xy(154, 4 + oy), uvw(40, 3, 0)});
        // u from 250 over 10 texels wraps to 0..3
        w.insert(w.end(), {0x64000000u | sm | 0x906030u, xy(174, 4 + oy), uvw(250, 100, 0), (12u << 16) | 10u});
        // mirrored in x and y
        w.push_back(0xE1000000u | p4 | (1u << 12) | (1u << 13));
        w.insert(w.end(), {0x64000000u | sm | 0x808080u, xy(190, 4 + oy), uvw(20, 30, c4), (10u << 16) | 10u});
        // texture window: all of u masked to offset 3 x 8, v by 8 to 2 x 8
        w.push_back(0xE1000000u | p4);
        w.push_back(0xE2000000u | 31u | (1u << 5) | (3u << 10) | (2u << 15));
        w.insert(w.end(), {0x74000000u | sm | 0x808080u, xy(204, 4 + oy), uvw(5, 7, c4)});
        w.insert(w.end(), {0x2C000000u | sm | 0x808080u, xy(214, 4 + oy), uvw(0, 0, c4), xy(250, 10 + oy),
                           uvw(40, 0, p4), xy(210, 40 + oy), uvw(0, 40, 0), xy(245, 44 + oy), uvw(40, 40, 0)});
        w.push_back(0xE2000000u);
        // triangles: flat-modulated 4-bit, Gouraud 8-bit, raw 15-bit quad
        w.insert(w.end(), {0x24000000u | sm | 0x9070B0u, xy(4, 50 + oy), uvw(2, 1, c4), xy(90, 60 + oy),
                           uvw(60, 10, p4), xy(30, 120 + oy), uvw(20, 63, 0)});
        w.insert(w.end(), {0x34000000u | sm | 0xFF2040u, xy(95, 50 + oy), uvw(0, 0, c8), 0x20FF40u,
                           xy(190, 58 + oy), uvw(120, 20, p8), 0x4020FFu, xy(120, 124 + oy), uvw(30, 90, 0)});
        w.insert(w.end(), {0x2D000000u | sm, xy(195, 50 + oy), uvw(10, 200, 0), xy(300, 55 + oy),
                           uvw(110, 210, p15), xy(200, 120 + oy), uvw(20, 255, 0), xy(310, 115 + oy),
                           uvw(100, 250, 0)});
        // a quad with a shallow slant: u and v step by fractions
        w.insert(w.end(), {0x3C000000u | sm | 0x808080u, xy(250, 62 + oy), uvw(0, 0, c8), 0x606060u,
                           xy(318, 66 + oy), uvw(77, 5, p8), 0xA0A0A0u, xy(252, 108 + oy), uvw(3, 61, 0),
                           0x808080u, xy(316, 111 + oy), uvw(70, 70, 0)});
    }
    // last, a sprite whose 15-bit page is rows 0..255 at x 0..255: it reads
    // what the stream drew there
    w.push_back(0xE1000000u | (2u << 7));
    w.insert(w.end(), {0x64000000u | 0x808080u, xy(260, 200), uvw(30, 60, 0), (40u << 16) | 50u});
    // check-mask turned on after drawing without it: the texels with STP
    // set must now keep their pixels
    if (!check) {
        w.push_back(0xE6000000u | 2u);
        w.insert(w.end(), {0x60000000u | 0x0A0A0Au, xy(0, 0), xy(320, 256)});
    }
    return w;
}

// The GL run of a stream with GL alone drawing: the CPU copy as a
// VRAM-to-CPU transfer reads it (GL's pixels read back), whole.
Vram run_gl_read_back(const std::vector<uint32_t>& words, void (*extra)())
{
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    background(gpu_get_vram());
    gl_upload_queue(0, 0, kW - 1, kH - 1);
    feed(words);
    if (extra) extra();
    Vram got((size_t)kW * kH);
    GL_BACKEND.vram_transfer_out(0, 0, kW, kH, got.data());
    return got;
}

TEST_P(GlRaster, TexturedPrimitivesEqualTheSoftwareRasteriser)
{
    each_blend_and_mask([](int blend, int set, int check) {
        const std::vector<uint32_t> words = textured_stream(blend, set, check);
        // boxes stretched by a fraction of a texel per pixel, forwards and
        // mirrored, as the wide picture resizes sprites
        static int s_blend;
        s_blend = blend;
        auto stretched = [] {
            gr_set_color_modulation(0x80, 0x80, 0x80, 0);
            gr_set_semi_transparency(1, s_blend);
            gr_draw_textured_rect_scaled(4, 240, 37, 11, 60, 5, 20, 40, 0, 480, 10);
            gr_draw_textured_rect_scaled(50, 240, 53, 13, 7, 50, 41, 30, 0, 480, 10);
        };
        const Vram want = run_software(words);
        stretched();
        const uint16_t* sv = gpu_get_vram();
        const Vram want2(sv, sv + kW * kH);
        int drawn = 0;
        first_differences(want, want2, &drawn);
        EXPECT_GT(drawn, 300);
        Vram bg((size_t)kW * kH);
        background(bg.data());
        first_differences(bg, want, &drawn);
        EXPECT_GT(drawn, 15000) << "the stream must draw";
        // what a VRAM-to-CPU transfer reads: GL's pixels, read back
        const Vram got = run_gl_read_back(words, stretched);
        int n = 0;
        const std::string diff = first_differences(want2, got, &n, kH);
        EXPECT_EQ(n, 0) << diff;
    });
}

// Fills (wrapping at both edges, and the four-segment one at 1016, 500),
// copies (overlapping left, right, down and up; wrapping at the source's
// and the destination's edges), seventeen disjoint CPU transfers (one past
// the upload queue) and a transfer that wraps, a primitive over some of
// them, under the mask bits.
std::vector<uint32_t> fill_copy_stream(int set, int check)
{
    std::vector<uint32_t> w;
    w.push_back(0xE3000000u);
    w.push_back(0xE4000000u | (511u << 10) | 1023u);
    w.push_back(0xE5000000u);
    w.push_back(0xE6000000u | (set ? 1u : 0u) | (check ? 2u : 0u));
    w.insert(w.end(), {0x02000000u | 0x3050F0u, xy(992, 496), (24u << 16) | 48u});
    w.insert(w.end(), {0x02000000u | 0xF8F8F8u, xy(304, 40), (30u << 16) | 40u});
    auto copy = [&](int sx, int sy, int dx, int dy, int cw, int ch) {
        w.insert(w.end(), {0x80000000u, xy(sx, sy), xy(dx, dy), ((uint32_t)ch << 16) | (uint32_t)cw});
    };
    copy(10, 10, 11, 10, 16, 8);
    copy(40, 10, 37, 10, 20, 6);
    copy(20, 30, 20, 33, 40, 20);
    copy(80, 60, 78, 55, 30, 25);
    copy(1000, 100, 5, 200, 100, 10);
    copy(100, 100, 1000, 505, 60, 20);
    copy(300, 300, 290, 300, 1024, 4);
    for (int i = 0; i < 17; i++) {
        std::vector<uint16_t> px(6);
        for (size_t k = 0; k < px.size(); k++) px[k] = (uint16_t)(0x1111u * (i + 1) + k) ^ (k & 1 ? 0x8000 : 0);
        upload(w, 400 + 9 * i, 150 + (i % 3) * 5, 3, 2, px);
    }
    std::vector<uint16_t> wrap(40 * 12);
    for (size_t k = 0; k < wrap.size(); k++) wrap[k] = (uint16_t)(k * 977u);
    upload(w, 1010, 505, 40, 12, wrap);
    w.insert(w.end(), {0x60000000u | 0x0A0A0Au, xy(405, 152), xy(60, 6)});
    return w;
}

void fill_at_1016_500() { gr_fill_rect(1016, 500, 16, 20, 0x7C1F); }

Vram read_raw_surface();

// Uploads reach the raw surface directly or, with PSX_GL_PBO_UPLOAD, through
// a pixel-unpack buffer: the same words either way.
TEST_P(GlRaster, FillsCopiesAndUploadsLeaveTheCpuCopyAndGlEqual)
{
    auto restart = [](const char* pbo) {
        psxtest::set_switch("PSX_GL_PBO_UPLOAD", pbo);
        gl_renderer_shutdown();
        GL_BACKEND.set_scale(GetParam());
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        gl_renderer_set_cpu_auth_dual(0);
    };
    for (const char* pbo : {"0", "1"}) {
        SCOPED_TRACE(testing::Message() << "PSX_GL_PBO_UPLOAD " << pbo);
        // the raw words textures are read from, with nothing drawn over
        // the uploads: rows of a narrow box and a whole-width one
        std::vector<uint32_t> up;
        std::vector<uint16_t> px(5 * 3), wide(1024 * 2);
        for (size_t i = 0; i < px.size(); i++) px[i] = (uint16_t)(0x8421u * (i + 3));
        for (size_t i = 0; i < wide.size(); i++) wide[i] = (uint16_t)(i * 40503u);
        upload(up, 401, 151, 5, 3, px);
        upload(up, 0, 300, 1024, 2, wide);
        const Vram want_raw = run_software(up);
        restart(pbo);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        background(gpu_get_vram());
        gl_upload_queue(0, 0, kW - 1, kH - 1);
        flush_cpu_upload(); // the boxes below go up on their own
        feed(up);
        flush_cpu_upload();
        const Vram raw = read_raw_surface();
        int nr = 0;
        const std::string raw_diff = first_differences(want_raw, raw, &nr, kH);
        EXPECT_EQ(nr, 0) << raw_diff;
    }
    for (const char* pbo : {"0", "1"})
    for (int mask = 0; mask < 4; mask++) {
        SCOPED_TRACE(testing::Message() << "PSX_GL_PBO_UPLOAD " << pbo);
        restart(pbo);
        const int set = mask & 1, check = mask >> 1;
        SCOPED_TRACE(testing::Message() << "set " << set << " check " << check);
        const std::vector<uint32_t> words = fill_copy_stream(set, check);
        Vram want = run_software(words);
        fill_at_1016_500();
        const uint16_t* sv = gpu_get_vram();
        want.assign(sv, sv + kW * kH);
        EXPECT_EQ(want[505 * kW + 1020], 0x7C1F);
        EXPECT_EQ(want[3 * kW + 4], 0x7C1F);
        const Vram got = run_gl_read_back(words, fill_at_1016_500);
        int n = 0;
        const std::string diff = first_differences(want, got, &n, kH);
        EXPECT_EQ(n, 0) << diff;
        // the scaled surface itself, not only the raw words
        const Vram surface = read_surface();
        first_differences(want, surface, &n);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(g_glr.raw_pbo != 0, pbo[0] == '1') << "the upload took the other path";
    }
    psxtest::set_switch("PSX_GL_PBO_UPLOAD", nullptr);
}

// A save state loaded over GL's drawing: the CPU copy is replaced, the
// restage puts it onto both surfaces, and nothing GL drew before comes
// back over it.
TEST_P(GlRaster, RestageAfterASaveStateLoadPutsTheCpuCopyOnGl)
{
    const std::vector<uint32_t> words = textured_stream(1, 0, 0);
    run_gl_read_back(words, nullptr);
    feed(stacked_stream(2, 1, 0)); // pending GL work from before the load
    uint16_t* vram = gpu_get_vram();
    for (int i = 0; i < kW * kH; i++) vram[i] = (uint16_t)(i * 40503u >> 3) ^ (i & 0x400 ? 0x8000 : 0);
    const Vram loaded(vram, vram + kW * kH);
    EXPECT_EQ(gl_renderer_restage_vram_after_savestate(), 0);
    Vram got((size_t)kW * kH);
    GL_BACKEND.vram_transfer_out(0, 0, kW, kH, got.data());
    int n = 0;
    std::string diff = first_differences(loaded, got, &n, kH);
    EXPECT_EQ(n, 0) << diff;
    // the packed words equal the CPU copy too
    g_glr.pack_dirty.grow(0, 0, kW - 1, kH - 1);
    g_glr.gpu_dirty = 1;
    GL_BACKEND.vram_transfer_out(0, 0, kW, kH, got.data());
    diff = first_differences(loaded, got, &n, kH);
    EXPECT_EQ(n, 0) << diff;
}

// Paints the GL surface where the streams draw, so that it differs from
// the CPU copy, and marks it drawn.
void paint_gl_surface()
{
    const int sc = g_glr.hr_scale;
    gl.BindFramebuffer(GL_FRAMEBUFFER, g_glr.hr_fbo);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(0, 0, 320 * sc, 256 * sc);
    gl.ClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.ClearColor(0, 0, 0, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    g_glr.pack_dirty.grow(0, 0, 319, 255);
    g_glr.cpu_dirty.grow(0, 0, 319, 255);
    g_glr.gpu_dirty = 1;
}

// Dual raster: the CPU copy is the software rasteriser's; a read after GL
// drawing reads nothing back, even where GL's surface differs (and, with
// dual raster off, the same read does read it back).
TEST_P(GlRaster, DualRasterReadsNothingBack)
{
    const std::vector<uint32_t> words = textured_stream(0, 0, 0);
    const Vram want = run_software(words);
    for (int dual = 1; dual >= 0; dual--) {
        gl_renderer_set_cpu_auth_dual(1);
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        background(gpu_get_vram());
        gl_upload_queue(0, 0, kW - 1, kH - 1);
        feed(words);
        gl_flush_all(GL_SITE_PUBLIC);
        gl_renderer_set_cpu_auth_dual(dual);
        paint_gl_surface();
        Vram got((size_t)kW * kH);
        GL_BACKEND.vram_transfer_out(0, 0, kW, kH, got.data());
        EXPECT_EQ(g_glr.gpu_dirty, 0);
        int n = 0;
        first_differences(want, got, &n, kH);
        if (dual) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(GL_BACKEND.vram_read(40, 40), want[40 * kW + 40]);
        } else {
            EXPECT_GT(n, 320 * 200) << "the painted surface must come back";
            EXPECT_EQ(got[40 * kW + 40], 0xFC1F);
        }
    }
}

// The raw surface's words (what textured draws sample), packed first.
Vram read_raw_surface()
{
    gl_flush_all(GL_SITE_PUBLIC);
    gl_pack_flush();
    Vram out((size_t)kW * kH);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_glr.raw_fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
    gl.ReadPixels(0, 0, kW, kH, GL_RED_INTEGER, GL_UNSIGNED_SHORT, out.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return out;
}

// A movie on a 24-bit display: its frames stay in the CPU copy, and on the
// return to 15-bit the band that missed them is cleared in both copies.
TEST_P(GlRaster, TwentyFourBitSkipAndItsBandClearKeepBothCopiesEqual)
{
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    background(gpu_get_vram());
    gl_upload_queue(0, 0, kW - 1, kH - 1);
    gpu_write_gp1(0x05000000u);                          // display at (0, 0)
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));     // 240 lines
    std::vector<uint32_t> w = stacked_stream(1, 0, 0);   // GL draws over the picture
    feed(w);
    gpu_write_gp1(0x08000000u | 0x10u | 1u);             // 320 wide, 24-bit
    std::vector<uint16_t> frame((size_t)480 * 240);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = (uint16_t)(i * 7919u);
    w.clear();
    upload(w, 0, 0, 480, 240, frame);
    feed(w);
    EXPECT_EQ(g_glr.depth24_skip_up, 1);
    EXPECT_EQ(g_glr.up_n, 0) << "the frame must not go up to GL";
    EXPECT_TRUE(g_glr.d24_band.valid);
    EXPECT_EQ(gpu_get_vram()[100 * kW + 100], frame[100 * 480 + 100]);
    gpu_write_gp1(0x08000000u | 1u); // back to 15-bit
    Vram cpu((size_t)kW * kH);
    GL_BACKEND.vram_transfer_out(0, 0, kW, kH, cpu.data());
    EXPECT_EQ(g_glr.depth24_skip_up, 0);
    EXPECT_EQ(cpu[100 * kW + 100], 0) << "the band is cleared";
    EXPECT_EQ(cpu[239 * kW + 479], 0);
    Vram bg((size_t)kW * kH);
    background(bg.data());
    EXPECT_EQ(cpu[100 * kW + 600], bg[100 * kW + 600]);
    const Vram raw = read_raw_surface();
    int n = 0;
    const std::string diff = first_differences(cpu, raw, &n, kH);
    EXPECT_EQ(n, 0) << diff;
    gpu_write_gp1(0x08000000u);
}

// A flat triangle with PGXP precise positions (the integer ones) and the
// depths z, through the back end's slots.
void depth_triangle(const RenderBackend& b, const int* x, const int* y, uint16_t colour, float z0, float z1,
                    float z2)
{
    if (b.set_depth_triangle) {
        b.set_precise_triangle(1, x[0] << 16, y[0] << 16, x[1] << 16, y[1] << 16, x[2] << 16, y[2] << 16);
        b.set_depth_triangle(1, z0, z1, z2);
    }
    const GrTriangle t = gr_flat_record(x[0], y[0], x[1], y[1], x[2], y[2], colour);
    b.draw_flat_triangle(&t);
}

struct DepthTri {
    int x[3], y[3];
    uint16_t colour;
    float z;
};

// The software back end (no depth) drawing in `order`, against GL drawing
// a then b with the depth test on.
void expect_depth_result(const DepthTri& a, const DepthTri& b, bool b_hidden)
{
    gr_set_backend(GR_BACKEND_SOFTWARE);
    gpu_init();
    background(gpu_get_vram());
    const DepthTri& first = b_hidden ? b : a;
    const DepthTri& second = b_hidden ? a : b;
    depth_triangle(SW_BACKEND, first.x, first.y, first.colour, 0, 0, 0);
    depth_triangle(SW_BACKEND, second.x, second.y, second.colour, 0, 0, 0);
    const Vram want(gpu_get_vram(), gpu_get_vram() + kW * kH);
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    background(gpu_get_vram());
    gl_upload_queue(0, 0, kW - 1, kH - 1);
    gl_renderer_set_pgxp_depth(1);
    depth_triangle(GL_BACKEND, a.x, a.y, a.colour, a.z, a.z, a.z);
    depth_triangle(GL_BACKEND, b.x, b.y, b.colour, b.z, b.z, b.z);
    gl_flush_all(GL_SITE_PUBLIC);
    const Vram got = read_surface();
    int n = 0;
    const std::string diff = first_differences(want, got, &n);
    EXPECT_EQ(n, 0) << diff;
}

TEST_P(GlRaster, PgxpDepthHidesWhatIsClearlyBehindAndKeepsDrawingOrderOtherwise)
{
    gl_pgxp_reset();
    const DepthTri a{{20, 200, 40}, {20, 40, 180}, 0x7C00, 2000.0f};
    DepthTri b{{60, 220, 90}, {10, 60, 200}, 0x03E0, 2200.0f}; // 10% behind
    {
        SCOPED_TRACE("10% behind");
        expect_depth_result(a, b, true);
    }
    b.z = 2000.0f;
    {
        SCOPED_TRACE("coplanar");
        expect_depth_result(a, b, false);
    }
    b.z = 2200.0f;
    psxtest::set_switch("PSX_PGXP_DEPTH_TOL", "0.5");
    gl_pgxp_reset();
    {
        SCOPED_TRACE("tolerance 0.5");
        expect_depth_result(a, b, false);
    }
    psxtest::set_switch("PSX_PGXP_DEPTH_TOL", nullptr);
    gl_pgxp_reset();
    // one vertex nearer than the near limit: no depth test, drawing order
    b.z = 2200.0f;
    DepthTri near_a = a;
    near_a.z = 1000.0f;
    {
        SCOPED_TRACE("near limit");
        expect_depth_result(near_a, b, false);
    }
    gl_renderer_set_pgxp_depth(0);
}

TEST_P(GlRaster, PgxpDepthClearsByReason)
{
    gl_pgxp_reset();
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    const int x[3] = {10, 100, 30}, y[3] = {10, 20, 90};
    const GlPgxpState& p = g_glpx;
    gl_renderer_set_pgxp_depth(1);
    const uint64_t r0 = p.clear_reason[0];
    depth_triangle(GL_BACKEND, x, y, 0x1234, 2000, 2000, 2000);
    depth_triangle(GL_BACKEND, x, y, 0x1234, 2000, 2000, 2000);
    EXPECT_EQ(p.clear_reason[0], r0 + 1) << "one clear after the setting, none for the second";
    // the jump 2000 -> 9000 clears at once; with threshold 0 it does not
    depth_triangle(GL_BACKEND, x, y, 0x1234, 9000, 9000, 9000);
    EXPECT_EQ(p.clear_reason[3], 1u);
    gl_renderer_set_pgxp_depth_threshold(0.0f);
    depth_triangle(GL_BACKEND, x, y, 0x1234, 2000, 2000, 2000);
    depth_triangle(GL_BACKEND, x, y, 0x1234, 9000, 9000, 9000);
    EXPECT_EQ(p.clear_reason[3], 1u);
    gl_renderer_set_pgxp_depth_threshold(4096.0f);
    // a fill asks for a clear drawn lazily by the next tested triangle
    GL_BACKEND.fill_rect(0, 300, 16, 16, 0);
    EXPECT_EQ(p.clear_reason[2], 0u);
    depth_triangle(GL_BACKEND, x, y, 0x1234, 9000, 9000, 9000);
    depth_triangle(GL_BACKEND, x, y, 0x1234, 9000, 9000, 9000);
    EXPECT_EQ(p.clear_reason[2], 1u);
    // a different draw area does too; the same one does not
    GL_BACKEND.set_draw_area(0, 0, 511, 255);
    GL_BACKEND.set_draw_area(0, 0, 511, 255);
    depth_triangle(GL_BACKEND, x, y, 0x1234, 9000, 9000, 9000);
    EXPECT_EQ(p.clear_reason[1], 1u);
    // semi-transparent triangles and bad depths are never tested
    const uint64_t tris = p.tris;
    GL_BACKEND.set_semi_transparency(1, 1);
    depth_triangle(GL_BACKEND, x, y, 0x1234, 9000, 9000, 9000);
    GL_BACKEND.set_semi_transparency(0, 0);
    GL_BACKEND.set_depth_triangle(1, 5, 0, 7);
    EXPECT_EQ(p.pz_valid, 0);
    EXPECT_EQ(p.tris, tris);
    gl_renderer_set_pgxp_depth(0);
}

// A mod's bank: a whole VRAM-sized image of 16-bit words.
std::vector<uint16_t> g_bank_image;
int bank_pixels(uint32_t bank, const uint16_t** px, int* w, int* h)
{
    if (bank != 7 || g_bank_image.empty()) return 0;
    *px = g_bank_image.data();
    *w = kW;
    *h = kH;
    return 1;
}
int no_netplay() { return 0; }

void make_bank_image()
{
    g_bank_image.assign((size_t)kW * kH, 0);
    for (size_t i = 0; i < g_bank_image.size(); i++) g_bank_image[i] = (uint16_t)(i * 2246822519u >> 9);
}

// The software back end's VRAM: the background with the bank's first
// 256 x 256 words where a page at (0, 0) reads them.
uint16_t* software_vram_with_bank_page()
{
    gr_set_backend(GR_BACKEND_SOFTWARE);
    gpu_init();
    uint16_t* v = gpu_get_vram();
    background(v);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) v[y * kW + x] = g_bank_image[y * kW + x];
    return v;
}

// Sprites sampled from a selected bank read its texels (and, live, VRAM's
// palette) as the software rasteriser reads the same words from VRAM.
TEST_P(GlRaster, TextureBanksStandInForVram)
{
    make_bank_image();
    const GlBankSource source = {bank_pixels, no_netplay};
    gl_set_bank_source(&source);
    // 4-bit page at (0, 0) with the CLUT at (0, 480): texels from the bank,
    // the palette from live VRAM (the background there)
    auto draw = [] {
        gr_set_color_modulation(0x80, 0x80, 0x80, 0);
        gr_set_semi_transparency(0, 0);
        gr_draw_textured_rect(300, 300, 64, 40, 8, 8, 0, 480, 0);
        gr_draw_textured_rect(400, 300, 64, 40, 8, 8, 16, 490, 2 << 7);
    };
    // the software rasteriser with the bank's page words in VRAM
    uint16_t* v = software_vram_with_bank_page();
    draw();
    const Vram want(v, v + kW * kH);
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    background(gpu_get_vram());
    gl_upload_queue(0, 0, kW - 1, kH - 1);
    ASSERT_EQ(gl_renderer_texture_banks_supported(), 1);
    ASSERT_EQ(g_gpu_gl_banks->select_texture_bank_live_clut(7), 1);
    EXPECT_EQ(g_gpu_gl_banks->select_texture_bank_live_clut(9), 0) << "no pixels for bank 9";
    ASSERT_EQ(g_gpu_gl_banks->select_texture_bank_live_clut(7), 1);
    draw();
    EXPECT_EQ(g_gpu_gl_banks->select_texture_bank(0x10000), 1);
    EXPECT_EQ(gl_selected_bank_tex(), 0u);
    Vram got((size_t)kW * kH);
    GL_BACKEND.vram_transfer_out(0, 0, kW, kH, got.data());
    int n = 0;
    for (int y = 300; y < 340; y++)
        for (int x = 300; x < 464; x++) n += want[y * kW + x] != got[y * kW + x];
    EXPECT_EQ(n, 0);
    // under dual raster (no netplay) banks are refused
    gl_renderer_set_cpu_auth_dual(1);
    EXPECT_EQ(g_gpu_gl_banks->select_texture_bank(7), 0);
    gl_renderer_set_cpu_auth_dual(0);
    gl_set_bank_source(nullptr);
}

// A mod's packet row: the packet at g_packet_at names the bank in its
// colour words' top bytes; g_precise supplies its precision record.
constexpr uint32_t kPacketAt = 0x00123450u;
bool g_precise;
float g_weights[3], g_positions[6];
int packet_bank(uint32_t source, const uint32_t* w, int count)
{
    return source == kPacketAt && count == 9 ? (int)((w[6] >> 24) << 8 | w[3] >> 24) : 0;
}
int packet_precision(uint32_t source, float* weights, float* positions)
{
    if (source != kPacketAt || !g_precise) return 0;
    memcpy(weights, g_weights, sizeof g_weights);
    memcpy(positions, g_positions, sizeof g_positions);
    return 1;
}

// A shaded textured triangle on a 15-bit page at (0, 0), the bank in its
// colour words, drawn at offset (10, 5).
void feed_bank_triangle(uint32_t source, uint32_t bank = 7)
{
    const uint32_t head[] = {0xE3000000u, 0xE4000000u | (511u << 10) | 1023u, 0xE5000000u | (5u << 11) | 10u};
    feed(std::vector<uint32_t>(head, head + 3));
    const uint32_t grey = rgb(0x80, 0x80, 0x80);
    const uint32_t tri[9] = {0x34000000u | grey, xy(300, 300), (8u << 8) | 4u,
                             (bank & 0xFFu) << 24 | grey, xy(460, 310), ((2u << 7) << 16) | (20u << 8) | 150u,
                             (bank >> 8) << 24 | grey,    xy(320, 340), (60u << 8) | 30u};
    gpu_write_gp0_words(tri, 9, source);
}

Vram bank_region(const uint16_t* v)
{
    Vram out;
    for (int y = 300; y < 350; y++) out.insert(out.end(), v + y * kW + 300, v + y * kW + 480);
    return out;
}

int differences(const Vram& a, const Vram& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
    return n;
}

// A mod packet naming a bank is drawn on GL from the bank's texels exactly
// as the software back end draws the same stream from those texels in
// VRAM; the software back end drops it; VRAM textures come back after it.
TEST_P(GlRaster, ModPacketTrianglesSampleTheirBank)
{
    make_bank_image();
    const GlBankSource source = {bank_pixels, no_netplay};
    gl_set_bank_source(&source);
    const GpuModPacketHooks row = {packet_bank, packet_precision};
    gpu_set_mod_packet_hooks(&row);
    gpu_mod_packets_set_range(kPacketAt, 36);
    g_precise = false;

    // the software back end, the bank's page in VRAM, the packet elsewhere
    uint16_t* v = software_vram_with_bank_page();
    const Vram untouched = bank_region(v);
    feed_bank_triangle(0x00200000u);
    const Vram want = bank_region(v);
    ASSERT_GT(differences(untouched, want), 2000) << "the triangle was drawn";
    // the same packet in the mod's memory: dropped without OpenGL
    gpu_init();
    background(v);
    feed_bank_triangle(kPacketAt);
    EXPECT_EQ(differences(untouched, bank_region(v)), 0);

    auto run_gl_bank = [&](uint32_t bank) {
        gr_set_backend(GR_BACKEND_OPENGL);
        gpu_init();
        background(gpu_get_vram());
        gl_upload_queue(0, 0, kW - 1, kH - 1);
        feed_bank_triangle(kPacketAt, bank);
        gl_flush_all(GL_SITE_PUBLIC);
        Vram got((size_t)kW * kH);
        GL_BACKEND.vram_transfer_out(0, 0, kW, kH, got.data());
        return bank_region(got.data());
    };
    EXPECT_EQ(differences(want, run_gl_bank(7)), 0);
    EXPECT_EQ(gl_selected_bank_tex(), 0u) << "VRAM textures again after the triangle";

    // a precision record at the packet's own positions draws the same
    // triangle: its coordinates are taken before the drawing offset
    g_precise = true;
    const float w[3] = {1.0f, 1.0f, 1.0f}, p[6] = {300, 300, 460, 310, 320, 340};
    memcpy(g_weights, w, sizeof w);
    memcpy(g_positions, p, sizeof p);
    EXPECT_EQ(differences(want, run_gl_bank(7)), 0);
    g_precise = false;

    // a bank the renderer cannot make (no pixels for 0x0109): nothing drawn
    EXPECT_EQ(differences(untouched, run_gl_bank(0x0109)), 0);

    gpu_set_mod_packet_hooks(nullptr);
    gpu_mod_packets_set_range(0, 0);
    gl_set_bank_source(nullptr);
}

TEST_P(GlRaster, HighResolutionReadBackAndCapture)
{
    const std::vector<uint32_t> words = stacked_stream(0, 0, 0);
    const Vram want = run_software(words);
    run_gl(words);
    const int s = g_glr.out_scale;
    std::vector<uint32_t> px((size_t)320 * s * 256 * s);
    int w = 0, h = 0;
    ASSERT_EQ(gl_renderer_read_display_hires(0, 0, 320, 256, px.data(), px.size(), &w, &h), 320 * s * 256 * s);
    EXPECT_EQ(w, 320 * s);
    EXPECT_EQ(h, 256 * s);
    int n = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 320; x++) {
            const uint32_t p = px[(size_t)y * s * w + (size_t)x * s];
            const uint16_t c = want[y * kW + x];
            const uint32_t e = 0xFF000000u | (uint32_t)((c & 31) << 3) << 16 | (uint32_t)(((c >> 5) & 31) << 3) << 8 |
                               (uint32_t)(((c >> 10) & 31) << 3);
            n += p != e;
        }
    EXPECT_EQ(n, 0);
    EXPECT_EQ(gl_renderer_read_display_hires(1000, 0, 30, 10, px.data(), px.size(), nullptr, nullptr), 0);
    EXPECT_EQ(gl_renderer_read_display_hires(0, 0, 320, 256, px.data(), px.size() - 1, nullptr, nullptr), 0);
    // the capture: too small a stride gives 0; one not a multiple of 4
    // takes the software picture
    EXPECT_EQ(gl_renderer_capture_display_hires(px.data(), 4 * 16 * s - 1, 0, 0, 16, 16), 0);
    const int odd_stride = 4 * 16 * s + 2;
    std::vector<uint8_t> odd((size_t)odd_stride * 16 * s + 4);
    const int got_n =
        gl_renderer_capture_display_hires(reinterpret_cast<uint32_t*>(odd.data() + 2), odd_stride, 0, 0, 16, 16);
    std::vector<uint32_t> sw(16 * 16);
    ASSERT_EQ(sw_render_display_hires(sw.data(), 16 * 4, 0, 0, 16, 16), 16 * 16);
    ASSERT_EQ(got_n, 16 * 16) << "the software picture, at its own scale";
    for (int r = 0; r < 16; r++)
        EXPECT_EQ(memcmp(odd.data() + 2 + (size_t)r * odd_stride, sw.data() + r * 16, 16 * 4), 0) << "row " << r;
    std::vector<uint32_t> cap(px.size());
    ASSERT_EQ(gl_renderer_capture_display_hires(cap.data(), 4 * 320 * s, 0, 0, 320, 256), 320 * s * 256 * s);
    EXPECT_TRUE(cap == px) << "the capture at a tight stride is the read";
}

// Filters. Their results are read per surface pixel, as the 5-bit red
// channel, since they show only where a texel covers several pixels or
// a pixel several texels.
constexpr uint32_t kPage15 = 4u | 16u | (2u << 7); // 15-bit page at (256, 256)
constexpr int kFilterBg = 9;                        // red of the fill under the draws

// GL set up with a 15-bit texture of w x h texels at (256, 256) and the
// drawing area under a plain fill; the filter and its LOD setting applied.
void filter_setup(const std::vector<uint16_t>& tex, int w, int h, int filter, int lod)
{
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    std::vector<uint32_t> words;
    upload(words, 256, 256, w, h, tex);
    feed(words);
    gr_fill_rect(0, 0, 256, 128, (uint16_t)kFilterBg);
    gr_set_texture_filter(filter);
    gl_renderer_set_texture_lod(lod, 1);
    gr_set_color_modulation(0x80, 0x80, 0x80, 1);
    gr_set_semi_transparency(0, 0);
}

// Red of every surface pixel of the native box (x, y, w, h), row by row.
std::vector<int> surface_red(int x, int y, int w, int h)
{
    gl_flush_all(GL_SITE_PUBLIC);
    gr_set_texture_filter(0);
    gl_renderer_set_texture_lod(0, 1);
    gr_clear_triangle_hints();
    const int s = g_glr.hr_scale;
    std::vector<uint8_t> px((size_t)w * s * h * s * 4);
    gl.BindFramebuffer(GL_FRAMEBUFFER, g_glr.hr_fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(x * s, y * s, w * s, h * s, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<int> red(px.size() / 4);
    for (size_t i = 0; i < red.size(); i++) red[i] = px[i * 4] >> 3;
    return red;
}

// Two texels stretched over 32 pixels (a plain 2D box, which keeps the
// bilinear filter).
std::vector<int> two_texel_row(uint16_t left, uint16_t right, int filter)
{
    filter_setup({left, right, left, right}, 2, 2, filter, 0);
    gr_draw_textured_rect_scaled(10, 10, 32, 4, 0, 0, 2, 1, 0, 0, kPage15);
    const int s = g_glr.hr_scale;
    std::vector<int> all = surface_red(10, 10, 32, 4);
    const size_t row = (size_t)2 * s * 32 * s; // a middle row
    return std::vector<int>(all.begin() + (long)row, all.begin() + (long)row + 32 * s);
}

TEST_P(GlRaster, BilinearRampsBetweenTexelsAndGivesTransparentOnesNoWeight)
{
    if (GetParam() == 1) GTEST_SKIP() << "the ramps are checked on scaled surfaces";
    const std::vector<int> near = two_texel_row(0x0001, 0x001F, 0);
    const std::vector<int> ramp = two_texel_row(0x0001, 0x001F, 1);
    for (int r : near) EXPECT_TRUE(r == 1 || r == 31) << r;
    EXPECT_EQ(ramp.front(), 1);
    EXPECT_EQ(ramp.back(), 31);
    int mids = 0;
    for (size_t i = 1; i < ramp.size(); i++) {
        EXPECT_LE(ramp[i - 1], ramp[i]) << "not monotone at " << i;
        mids += ramp[i] >= 10 && ramp[i] <= 22;
    }
    EXPECT_GT(mids, 0) << "no value between the two texels";

    // transparent left texel: no dark fringe on the white one, and what
    // is cut out keeps the fill
    const std::vector<int> cut = two_texel_row(0x0000, 0x7FFF, 1);
    int white = 0, bg = 0;
    for (size_t i = 0; i < cut.size(); i++) {
        EXPECT_TRUE(cut[i] == 31 || cut[i] == kFilterBg) << "pixel " << i << " red " << cut[i];
        if (cut[i] == kFilterBg) EXPECT_EQ(white, 0) << "the cut-out must stay on the transparent side";
        white += cut[i] == 31, bg += cut[i] == kFilterBg;
    }
    EXPECT_GT(white, 8);
    EXPECT_GT(bg, 8);
}

// An 8 x 8 checkerboard of single texels, repeated by the texture window,
// on a quad that minifies it 4 texels to a surface pixel; projected
// (precise positions given) or plain.
std::vector<int> minified_checker(int filter, int lod, bool projected)
{
    std::vector<uint16_t> tex(64);
    for (int i = 0; i < 64; i++) tex[i] = ((i & 7) + (i >> 3)) & 1 ? 0x001F : 0x0001;
    filter_setup(tex, 8, 8, filter, lod);
    gr_set_texture_window(31u | 31u << 5);
    const int n = 256 / (4 * g_glr.hr_scale); // native size of the quad
    const int x0 = 20, y0 = 20, x1 = x0 + n, y1 = y0 + n;
    auto tri = [&](int ax, int ay, int au, int av, int bx, int by, int bu, int bv, int cx, int cy, int cu, int cv) {
        if (projected) gr_set_precise_triangle(1, ax << 16, ay << 16, bx << 16, by << 16, cx << 16, cy << 16);
        gr_draw_textured_triangle(ax, ay, au, av, bx, by, bu, bv, cx, cy, cu, cv, 0, 0, kPage15);
        gr_clear_triangle_hints();
    };
    tri(x0, y0, 0, 0, x1, y0, 255, 0, x0, y1, 0, 255);
    tri(x1, y0, 255, 0, x0, y1, 0, 255, x1, y1, 255, 255);
    gr_set_texture_window(0);
    // the inside, clear of the edges
    return surface_red(x0 + 2, y0 + 2, n - 4, n - 4);
}

TEST_P(GlRaster, FootprintFiltersAverageAMinifiedCheckerboardWhereNearestAliases)
{
    if (GetParam() == 1) GTEST_SKIP() << "checked where a native pixel holds several surface pixels";
    struct Case {
        const char* what;
        int filter, lod;
        bool projected, grey;
    } cases[] = {
        {"nearest", 0, 0, true, false},
        {"stable footprint", 2, 0, true, true},
        {"stable footprint on a plain 2D triangle is nearest", 2, 0, false, false},
        {"LOD average", 0, 1, true, true},
        {"LOD needs a projected triangle", 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> red = minified_checker(c.filter, c.lod, c.projected);
        ASSERT_FALSE(red.empty());
        int grey = 0, pure = 0;
        for (int r : red) grey += r >= 12 && r <= 20, pure += r == 1 || r == 31;
        if (c.grey) {
            EXPECT_EQ(grey, (int)red.size());
        } else {
            EXPECT_EQ(pure, (int)red.size());
        }
    }
}

// A staircase diagonal (white above u = v) drawn 1:1, each texel over
// several surface pixels; the pixels that are neither texel's colour.
int blended_pixels_on_a_diagonal(int filter)
{
    std::vector<uint16_t> tex(64);
    for (int i = 0; i < 64; i++) tex[i] = (i & 7) > (i >> 3) ? 0x001F : 0x0001;
    filter_setup(tex, 8, 8, filter, 0);
    gr_draw_textured_rect(30, 30, 8, 8, 0, 0, 0, 0, kPage15);
    int mixed = 0;
    for (int r : surface_red(31, 31, 6, 6)) mixed += r != 1 && r != 31;
    return mixed;
}

TEST_P(GlRaster, EdgeDirectedKeepsADiagonalEdgeSharpWhereBilinearBlursIt)
{
    if (GetParam() != 4) GTEST_SKIP() << "checked at 4x";
    const int nearest = blended_pixels_on_a_diagonal(0);
    const int bilinear = blended_pixels_on_a_diagonal(1);
    const int edge = blended_pixels_on_a_diagonal(3);
    EXPECT_EQ(nearest, 0);
    EXPECT_GT(edge, 0) << "the diagonal is not smoothed at all";
    EXPECT_LT(edge * 3, bilinear) << "edge " << edge << " bilinear " << bilinear;
}

INSTANTIATE_TEST_SUITE_P(Scales, GlRaster, ::testing::Values(1, 2, 4));

class GlContext : public ::testing::Test {
protected:
    void TearDown() override
    {
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
};

TEST_F(GlContext, FlatBatchHoldsAtMost8190Vertices)
{
    ASSERT_TRUE(open_window());
    GL_BACKEND.set_scale(1);
    ASSERT_EQ(gl_renderer_init_context(g_window), 1);
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    gl_flush_all(GL_SITE_PUBLIC);
    gl_batch_reset();
    const GrTriangle t = gr_flat_record(10, 10, 20, 10, 10, 20, 0x1234);
    for (int i = 0; i < 2730; i++) GL_BACKEND.draw_flat_triangle(&t);
    EXPECT_EQ(g_glfb.n, 8190);
    EXPECT_EQ(g_glbs.flat_flushes, 0u);
    GL_BACKEND.draw_flat_triangle(&t);
    EXPECT_EQ(g_glfb.n, 3);
    EXPECT_EQ(gl_batch_site_count(GL_SITE_FLAT_FULL, 0), 1u);
    // a key change (blend) and a draw-area change each end the batch
    GL_BACKEND.set_semi_transparency(1, 2);
    GL_BACKEND.draw_flat_triangle(&t);
    EXPECT_EQ(gl_batch_site_count(GL_SITE_FLAT_KEY, 0), 1u);
    GL_BACKEND.set_draw_area(0, 0, 511, 255);
    EXPECT_EQ(g_glfb.n, 0);
    EXPECT_EQ(gl_batch_site_count(GL_SITE_DRAW_AREA, 0), 1u);
    // a check-mask change flushes; the same bits again do not
    GL_BACKEND.draw_flat_triangle(&t);
    GL_BACKEND.set_mask_bits(0, 1);
    EXPECT_EQ(gl_batch_site_count(GL_SITE_CHECK_MASK, 0), 1u);
    GL_BACKEND.draw_flat_triangle(&t);
    GL_BACKEND.set_mask_bits(1, 1);
    EXPECT_EQ(g_glfb.n, 3);
    EXPECT_EQ(g_glbs.flat_flushes, 4u);
}

TEST_F(GlContext, InitPrintsItsLinesAndRegistersTheTable)
{
    ASSERT_TRUE(open_window());
    GL_BACKEND.set_scale(2);
    testing::internal::CaptureStdout();
    const int ok = gl_renderer_init_context(g_window);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(ok, 1) << out;
    EXPECT_NE(out.find("kelvanite: OpenGL context created ("), std::string::npos) << out;
    // GPU authority until start-up asks for dual raster
    EXPECT_NE(out.find("kelvanite: GL GPU pipeline ready (internal scale 2x, mask-bit stencil"), std::string::npos)
        << out;
    EXPECT_NE(out.find("kelvanite: GL textured batching = LLE\n"), std::string::npos) << out;
    EXPECT_EQ(gl_backend_get(), &GL_BACKEND);
    EXPECT_EQ(GL_BACKEND.scale(), 2);
    gl_renderer_shutdown();
    EXPECT_EQ(gl_backend_get(), nullptr);
    EXPECT_TRUE(gl_api_empty());
    EXPECT_EQ(gl_renderer_ready(), 0);
}

// The replacement-texture cache keeps within its budget by evicting the
// least recently used image, refuses malformed ones, and empties on clear.
TEST_F(GlContext, ReplacementTextureCacheEvictsByLeastRecentUse)
{
    ASSERT_TRUE(open_window());
    GL_BACKEND.set_scale(1);
    ASSERT_EQ(gl_renderer_init_context(g_window), 1);
    gl_renderer_clear_hd_texture_cache();
    psxtest::set_switch("PSX_HD_GL_CACHE_MIB", "64");
    g_glhd.budget = 0;
    const int side = 1024; // 4 MiB each: sixteen fill the budget
    std::vector<uint8_t> px((size_t)side * side * 4, 0x80);
    auto image = [&](uint64_t key) {
        GpuHdImage im{};
        im.pixels = px.data();
        im.width = im.height = side;
        im.stride = side * 4;
        im.key_a = key;
        im.key_b = ~key;
        im.src_w = im.src_h = 16.0f;
        im.mode = 1;
        return im;
    };
    for (uint64_t k = 1; k <= 16; k++) ASSERT_NE(hd_gl_texture(image(k), 8192), 0u) << k;
    EXPECT_EQ(g_glhd.bytes, 64ull << 20);
    // image 1 used again: image 2 is now the oldest
    EXPECT_NE(hd_gl_texture(image(1), 8192), 0u);
    ASSERT_NE(hd_gl_texture(image(17), 8192), 0u);
    int w = 0, h = 0;
    EXPECT_EQ(gl_renderer_hd_texture_cached(1, ~1ull, &w, &h), 1);
    EXPECT_EQ(w, side);
    EXPECT_EQ(gl_renderer_hd_texture_cached(2, ~2ull, &w, &h), 0);
    EXPECT_EQ(g_glhd.evicted, 1u);
    EXPECT_LE(g_glhd.bytes, 64ull << 20);
    // malformed or too large: not used
    GpuHdImage bad = image(40);
    bad.stride += 4;
    EXPECT_EQ(hd_gl_texture(bad, 8192), 0u);
    EXPECT_EQ(hd_gl_texture(image(41), 512), 0u);
    gl_renderer_clear_hd_texture_cache();
    EXPECT_EQ(gl_renderer_hd_texture_cached(1, ~1ull, &w, &h), 0);
    EXPECT_EQ(g_glhd.bytes, 0u);
    psxtest::set_switch("PSX_HD_GL_CACHE_MIB", nullptr);
    g_glhd.budget = 0;
}

TEST_F(GlContext, AFailedInitHoldsNothingAndShutdownCallsNoGl)
{
    // a window without OpenGL: the context cannot be made
    PsxSdlWindow* plain = psx_sdl_create_window("plain", 32, 32, PSX_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gl_renderer_init_context(plain), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("kelvanite: GL context creation failed ("), std::string::npos) << out;
    // every entry point is null: any GL call would crash here
    EXPECT_TRUE(gl_api_empty());
    gl_renderer_shutdown();
    EXPECT_EQ(gl_renderer_ready(), 0);
    EXPECT_EQ(gl_backend_get(), nullptr);
    psx_sdl_destroy_window(plain);
}

TEST_F(GlContext, AdaptiveSwapIntervalFallsBackToOn)
{
    ASSERT_TRUE(open_window());
    ASSERT_EQ(gl_renderer_init_context(g_window), 1);
    // whether this driver takes adaptive sync at all
    const int adaptive = psx_sdl_gl_set_swap_interval(-1);
    gl_renderer_set_swap_interval(-1);
    EXPECT_EQ(g_glr.swap_interval, adaptive ? -1 : 1);
    const uint32_t gen = g_glr.pt_interval_gen;
    gl_renderer_set_swap_interval(0);
    EXPECT_EQ(g_glr.swap_interval, 0);
    EXPECT_EQ(g_glr.pt_interval_gen, gen + 1);
    EXPECT_NE(gl_renderer_get_swap_interval(), -2);
    gl_renderer_shutdown();
    EXPECT_EQ(gl_renderer_get_swap_interval(), -2);
}

} // namespace
