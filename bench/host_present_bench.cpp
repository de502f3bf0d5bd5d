// Host cost of a presented frame: the whole VBlank frame with a 320 x 240
// display composed and drawn through the SDL software path into a hidden
// window on SDL's dummy driver (pacing on a clock that never waits), and
// 60 FPS smoothing of a 640 x 480 picture that changes every second frame
// (the figure includes copying the picture into the staging buffer).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gpu/gpu_core.h"
#include "host/frame/frame_pacing.h"
#include "host/video/host_window.h"
#include "host/present/sw_present.h"
#include "host/frame/vblank_frame.h"
#include "host/video/video_state.h"
#include "platform/psx_sdl_video.h"

namespace {

uint64_t s_now = 1;
uint64_t counter() { return s_now += 10; }
uint64_t frequency() { return 1000000; }
void sleep_ms(uint32_t ms) { s_now += ms * 1000ull; }
const FramePacerClock kNoWait = {counter, frequency, sleep_ms};

double us_per_frame(int frames)
{
    for (int i = 0; i < 20; ++i) gpu_vblank_tick();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) gpu_vblank_tick();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / frames;
}

} // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    char err[256];
    if (!psx_sdl_video_init(err, sizeof err)) {
        std::fprintf(stderr, "bench_host_present: %s\n", err);
        return 1;
    }
    PsxSdlWindow* window = psx_sdl_create_window("bench", 640, 480, PSX_WINDOW_HIDDEN);
    host_window_set(window);
    frame_pacer_set_clock(&kNoWait);
    gpu_init();
    gpu_set_vblank_callback(sdl_vblank_present);
    for (uint32_t w : {0x08000001u, 0x06000000u | 0x260u | (0xC60u << 12), 0x05000000u, 0x03000000u})
        gpu_write_gp1(w);
    for (uint32_t w : {0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0x02FF8040u, 0u, (240u << 16) | 320u})
        gpu_write_gp0(w);

    std::printf("vblank_frame_sw_present_320x240 %.1f us/frame\n", us_per_frame(600));

    const std::vector<uint32_t> a(640 * 480, 0xFF101010u), b(640 * 480, 0xFF202020u);
    std::vector<uint32_t> staging(640 * 480);
    psx_smooth_60fps_set(1);
    const int rounds = 400;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        staging = (i / 2) % 2 ? b : a; // each picture twice
        smooth_60_present(staging.data(), 640, 480, 1);
    }
    std::printf("smooth_60_640x480 %.1f us/frame\n",
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds);
    psx_smooth_60fps_set(0);

    gpu_set_vblank_callback(nullptr);
    sw_present_shutdown();
    host_window_set(nullptr);
    psx_sdl_destroy_window(window);
    psx_sdl_video_quit();
    return 0;
}
