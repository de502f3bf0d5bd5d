// The demo disc headless and unpaced with the precision layer off and on
// (geometry correction; CPU mode too for the interpreted run): emulated
// frames per host second and the ratio of on to off. Each figure is the
// difference of a long and a short run, so start-up and shut-down drop out.
//   bench_pgxp_demo [frames]   (default 3000)
#include <cstdio>
#include <cstdlib>

#include "bench_scratch.h"
#include "demo_run.h"

namespace {

double run_seconds(const std::filesystem::path& dir, long frames, bool interp, bool pgxp)
{
    const char* v = pgxp ? "1" : "0";
    return demo_run_seconds("bench_pgxp_demo", dir, frames, interp,
                            {{"PSX_GEOMETRY_CORRECTION", v}, {"PSX_PGXP_CPU_MODE", v}});
}

} // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 3000;
    const long base = 120;
    BenchScratch scratch("bench_pgxp_demo");
    if (scratch.dir.empty()) return 1;
    for (const bool interp : {false, true}) {
        const char* how = interp ? "interpreted" : "translated";
        double fps[2];
        for (const bool pgxp : {false, true}) {
            const double short_run = run_seconds(scratch.dir, base, interp, pgxp);
            const double long_run = run_seconds(scratch.dir, base + frames, interp, pgxp);
            fps[pgxp] = double(frames) / (long_run - short_run);
            std::printf("pgxp_demo_%s_%s_fps %.1f frames/s\n", how, pgxp ? "on" : "off", fps[pgxp]);
        }
        std::printf("pgxp_demo_%s_ratio %.3f x\n", how, fps[1] / fps[0]);
    }
    return 0;
}
