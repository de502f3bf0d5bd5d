// The cost of one in-between frame of frame generation on the OpenGL
// renderer at internal scale 2 against the real frame it is made from: a
// projected plane of 72 triangles with its 3D sources, a HUD and the
// clear, fed to the render thread's executor as records. The real frame
// is its draws and present with generation off; the generated frame is one
// tick that replays the frame at its placed positions and presents it
// (the redraw method), or warps the newer picture (reprojection). Each figure
// is finished on the GPU; medians of interleaved rounds. Needs an X server
// with OpenGL (xvfb-run -a build/bench/bench_gl_fg); the figures are
// llvmpipe's on such a machine.
//
//   bench_gl_fg          name value unit, one line per figure
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "config/psx_switches.h"
#include "gpu/gl_api.h"
#include "gpu/gl_backend.h"
#include "gpu/gl_fg.h"
#include "gpu/gl_renderer.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gr_neighbours.h"
#include "gl_bench_window.h"
#include "gpu/gl_fg_records.h"

namespace {

uint64_t s_now = 1000000000ull;
uint64_t now_ns() { return s_now; }
int no_ahead() { return 0; }
uint64_t no_bp() { return 0; }

double ms_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main()
{
    PsxSdlWindow* window = bench_gl_window("bench_gl_fg");
    if (!window) return 1;
    psx_sdl_set_window_size(window, 640, 480);
    GL_BACKEND.set_scale(2);
    if (!gl_renderer_init_context(window)) return 1;
    gr_set_backend(GR_BACKEND_OPENGL);
    gpu_init();
    gl_fg_set_env(now_ns, no_ahead, no_bp);
    gl_renderer_frame_gen_configure(60.0, 60.0);
    psx_switch_set(PSX_SW_FRAME_GEN_FORCE, "1");
    std::vector<double> real, gen, rp;
    int frame = 0;
    for (int round = 0; round < 82; round++) {
        const int method = round & 1;
        // generation off: the real frame's draws and present
        gl_renderer_set_frame_generation(0);
        const int top = (frame & 1) * 240;
        gl.Finish();
        auto t0 = std::chrono::steady_clock::now();
        fgrec::scene_frame(top, -8.0f * frame);
        fgrec::present(0, top, 320, 240);
        gl.Finish();
        real.push_back(ms_since(t0));
        frame++;
        // generation on: two in-between frames per three VBlanks; the
        // second is drawn by its own tick
        gl_renderer_set_frame_generation_method(method);
        gl_renderer_set_frame_generation(1);
        for (int f = 0; f < 4; f++, frame++) {
            const int t = (frame & 1) * 240;
            fgrec::scene_frame(t, -8.0f * frame);
            // the game flips every third VBlank; each VBlank presents
            fgrec::present(0, t, 320, 240);
            s_now += 16666667;
            fgrec::present(0, t, 320, 240);
            const uint64_t before = g_fg.generated.load();
            gl.Finish();
            t0 = std::chrono::steady_clock::now();
            fg_tick(nullptr, s_now);
            gl.Finish();
            const double ms = ms_since(t0);
            if (f >= 2 && g_fg.generated.load() == before + 1) (method ? rp : gen).push_back(ms);
            s_now += 16666667;
            fgrec::present(0, t, 320, 240);
            fg_tick(nullptr, s_now);
            s_now += 16666667;
        }
    }
    if (gen.empty() || rp.empty() || g_rp.frames == 0) {
        char j[4096];
        gl_renderer_frame_gen_json(j, sizeof j);
        fprintf(stderr, "bench_gl_fg: no generated frame was drawn: %s\n", j);
        return 1;
    }
    printf("gl_fg_real_frame_2x %.3f ms\n", median(real));
    printf("gl_fg_generated_replay_2x %.3f ms\n", median(gen));
    printf("gl_fg_generated_reproject_2x %.3f ms\n", median(rp));
    printf("gl_fg_replay_over_real_2x %.2f ratio\n", median(gen) / median(real));
    printf("gl_fg_reproject_over_real_2x %.2f ratio\n", median(rp) / median(real));
    gl_renderer_set_frame_generation(0);
    gl_renderer_shutdown();
    return 0;
}
