// Milliseconds from configuring a texture pack to the end of its first
// frame: the session opens a hash-named pack of 200 images (256 x 256
// each) and preloads them, then a frame uploads the 200 textures and
// draws each once; against the same with a pack of no images. Medians of
// five runs each, the two sides taking turns. Also the cost of one draw
// lookup answered from a preloaded image.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_scratch.h"
#include "textures/duck_texture_hash.h"
#include "textures/duck_texture_name.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/hd_texture_draw.h"
#include "textures/hd_texture_hooks.h"
#include "textures/hd_texture_session.h"
#include "textures/texture_dump_png.h"

namespace {

constexpr int kImages = 200;
constexpr int kSide = 256;

std::vector<uint16_t> g_vram(1024 * 512);

// Texture i: 16 x 16 words at a grid position left of column 768 (15-bit
// pages further right reach past VRAM), seeded words.
void texture_rect(int i, int& x, int& y)
{
    x = (i % 48) * 16;
    y = (i / 48) * 16;
}

void fill_textures()
{
    for (int i = 0; i < kImages; i++) {
        int x, y;
        texture_rect(i, x, y);
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 16; c++)
                g_vram[(size_t)(y + r) * 1024 + x + c] = (uint16_t)(i * 977 + r * 31 + c + 1);
    }
}

void write_pack(const std::filesystem::path& dir, int images)
{
    std::filesystem::create_directories(dir / "replacements");
    std::vector<uint8_t> px((size_t)kSide * kSide * 4);
    for (int i = 0; i < images; i++) {
        int x, y;
        texture_rect(i, x, y);
        DuckTextureKey key;
        key.texture_hash = duck_texture_hash_rect(g_vram.data(), g_vram.size(), (uint16_t)x, (uint16_t)y, 16, 16);
        key.source_width = key.source_height = key.width = key.height = 16;
        key.kind = DUCK_KIND_TEXUPLOAD;
        key.format = DUCK_FORMAT_C16;
        for (size_t k = 0; k < px.size(); k++)
            px[k] = (uint8_t)(k * 7 + i);
        duck_texture::write_dump_png(dir / "replacements" / (duck_texture::stem(key) + ".png"), px.data(), kSide,
                                     kSide);
    }
}

// One frame: every texture uploaded and drawn once.
int frame()
{
    int ready = 0;
    for (int i = 0; i < kImages; i++) {
        int x, y;
        texture_rect(i, x, y);
        gpu_hd_textures_begin_upload(x, y, 16, 16);
        gpu_hd_textures_track_upload(x, y, 16, 16);
        const uint16_t texpage = (uint16_t)((x / 64) | (y >= 256 ? 16 : 0) | 2 << 7);
        const int32_t box[4] = {x % 64, y % 256, x % 64 + 15, y % 256 + 15};
        GpuHdTextureImage image;
        ready += gpu_hd_textures_acquire_draw(texpage, 0, 0, box, 0, 0, &image);
        gpu_hd_textures_release_image(&image);
    }
    return ready;
}

double first_frame_ms(const std::filesystem::path& dir, int* ready)
{
    char error[256];
    const auto t0 = std::chrono::steady_clock::now();
    if (!gpu_hd_textures_configure(dir.string().c_str(), 1, 0, error, sizeof error)) {
        fprintf(stderr, "configure: %s\n", error);
        return -1;
    }
    *ready = frame();
    const auto t1 = std::chrono::steady_clock::now();
    gpu_hd_textures_shutdown();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    BenchScratch scratch("hdsession");
    fill_textures();
    gpu_hd_textures_set_vram(g_vram.data());
    const std::filesystem::path full = scratch.dir / "full", empty = scratch.dir / "empty";
    write_pack(full, kImages);
    write_pack(empty, 0);
    std::vector<double> with, without;
    int ready_with = 0, ready_without = 0;
    for (int r = 0; r < 5; r++) {
        with.push_back(first_frame_ms(full, &ready_with));
        without.push_back(first_frame_ms(empty, &ready_without));
    }
    if (ready_with != kImages || ready_without != 0) {
        fprintf(stderr, "first frame replaced %d of %d (and %d without images)\n", ready_with, kImages,
                ready_without);
        return 1;
    }
    printf("hd_first_frame_200_preloaded %.1f ms\n", median(with));
    printf("hd_first_frame_no_images %.1f ms\n", median(without));

    char error[256];
    gpu_hd_textures_configure(full.string().c_str(), 1, 0, error, sizeof error);
    frame();
    std::vector<double> rounds;
    for (int r = 0; r < 9; r++) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 50; k++)
            frame();
        rounds.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
                         (50.0 * kImages));
    }
    gpu_hd_textures_shutdown();
    printf("hd_upload_and_lookup_preloaded %.0f ns\n", median(rounds));
    return 0;
}
