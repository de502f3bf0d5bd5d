// The demo disc on the Vulkan renderer at 1x and 4x internal resolution
// in a hidden game window on lavapipe, every frame presented (upload,
// synchronisation point, present pass, overlays, queue present), beside
// the software renderer's window: emulated frames per host second, paced
// as the game window paces them. Each figure is the difference of a long
// and a short run, so start-up and shut-down drop out. Needs an X server
// (xvfb-run) and Mesa's lavapipe.
//   bench_vk_present [frames]   (default 1200)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_scratch.h"
#include "demo_run.h"

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 1200;
    const long base = 120;
    BenchScratch scratch("bench_vk_present");
    if (scratch.dir.empty()) return 1;
    const struct {
        const char* name;
        int scale;
        bool vk;
    } runs[] = {{"software_window", 1, false}, {"vulkan_1x_presented", 1, true}, {"vulkan_4x_presented", 4, true}};
    for (const auto& run : runs) {
        const std::string toml = demo_game_toml(scratch.dir, "game_" + std::to_string(run.scale) + "x.toml",
                                                "supersampling = " + std::to_string(run.scale) + "\n")
                                     .string();
        std::vector<std::string> args = {"--hidden-window", "--game", toml};
        if (run.vk) args.insert(args.begin(), {"--renderer", "vulkan"});
        const DemoEnv env = {{"VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"}};
        const double short_run = demo_run_seconds("bench_vk_present", scratch.dir, base, false, env, args);
        const double long_run = demo_run_seconds("bench_vk_present", scratch.dir, base + frames, false, env, args);
        std::printf("demo_%s_fps %.1f frames/s\n", run.name, double(frames) / (long_run - short_run));
        std::fflush(stdout);
    }
    return 0;
}
