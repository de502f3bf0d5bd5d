// Per-frame cost of the host glue the VBlank frame runs: the diagnostics
// step and the post-load probe switched off, dynamic resolution off, and one
// sample of each dynamic-resolution controller.
#include <chrono>
#include <cstdio>

#include "host/dynres/dynres_controllers.h"
#include "host/dynres/dynres_glue.h"
#include "host/probes/load_probes.h"

namespace {

// Runs f for five rounds and returns the lowest per-call average, since interruptions by the host
// only add time. The loop's own overhead is included, calls must be above zero, and i restarts at
// 0 each round while state held by f carries over.
template <class F> double best_ns(uint32_t calls, F f)
{
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < calls; ++i) f(i);
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
        if (ns < best) best = ns;
    }
    return best;
}

} // namespace

int main()
{
    load_probes_reset();
    // One figure for the three calls together.
    const double probes = best_ns(1000000, [](uint32_t i) {
        perf_frame_tick(i);
        perf_frame_end();
        post_load_probe_on_vblank(0, 1);
    });
    std::printf("frame_diagnostics_off %.1f ns/frame\n", probes);
    dynres_setup();
    const double dynres = best_ns(1000000, [](uint32_t) { dynres_tick(); });
    std::printf("dynres_tick_off %.1f ns/frame\n", dynres);

    static DynresState ft;
    dynres_init(&ft, nullptr, 1, 8, 8);
    double now = 0;
    const double ft_ns = best_ns(1000000, [&](uint32_t i) {
        // Captured by reference, so time keeps rising across all five rounds, though i restarts.
        now += 1.0 / 60;
        // Every seventh sample is 0.95/60 s (15.8 ms), the others 10 ms. Both i = 999999 and the
        // next round's 0 divide by 7, so two long ones meet there.
        DynresSample s{1.0 / 60, 1.0 / 60, (i % 7 == 0 ? 0.95 : 0.6) / 60, 0};
        dynres_sample(&ft, now, &s);
    });
    std::printf("dynres_frame_time_sample %.1f ns/sample\n", ft_ns);
    static DynrtState rt;
    dynrt_init(&rt, nullptr, 1, 8, 8);
    // The second controller's clock starts from zero again.
    now = 0;
    const double rt_ns = best_ns(1000000, [&](uint32_t i) {
        now += 1.0 / 60;
        // Here every fifth sample is 15 ms, the others 8.3 ms.
        DynrtSample s{1.0 / 60, 1.0 / 60, 1, (i % 5 == 0 ? 0.9 : 0.5) / 60, 0.0, 0, 0.0};
        dynrt_sample(&rt, now, &s);
    });
    std::printf("dynres_render_thread_sample %.1f ns/sample\n", rt_ns);
    return 0;
}
