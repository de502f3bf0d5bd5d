// Cost of the post-effect chains per present at 1920 x 1080: a demo-like
// picture (a gouraud triangle, rectangles and an additive bloom source)
// presented at 4x into a hidden 1920 x 1080 window, then the chains run
// over it with no effects, FXAA, FXAA HQ, bloom, and bloom with FXAA,
// finished on the GPU. The cases take turns; each figure is the median of
// nine batches. Needs an X server with OpenGL (xvfb-run -a -s "-screen 0
// 1920x1080x24" build/bench/bench_gl_post); the figures are llvmpipe's on
// such a machine.
//
//   bench_gl_post [chain runs per batch]   (default 20)
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_post.h"
#include "gpu/gl_present.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"

namespace {

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

void draw_picture()
{
    const uint32_t words[] = {0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u,
                              0x02303030u, xy(0, 0),   xy(320, 240),
                              0x60C0C0C0u, xy(20, 20), xy(60, 60),
                              0x300000FFu, xy(20, 200), 0x0000FF00u, xy(150, 110), 0x00FF0000u, xy(90, 235),
                              0xE1000020u, 0x62909090u, xy(200, 100), xy(80, 80)};
    for (uint32_t w : words) gpu_write_gp0(w);
}

// The chains alone over the picture already in the window, the mask and
// depth maps rebuilt from the surface each time, as a real present does.
double ms_per_chain(int runs)
{
    gl.Finish();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++) {
        postfx_note_source(g_glr.hr_fbo, g_glr.hr_tex, 1024, 512, 0, 0, 320, 240);
        postfx_present(1, 1, 0, 0, 1920, 1080);
    }
    gl.Finish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / runs;
}

} // namespace

int main(int argc, char** argv)
{
    const int presents = argc > 1 ? atoi(argv[1]) : 20;
    char err[256] = {};
    if (presents < 1 || !psx_sdl_video_init(err, sizeof err)) {
        fprintf(stderr, "bench_gl_post: no video: %s\n", err);
        return 1;
    }
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_PROFILE_MASK, PSX_GL_CONTEXT_PROFILE_CORE);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MAJOR_VERSION, 3);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MINOR_VERSION, 3);
    PsxSdlWindow* window =
        psx_sdl_create_window("bench_gl_post", 1920, 1080, PSX_WINDOW_OPENGL | PSX_WINDOW_HIDDEN);
    if (!window) {
        fprintf(stderr, "bench_gl_post: no window: %s\n", psx_sdl_get_error());
        return 1;
    }
    GL_BACKEND.set_scale(4);
    if (!gl_renderer_init_context(window)) return 1;
    gl_renderer_set_cpu_auth_dual(0);
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    gl_renderer_set_swap_interval(0);
    const struct {
        const char* name;
        float bloom;
        int aa;
    } cases[] = {{"none", 0, 0}, {"fxaa", 0, 1}, {"fxaa_hq", 0, 2}, {"bloom", 1, 0}, {"bloom_fxaa", 1, 1}};
    // the picture in the window, drawn once: the cases take turns on it
    draw_picture();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
    constexpr int kCases = sizeof cases / sizeof cases[0];
    std::vector<double> ms[kCases];
    for (int round = 0; round < 10; round++)
        for (int k = 0; k < kCases; k++) {
            gl_renderer_set_bloom(cases[k].bloom);
            gl_renderer_set_post_aa(cases[k].aa);
            const double t = ms_per_chain(round == 0 ? 2 : presents);
            if (round > 0) ms[k].push_back(t); // the first builds the passes and sizes their textures
        }
    for (int k = 0; k < kCases; k++) {
        std::sort(ms[k].begin(), ms[k].end());
        printf("post_1080p_%s %.3f ms/present\n", cases[k].name, ms[k][ms[k].size() / 2]);
    }
    gl_renderer_shutdown();
    gr_set_backend(GR_BACKEND_SOFTWARE);
    return 0;
}
