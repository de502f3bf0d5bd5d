// Replacement textures on the OpenGL renderer: a GP0 stream uploads a
// texture and draws it; the GL surface is read back. Without a session GL
// draws what the software back end draws; with one, the pack's image.
// Runs under a real X server with Mesa.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_coherence.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "gpu/gpu_vram.h"
#include "support/gl_window.h"
#include "support/temp_dir.h"
#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_name.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/hd_texture_diag.h"
#include "textures/hd_texture_entries.h"
#include "textures/hd_texture_hooks.h"
#include "textures/hd_texture_session.h"
#include "textures/texture_dump_png.h"

namespace {

namespace fs = std::filesystem;

// Feeds one GP0 word stream to the software and GL back ends and compares the 16 x 16 sprite it
// draws. stream() makes the words, begin() picks a back end and resets the GPU, feed() sends the
// words, and sprite_sw() or sprite_gl() brings the result into the same 15-bit form. The pack
// tests write images to a scratch folder, open it with gpu_hd_textures_configure and let
// draw_replaced() repeat the stream until a replacement has been applied. The window is shared:
// the first SetUp opens it and later tests reuse it, while the renderer and the texture session
// end with each test.
PsxSdlWindow* g_window;

// Packs a GP0 position: y in the upper half, x in the lower, each cut to 11 bits, so xy(200, 40)
// is 0x002800C8.
uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

// 0x0421 adds one step to red, green and blue alike. The factor stops at 29 and the final 1 goes
// to red, so no channel carries into the next, bit 15 stays clear and no texel is 0, which the GPU
// would skip as transparent.
uint16_t texel(int x, int y) { return (uint16_t)(0x0421 * ((x + y) % 30) + 1); }

// A 16 x 16 15-bit texture uploaded at (64, 0), then drawn raw as a 16 x 16
// sprite at (200, 40) from page 1.
std::vector<uint32_t> stream()
{
    // The drawing area spans (0, 0) to (1023, 511), with offset 0 and both mask bits off, so the
    // sprite is neither clipped nor shifted.
    std::vector<uint32_t> w = {0xE3000000u, 0xE4000000u | (511u << 10) | 1023u, 0xE5000000u, 0xE6000000u};
    w.insert(w.end(), {0xA0000000u, xy(64, 0), 16u << 16 | 16u});
    // Each word carries two texels, the left one in the low half, so 256 texels make the 128 words
    // that the 16 x 16 size announces. With any other count the GPU would take commands for pixels
    // or pixels for commands.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x += 2)
            w.push_back((uint32_t)texel(x, y) | (uint32_t)texel(x + 1, y) << 16);
    w.push_back(0xE1000000u | 1u | 2u << 7);
    // 0x65 is a raw textured rectangle of free size: position, texture coordinate (0, 0), then
    // height and width. Raw texels are not multiplied by a colour, so the result can be compared
    // exactly.
    w.insert(w.end(), {0x65000000u, xy(200, 40), 0u, 16u << 16 | 16u});
    return w;
}

std::vector<uint8_t> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px((size_t)w * h * 4, 255);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b;
    return px;
}

class HdGl : public ::testing::Test {
protected:
    psxtest::TempDir tmp{"texgl"};
    char error[256] = "";

