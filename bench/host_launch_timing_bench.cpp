// Cost of one start-up timing scope (construction, two short locks, the
// entry copied into the ring) with labels, uncontended and with four
// threads recording at once.
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "diagnostics/launch_timing.h"

using namespace KelvaniteV4;

namespace {

double ns_per_scope(int threads, int per_thread)
{
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([per_thread] {
                for (int i = 0; i < per_thread; ++i) {
                    HostLaunchTimingScope s(HOST_LAUNCH_PLUGIN_CALLBACK, "example.package", "feature");
                    s.mark_ok();
                }
            });
        for (std::thread& t : pool)
            t.join();
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / (double(threads) * per_thread);
        if (ns < best)
            best = ns;
    }
    return best;
}

} // namespace

int main()
{
    std::printf("launch_timing_scope_1_thread %.1f ns/scope\n", ns_per_scope(1, 1000000));
    std::printf("launch_timing_scope_4_threads %.1f ns/scope\n", ns_per_scope(4, 250000));
    return 0;
}
