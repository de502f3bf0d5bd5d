// The demo disc unpaced on the OpenGL renderer at 4x internal resolution
// with the render thread off, on, and on with the present thread: the
// emulation thread's time per frame and frames per host second. Each
// figure is the difference of a long and a short run, so start-up and
// shut-down drop out. Needs an X server (xvfb-run) with OpenGL 3.3.
//   bench_gl_render_thread [frames]   (default 1500)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_scratch.h"
#include "demo_run.h"

namespace {

// The demo's game.toml at 4x with the threads as asked.
std::filesystem::path game_toml(const std::filesystem::path& dir, const char* name, bool rt, bool pt)
{
    std::string lines = "supersampling = 4\n";
    lines += std::string("render_thread = ") + (rt ? "true" : "false") + "\n";
    lines += std::string("present_thread = ") + (pt ? "true" : "false") + "\n";
    return demo_game_toml(dir, std::string("game_") + name + ".toml", lines);
}

} // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 1500;
    const long base = 120;
    BenchScratch scratch("bench_gl_render_thread");
    if (scratch.dir.empty()) return 1;
    const struct {
        const char* name;
        bool rt, pt;
    } runs[] = {{"render_thread_off", false, false}, {"render_thread_on", true, false},
                {"render_thread_present_thread", true, true}};
    for (const auto& run : runs) {
        const std::string toml = game_toml(scratch.dir, run.name, run.rt, run.pt).string();
        const std::vector<std::string> args = {"--renderer", "opengl", "--headless-opengl", "--game", toml};
        const DemoEnv env = {{"LIBGL_ALWAYS_SOFTWARE", "1"}};
        const double short_run = demo_run_seconds("bench_gl_render_thread", scratch.dir, base, false, env, args);
        const double long_run = demo_run_seconds("bench_gl_render_thread", scratch.dir, base + frames, false, env, args);
        const double s = long_run - short_run;
        std::printf("demo_4x_%s_emu_frame_ms %.3f ms\n", run.name, 1000.0 * s / double(frames));
        std::printf("demo_4x_%s_fps %.1f frames/s\n", run.name, double(frames) / s);
        std::fflush(stdout);
    }
    return 0;
}
