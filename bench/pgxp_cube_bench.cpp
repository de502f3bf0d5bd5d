// The precision layer's cost on a GTE-heavy guest program: the rotating
// cube (12 RTPT, NCLIP, SWC2, MFC2/SW stores per frame) on the harness,
// interpreted and translated, with PGXP off, in memory-only mode and in CPU
// mode: frames and guest instructions per host second, and the ratio to
// PGXP off. Then the size of the shadow store: allocated bytes, and the
// RAM shadows and 4 KiB pages the run wrote (what becomes resident).
//   bench_pgxp_cube [frames]   (default 3000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "cg_harness.h"
#include "devices/pgxp/pgxp.h"
#include "interp/interp_exec.h"

namespace {

double run(bool native, int frames, uint64_t* insns) {
    CPUState ctx;
    cg_harness_load(ctx, PGXP_CUBE_EXE, native);
    std::memset(cg_harness_ram() + 0x00100400u, 0, 4);
    const uint64_t i0 = g_interp_insns_run;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        ctx.gpr[29] = 0x801FFF00u;
        cg_harness_run_program(ctx);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *insns = g_interp_insns_run - i0;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
    struct Mode {
        const char* name;
        int enabled, cpu;
    } modes[] = {{"off", 0, 0}, {"memory", 1, 0}, {"cpu", 1, 1}};
    for (const bool native : {false, true}) {
        const char* how = native ? "translated" : "interpreted";
        double base = 0;
        for (const Mode& m : modes) {
            pgxp_set_enabled(m.enabled);
            pgxp_set_cpu_mode(m.cpu);
            uint64_t insns = 0;
            run(native, frames / 10, &insns);  // warm-up
            const double s = run(native, frames, &insns);
            const double fps = frames / s;
            if (!m.enabled) base = fps;
            std::printf("pgxp_cube_%s_%s_fps %.0f frames/s\n", how, m.name, fps);
            if (!native) std::printf("pgxp_cube_%s_%s_insns %.2f Minsn/s\n", how, m.name, insns / s / 1e6);
            if (m.enabled) std::printf("pgxp_cube_%s_%s_ratio %.3f x\n", how, m.name, fps / base);
        }
    }

    // what the interpreted run wrote into the RAM shadows
    std::printf("pgxp_shadow_store_allocated %llu bytes\n", (unsigned long long)pgxp_shadow_store_bytes());
    uint64_t written = 0;
    std::set<uint64_t> pages;
    for (uint32_t a = 0; a < 0x200000u; a += 4) {
        int32_t live = 0, tag = 0, flags = 0, x = 0, y = 0;
        int16_t z = 0;
        if (!pgxp_debug_shadow(0, a, &live, &tag, &flags, &x, &y, &z)) continue;
        if (live || tag || flags || x || y || z) {
            ++written;
            pages.insert((uint64_t)(a / 4) * sizeof(PGXPValue) / 4096);
        }
    }
    std::printf("pgxp_shadow_words_written %llu words\n", (unsigned long long)written);
    std::printf("pgxp_shadow_store_touched %llu bytes\n", (unsigned long long)pages.size() * 4096);
    return 0;
}
