// The demo disc unpaced on the OpenGL renderer at 1x and 4x internal
// resolution, every frame presented into the hidden context's window
// (draw, fit, overlays, swap), beside the software renderer's headless
// run: emulated frames per host second. Each figure is the difference of a
// long and a short run, so start-up and shut-down drop out. Needs an X
// server (xvfb-run) with OpenGL 3.3.
//   bench_gl_present [frames]   (default 2000)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_scratch.h"
#include "demo_run.h"

namespace {

std::filesystem::path game_toml(const std::filesystem::path& dir, int scale)
{
    return demo_game_toml(dir, "game_" + std::to_string(scale) + "x.toml",
                          "supersampling = " + std::to_string(scale) + "\n");
}

} // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 2000;
    const long base = 120;
    BenchScratch scratch("bench_gl_present");
    if (scratch.dir.empty()) return 1;
    const struct {
        const char* name;
        int scale;
        bool gl;
    } runs[] = {{"software_headless", 1, false}, {"opengl_1x_presented", 1, true}, {"opengl_4x_presented", 4, true}};
    for (const auto& run : runs) {
        const std::string toml = game_toml(scratch.dir, run.scale).string();
        std::vector<std::string> args = run.gl ? std::vector<std::string>{"--renderer", "opengl", "--headless-opengl"}
                                               : std::vector<std::string>{"--headless"};
        args.push_back("--game");
        args.push_back(toml);
        const DemoEnv env = {{"LIBGL_ALWAYS_SOFTWARE", "1"}};
        const double short_run = demo_run_seconds("bench_gl_present", scratch.dir, base, false, env, args);
        const double long_run = demo_run_seconds("bench_gl_present", scratch.dir, base + frames, false, env, args);
        std::printf("demo_%s_fps %.1f frames/s\n", run.name, double(frames) / (long_run - short_run));
        std::fflush(stdout);
    }
    return 0;
}
