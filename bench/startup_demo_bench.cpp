// The program on the demo disc, headless and unpaced, as the player's run
// command starts it: emulated frames per host second and the multiple of
// real time (NTSC, 59.94 frames a second), translated and interpreted, each
// also with idle skip on.
// Each figure is the difference of a long and a short run, so start-up,
// the BIOS's boot and the shut-down drop out.
//   bench_startup_demo [frames]   (default 3000)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_scratch.h"
#include "demo_run.h"

namespace {

void figure(const char* mode, double frames, double seconds)
{
    const double fps = frames / seconds;
    std::printf("demo_headless_%s_fps %.1f frames/s\n", mode, fps);
    std::printf("demo_headless_%s_realtime %.2f x\n", mode, fps / 59.94);
}

} // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 3000;
    const long base = 120;
    BenchScratch scratch("bench_demo");
    if (scratch.dir.empty()) return 1;
    const std::filesystem::path& dir = scratch.dir;
    for (const bool interp : {false, true}) {
        for (const bool idle : {false, true}) {
            const DemoEnv env = {{"PSX_IDLE_SKIP", idle ? "1" : "0"}};
            const double short_run = demo_run_seconds("bench_startup_demo", dir, base, interp, env);
            const double long_run = demo_run_seconds("bench_startup_demo", dir, base + frames, interp, env);
            const std::string mode = std::string(interp ? "interpreted" : "translated") + (idle ? "_idle_skip" : "");
            figure(mode.c_str(), double(frames), long_run - short_run);
        }
    }
    return 0;
}
