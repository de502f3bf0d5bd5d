// Drawing throughput of the Vulkan back end on lavapipe: one frame's GP0
// stream of mixed primitives (flat and shaded triangles, flat rectangles,
// 4-bit sprites, 8-bit textured triangles, semi-transparent rectangles and
// sprites drawn from a page just drawn into) fed through the GPU core,
// then drawn and waited for, at internal scale 1 and 4, beside the
// software back end on the same stream. Needs an X server (xvfb-run -a -s
// "-screen 0 1280x1024x24" build/bench/bench_vk_draw [frames]).
//
//   bench_vk_draw [frames]   one line per figure: name value unit
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <vector>

#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/vk_renderer.h"
#include "gpu/vk_resources.h"
#include "gpu/vk_transfer.h"
#include "platform/psx_sdl_video.h"

namespace {

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0xFFFF) << 16) | ((uint32_t)x & 0xFFFF); }

// Texture pages and CLUTs in the lower half, random words.
std::vector<uint32_t> sources()
{
    std::vector<uint32_t> s = {0xA0000000u, xy(0, 256), xy(1024, 256)};
    uint32_t h = 12345;
    for (int i = 0; i < 1024 * 256 / 2; i++) {
        h = h * 1664525u + 1013904223u;
        s.push_back(h);
    }
    return s;
}

// About 6,000 primitives over the upper half.
std::vector<uint32_t> frame()
{
    std::vector<uint32_t> s = {0xE3000000u, 0xE4000000u | 1023u | 511u << 10, 0xE5000000u};
    const uint32_t clut4 = (uint32_t)(0 | 480 << 6) << 16, page8 = (uint32_t)(10 | 16 | 1 << 7) << 16;
    const uint32_t clut8 = (uint32_t)(256 / 16 | 490 << 6) << 16;
    for (int i = 0; i < 1500; i++) {
        const int x = (i * 24) % 1000, y = (i * 24 / 1000 * 12) % 230;
        s.insert(s.end(), {0x20000000u | (uint32_t)(i * 977 & 0xFFFFFF), xy(x, y), xy(x + 24, y + 3), xy(x + 5, y + 20)});
        s.insert(s.end(), {0x30FF0000u, xy(x + 2, y + 2), 0x00FF00u, xy(x + 20, y + 8), 0x0000FFu, xy(x + 9, y + 22)});
    }
    for (int i = 0; i < 1000; i++) {
        const int x = (i * 16) % 1008, y = (i * 16 / 1008 * 16) % 240;
        s.insert(s.end(), {0x60000000u | (uint32_t)(i * 4099 & 0xFFFFFF), xy(x, y), xy(16, 16)});
    }
    s.push_back(0xE1000000u | 12u | 16u); // 4-bit page at (768, 256)
    for (int i = 0; i < 1000; i++) {
        const int x = (i * 16) % 1008, y = (i * 16 / 1008 * 16) % 240;
        s.insert(s.end(), {0x7C808080u, xy(x, y), clut4 | (uint32_t)(i & 0xF0)});
    }
    for (int i = 0; i < 1000; i++) {
        const int x = (i * 20) % 1000, y = (i * 20 / 1000 * 12) % 230;
        s.insert(s.end(), {0x24808080u, xy(x, y), clut8 | 0x0000u, xy(x + 20, y), page8 | 0x0020u, xy(x, y + 20),
                           0x2000u});
    }
    s.push_back(0xE1000000u | 1u << 5); // semi mode 1, page (0, 0)
    for (int i = 0; i < 500; i++) {
        const int x = (i * 32) % 992, y = (i * 32 / 992 * 16) % 240;
        s.insert(s.end(), {0x62404040u, xy(x, y), xy(32, 16)});
    }
    // a sprite from the page the frame just drew into
    s.push_back(0xE1000000u | 2u | 2u << 7);
    s.insert(s.end(), {0x65808080u, xy(0, 240), 0, xy(64, 16)});
    return s;
}

void feed(const std::vector<uint32_t>& s)
{
    for (uint32_t w : s) gpu_write_gp0(w);
}

// Frames per second of the stream on the back end in force; the GPU's
// work is waited for after each frame.
double frames_per_second(const std::vector<uint32_t>& stream, long frames, bool vk)
{
    auto one = [&] {
        feed(stream);
        if (vk) {
            vk_flush_batches();
            vk_gpu_sync_internal();
        }
    };
    one(); // pipelines made, staging warm
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; i++) one();
    return (double)frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? atol(argv[1]) : 60;
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    char err[256] = {};
    if (!psx_sdl_video_init(err, sizeof err)) {
        fprintf(stderr, "bench_vk_draw: no video: %s\n", err);
        return 1;
    }
    PsxSdlWindow* window = psx_sdl_create_window("bench", 64, 64, PSX_WINDOW_VULKAN | PSX_WINDOW_HIDDEN);
    if (!window) {
        fprintf(stderr, "bench_vk_draw: no window: %s\n", psx_sdl_get_error());
        return 1;
    }
    const std::vector<uint32_t> src = sources(), stream = frame();
    gr_set_backend(GR_BACKEND_SOFTWARE);
    gpu_init();
    feed(src);
    printf("sw_draw_frame %.1f frames/s\n", frames_per_second(stream, frames, false));
    fflush(stdout);
    for (int scale : {1, 4}) {
        VK_BACKEND.set_scale(scale);
        if (!vk_renderer_init_context(window)) {
            fprintf(stderr, "bench_vk_draw: no Vulkan context at %dx\n", scale);
            return 1;
        }
        gr_set_backend(GR_BACKEND_VULKAN);
        gpu_init();
        feed(src);
        printf("vk_draw_frame_%dx %.1f frames/s\n", scale, frames_per_second(stream, frames, true));
        fflush(stdout);
        vk_renderer_shutdown();
        gr_set_backend(GR_BACKEND_SOFTWARE);
    }
    psx_sdl_destroy_window(window);
    psx_sdl_video_quit();
    return 0;
}
