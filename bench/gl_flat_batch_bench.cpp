// Flat-batch throughput of the OpenGL back end: small flat triangles
// (8 x 8 pixel halves of squares) through GL_BACKEND's draw slot, flushed
// and finished on the GPU, at internal scale 1 and 4. Needs an X server
// with OpenGL (xvfb-run -a build/bench/bench_gl_flat_batch on a machine
// without a screen); the figure is llvmpipe's on such a machine.
//
//   bench_gl_flat_batch          one line per scale: name value unit
#include <stdio.h>

#include <chrono>

#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_renderer.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gl_bench_window.h"

namespace {

double triangles_per_second(PsxSdlWindow* window, int scale)
{
    GL_BACKEND.set_scale(scale);
    if (!gl_renderer_init_context(window)) return -1.0;
    gl_renderer_set_cpu_auth_dual(0); // GL alone: the software mirror off
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    GL_BACKEND.set_draw_area(0, 0, 1023, 511);
    constexpr int kTriangles = 200000;
    auto draw = [](int n) {
        for (int i = 0; i < n; i++) {
            const int x = (i * 8) % 1016, y = ((i * 8) / 1016 * 8) % 504;
            const GrTriangle t = gr_flat_record(x, y, x + 8, y, x, y + 8, (uint16_t)(i & 0x7FFF));
            GL_BACKEND.draw_flat_triangle(&t);
        }
        gl_flush_all(GL_SITE_PUBLIC);
        gl.Finish();
    };
    draw(20000); // warm the driver's paths
    const auto t0 = std::chrono::steady_clock::now();
    draw(kTriangles);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gl_renderer_shutdown();
    gr_set_backend(GR_BACKEND_SOFTWARE);
    return kTriangles / s;
}

} // namespace

int main()
{
    PsxSdlWindow* window = bench_gl_window("bench_gl_flat_batch");
    if (!window) return 1;
    for (int scale : {1, 4}) {
        const double r = triangles_per_second(window, scale);
        if (r < 0) {
            fprintf(stderr, "bench_gl_flat_batch: no OpenGL context at %dx\n", scale);
            return 1;
        }
        printf("gl_flat_batch_%dx %.0f triangles/s\n", scale, r);
    }
    psx_sdl_destroy_window(window);
    psx_sdl_video_quit();
    return 0;
}
