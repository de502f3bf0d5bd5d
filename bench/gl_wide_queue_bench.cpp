// The native-wide pass of the OpenGL back end drawn through its deferred
// draw queue against drawn at once (PSX_GL_WIDE_QUEUE=0): small flat
// triangles reaching into the left margin, every one its own batch (the
// blend mode alternates), flushed and finished on the GPU, at internal
// scale 1 and 2; medians of interleaved runs. Needs an X server with
// OpenGL (xvfb-run -a build/bench/bench_gl_wide_queue on a machine without
// a screen); the figures are llvmpipe's on such a machine.
//
//   bench_gl_wide_queue          one line per scale and form: name value unit
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_batch.h"
#include "gpu/gl_hires_queue.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_wide.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "gl_bench_window.h"

namespace {

constexpr int kTriangles = 20000;

// Milliseconds for the triangles; negative without a context.
double run_ms(PsxSdlWindow* window, int scale, bool queued)
{
    psx_switch_set(PSX_SW_GL_WIDE_QUEUE, queued ? "1" : "0");
    GL_BACKEND.set_scale(scale);
    if (!gl_renderer_init_context(window)) return -1.0;
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    GL_BACKEND.set_draw_area(0, 0, 1023, 511);
    g_glw.fast = 0;
    gr_wide_configure(427, 53);
    gr_wide_set_target(0);
    auto draw = [](int n) {
        for (int i = 0; i < n; i++) {
            const int y = (i * 4) % 500;
            GL_BACKEND.set_semi_transparency(i & 1, 1);
            const GrTriangle t = gr_flat_record(-20 + i % 16, y, 40, y, -20, y + 8, (uint16_t)(i & 0x7FFF));
            GL_BACKEND.draw_flat_triangle(&t);
        }
        gl_flush_all(GL_SITE_PUBLIC);
        gl.Finish();
    };
    draw(2000); // warm the driver's paths
    const auto t0 = std::chrono::steady_clock::now();
    draw(kTriangles);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    gr_wide_configure(0, 0);
    gl_renderer_shutdown();
    gr_set_backend(GR_BACKEND_SOFTWARE);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    PsxSdlWindow* window = bench_gl_window("bench_gl_wide_queue");
    if (!window) return 1;
    for (int scale : {1, 2}) {
        std::vector<double> at_once, queued;
        for (int k = 0; k < 7; k++) {
            at_once.push_back(run_ms(window, scale, false));
            queued.push_back(run_ms(window, scale, true));
            if (at_once.back() < 0 || queued.back() < 0) {
                fprintf(stderr, "bench_gl_wide_queue: no OpenGL context at %dx\n", scale);
                return 1;
            }
        }
        printf("gl_wide_pass_at_once_%dx %.2f ms\n", scale, median(at_once));
        printf("gl_wide_pass_queued_%dx %.2f ms\n", scale, median(queued));
    }
    psx_sdl_destroy_window(window);
    psx_sdl_video_quit();
    return 0;
}
