// Time of one dynamic-resolution step of the OpenGL back end, 4x -> 2x and
// 2x -> 4x, on a scene with the display and a drawing area beside it kept
// at full detail; each step finished on the GPU. The median of 15 steps
// each way. Needs an X server with OpenGL (xvfb-run -a
// build/bench/bench_gl_dynres_step on a machine without a screen); the
// figures are llvmpipe's on such a machine.
//
//   bench_gl_dynres_step          one line per direction: name value unit
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_dynres.h"
#include "gpu/gl_renderer.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gl_bench_window.h"

namespace {

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

void scene()
{
    for (uint32_t w : {0x03000000u, 0x05000000u, 0x06C60260u, 0x07040010u, 0x08000001u}) gpu_write_gp1(w);
    for (uint32_t w : {0xE1000000u, 0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u}) gpu_write_gp0(w);
    for (int i = 0; i < 64; i++) {
        const int x = (i * 37) % 600, y = (i * 53) % 220;
        for (uint32_t w : {0x30000000u | (0x2040F0u + 0x0B1305u * (uint32_t)i), xy(x, y), 0x00F01020u,
                           xy(x + 71, y + 9), 0x0010F030u, xy(x + 13, y + 131)})
            gpu_write_gp0(w);
    }
    for (uint32_t w : {0xE3000000u | 320u, 0xE4000000u | 639u | (239u << 10)}) gpu_write_gp0(w);
    gl_flush_all(GL_SITE_PUBLIC);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    PsxSdlWindow* window = bench_gl_window("bench_gl_dynres_step");
    GL_BACKEND.set_scale(4);
    if (!window || !gl_renderer_init_context(window)) {
        fprintf(stderr, "bench_gl_dynres_step: no OpenGL context at 4x\n");
        return 1;
    }
    gl_renderer_set_cpu_auth_dual(0);
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    scene();
    gl_renderer_set_dynamic_resolution(1);
    if (gl_renderer_dynamic_resolution_ceiling() != 4) {
        fprintf(stderr, "bench_gl_dynres_step: no dynamic-resolution ceiling\n");
        return 1;
    }
    std::vector<double> down, up;
    for (int i = 0; i < 16; i++) {
        for (int level : {2, 4}) {
            gl.Finish();
            const auto t0 = std::chrono::steady_clock::now();
            if (gl_renderer_step_internal_scale_now(level) != 1) {
                fprintf(stderr, "bench_gl_dynres_step: the step to %dx failed\n", level);
                return 1;
            }
            gl.Finish();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (i) (level == 2 ? down : up).push_back(ms); // the first pair warms the driver
        }
    }
    printf("gl_dynres_step_4x_to_2x %.2f ms\n", median(down));
    printf("gl_dynres_step_2x_to_4x %.2f ms\n", median(up));
    gl_renderer_shutdown();
    gr_set_backend(GR_BACKEND_SOFTWARE);
    psx_sdl_destroy_window(window);
    psx_sdl_video_quit();
    return 0;
}