    void SetUp() override
    {
        if (!g_window) g_window = psxtest::open_gl_window("hd texture test", 64, 64);
        ASSERT_NE(g_window, nullptr) << psx_sdl_get_error();
        // At scale 1 a surface pixel is a VRAM pixel, which lets sprite_gl() read at (200, 40)
        // directly.
        GL_BACKEND.set_scale(1);
        ASSERT_EQ(gl_renderer_init_context(g_window), 1);
        gl_renderer_set_cpu_auth_dual(0);
    }
    void TearDown() override
    {
        gpu_hd_textures_shutdown();
        gl_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    void begin(int backend)
    {
        // The VRAM pointer is handed over after gpu_init, so the texture session reads the array
        // that this run draws from. GL also gets the whole 1024 x 512 area queued, given by its
        // inclusive corners.
        gr_set_backend(backend);
        gpu_init();
        gpu_hd_textures_set_vram(gpu_get_vram());
        if (backend == GR_BACKEND_OPENGL) gl_upload_queue(0, 0, 1023, 511);
    }
    static void feed(const std::vector<uint32_t>& words)
    {
        for (uint32_t v : words) gpu_write_gp0(v);
    }
    // The sprite's 16 x 16 pixels as 15-bit words (the surface at scale 1).
    static std::vector<uint16_t> sprite_gl()
    {
        // Batched primitives must reach the surface before the read, or the sprite could still be
        // waiting in the queue.
        gl_flush_all(GL_SITE_PUBLIC);
        std::vector<uint8_t> px(16 * 16 * 4);
        gl.BindFramebuffer(GL_FRAMEBUFFER, g_glr.hr_fbo);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(200, 40, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        std::vector<uint16_t> out(256);
        for (int i = 0; i < 256; i++) {
            const uint8_t* p = &px[(size_t)i * 4];
            // Each 8-bit channel drops its low three bits, so 255 becomes 31, and alpha from 128
            // up stands for bit 15. This gives the layout that sprite_sw() reads straight from
            // VRAM.
            out[i] = (uint16_t)((p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (p[3] >= 128 ? 0x8000 : 0));
        }
        return out;
    }
    static std::vector<uint16_t> sprite_sw()
    {
        std::vector<uint16_t> out(256);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) out[y * 16 + x] = gpu_get_vram()[(40 + y) * 1024 + 200 + x];
        return out;
    }
    // Draws until the decode is ready (the first draws may find it pending).
    std::vector<uint16_t> draw_replaced(const std::vector<uint32_t>& words)
    {
        std::vector<uint16_t> got;
        // The image is chosen while drawing, so every try repeats the reset, the upload and the
        // draw. After 200 tries of 10 ms the last surface is returned as it is, and the caller's
        // pixel comparison then fails.
        for (int i = 0; i < 200; i++) {
            begin(GR_BACKEND_OPENGL);
            feed(words);
            got = sprite_gl();
            GpuHdTextureDiag d;
            gpu_hd_textures_get_diag(&d);
            if (d.applied_draws) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return got;
    }
    void expect_halves(const std::vector<uint16_t>& got, uint16_t left, uint16_t right)
    {
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(got[y * 16 + x], x < 8 ? left : right) << "pixel " << x << "," << y;
    }
};

TEST_F(HdGl, WithoutASessionGlDrawsTheSoftwareBackEndsTexels)
{
    const std::vector<uint32_t> words = stream();
    begin(GR_BACKEND_SOFTWARE);
    feed(words);
    const std::vector<uint16_t> want = sprite_sw();
    // Guards against both back ends agreeing on an empty picture.
    EXPECT_EQ(want[0], texel(0, 0));
    begin(GR_BACKEND_OPENGL);
    feed(words);
    EXPECT_EQ(sprite_gl(), want);
}

TEST_F(HdGl, CrcNamedReplacementReachesTheScreen)
{
    std::vector<uint16_t> words16;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) words16.push_back(texel(x, y));
    const fs::path pack = tmp.path() / "game-texture-replacements";
    fs::create_directories(pack);
    char name[32];
    // The name is the CRC-32 of the uploaded words in row order, low byte first, then a zero
    // palette part, as a 15-bit texture has no palette.
    snprintf(name, sizeof name, "%08x-00000000.png", hd_texture_crc32_words_le(words16.data(), words16.size()));
    const std::vector<uint8_t> green = solid(64, 64, 0, 255, 0);
    duck_texture::write_dump_png(pack / name, green.data(), 64, 64);
    ASSERT_EQ(gpu_hd_textures_configure(pack.string().c_str(), 1, 0, error, sizeof error), 1) << error;

    const std::vector<uint16_t> got = draw_replaced(stream());
    // Green 255 becomes 31, and 31 << 5 is 0x03E0. Bit 15 is expected clear although the PNG's
    // alpha is 255.
    expect_halves(got, 0x03E0, 0x03E0);
    GpuHdTextureDiag d;
    gpu_hd_textures_get_diag(&d);
    EXPECT_EQ(d.format, 1);
    // How many tries see a ready image depends on the decoder's speed, so the draw counts have a
    // lower bound only; the upload count is exact.
    EXPECT_GE(d.ready_draws, 1u);
    EXPECT_GE(d.applied_draws, 1u);
    EXPECT_EQ(d.gl_uploads, 1u) << "uploaded to the GL cache once";
}

TEST_F(HdGl, HashNamedPackMadeFromADumpReachesTheScreen)
{
    const fs::path pack = tmp.path() / "pack";
    fs::create_directories(pack);
    FILE* config = fopen((pack / "config.yaml").string().c_str(), "w");
    ASSERT_NE(config, nullptr);
    fputs("DumpC16Textures: true\n", config);
    fclose(config);
    // The two flags ask for replacing and dumping. This first pass only dumps, since no
    // replacement exists yet.
    ASSERT_EQ(gpu_hd_textures_configure(pack.string().c_str(), 0, 1, error, sizeof error), 1) << error;
    begin(GR_BACKEND_OPENGL);
    feed(stream());
    gl_flush_all(GL_SITE_PUBLIC);
    gpu_hd_textures_set_dump_enabled(0); // writes what is queued
    std::vector<fs::path> dumps;
    for (const auto& e : fs::directory_iterator(pack / "dumps")) dumps.push_back(e.path());
    ASSERT_EQ(dumps.size(), 1u);
    // the author paints the dump blue at four times the size
    const std::vector<uint8_t> blue = solid(64, 64, 0, 0, 255);
    // Keeping the dump's file name keeps its texture key, which is how the painted image finds the
    // same upload again.
    duck_texture::write_dump_png(pack / "replacements" / dumps[0].filename(), blue.data(), 64, 64);
    ASSERT_EQ(gpu_hd_textures_configure(pack.string().c_str(), 1, 0, error, sizeof error), 1) << error;

    const std::vector<uint16_t> got = draw_replaced(stream());
    expect_halves(got, 0x7C00, 0x7C00);
}

TEST_F(HdGl, DrawCoveredByTwoPartsIsComposed)
{
    // the two halves of the texture as two uploads, each with its own part
    std::vector<uint32_t> words = {0xE3000000u, 0xE4000000u | (511u << 10) | 1023u, 0xE5000000u, 0xE6000000u};
    // Mirrors the words of the stream, because the part names need a hash of VRAM before anything
    // is sent to the GPU.
    std::vector<uint16_t> vram(1024 * 512, 0);
    for (int half = 0; half < 2; half++) {
        words.insert(words.end(), {0xA0000000u, xy(64 + 8 * half, 0), 16u << 16 | 8u});
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 8; x += 2) {
                const int u = 8 * half + x;
                words.push_back((uint32_t)texel(u, y) | (uint32_t)texel(u + 1, y) << 16);
                vram[y * 1024 + 64 + u] = texel(u, y);
                // Column 65 + u is texel u + 1, the upper half of the word just pushed.
                vram[y * 1024 + 65 + u] = texel(u + 1, y);
            }
    }
    words.push_back(0xE1000000u | 1u | 2u << 7);
    words.insert(words.end(), {0x65000000u, xy(200, 40), 0u, 16u << 16 | 16u});
    const fs::path pack = tmp.path() / "pack";
    fs::create_directories(pack / "replacements");
    for (int half = 0; half < 2; half++) {
        DuckTextureKey key;
        key.texture_hash = duck_texture_hash_rect(vram.data(), vram.size(), (uint16_t)(64 + 8 * half), 0, 8, 16);
        // A 15-bit texel fills one VRAM word, so the width in words and the width in texels are
        // equal.
        key.source_width = key.width = 8;
        key.source_height = key.height = 16;
        key.kind = DUCK_KIND_TEXUPLOAD;
        key.format = DUCK_FORMAT_C16;
        const std::vector<uint8_t> px = half ? solid(16, 32, 0, 0, 255) : solid(16, 32, 255, 0, 0);
        duck_texture::write_dump_png(pack / "replacements" / (duck_texture::stem(key) + ".png"),
                                                 px.data(), 16, 32);
    }
    ASSERT_EQ(gpu_hd_textures_configure(pack.string().c_str(), 1, 0, error, sizeof error), 1) << error;
    const std::vector<uint16_t> got = draw_replaced(words);
    expect_halves(got, 0x001F, 0x7C00);
    GpuHdTextureDiag d;
    gpu_hd_textures_get_diag(&d);
    // Shows that the two halves came from a composed image and not from two separate replacements.
    EXPECT_GE(d.composition_builds, 1u);
}

} // namespace
