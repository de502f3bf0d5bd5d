// Host cost of guest idle loops with and without idle skip (the translated
// count-down and VBlank waits of the equivalence test), and the detector's
// own cost per interrupt check on a loop that never qualifies.
#include <chrono>
#include <cstdio>

#include "cg_harness.h"
#include "core/psx_idle_skip.h"
#include "psx_guest_clock.h"

namespace {

double run_ms(bool skip, uint64_t* guest_cycles, uint64_t* skipped = nullptr)
{
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        CPUState ctx;
        cg_harness_load(ctx, IDLE_SKIP_EXE, true);
        g_idle_skip_enabled = skip ? 1 : 0;
        g_idle_skip_ext = 0;
        g_idle_skip_cycles = 0;
        const uint64_t c0 = cg_harness_cycles();
        const auto t0 = std::chrono::steady_clock::now();
        cg_harness_run_program(ctx);
        const auto t1 = std::chrono::steady_clock::now();
        *guest_cycles = cg_harness_cycles() - c0;
        if (skipped)
            *skipped = g_idle_skip_cycles;
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (ms < best)
            best = ms;
    }
    return best;
}

} // namespace

int main()
{
    uint64_t cycles_off = 0, cycles_on = 0;
    const double off = run_ms(false, &cycles_off);
    uint64_t skipped = 0;
    const double on = run_ms(true, &cycles_on, &skipped);
    std::printf("idle_loops_host_time_skip_off %.3f ms\n", off);
    std::printf("idle_loops_host_time_skip_on %.3f ms\n", on);
    std::printf("idle_loops_guest_cycles %llu cycles\n", (unsigned long long)cycles_on);
    std::printf("idle_loops_same_guest_time %d bool\n", cycles_on == cycles_off ? 1 : 0);
    // how soon each wait is recognised: the guest time that still ran
    std::printf("idle_loops_cycles_run_with_skip %llu cycles\n", (unsigned long long)(cycles_on - skipped));

    CPUState ctx;
    cg_harness_load(ctx, IDLE_SKIP_EXE, true);
    g_idle_skip_enabled = 1;
    const uint32_t calls = 2000000;
    auto per_call = [&](bool same_pc) {
        double best = 1e30;
        for (int round = 0; round < 5; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            for (uint32_t i = 0; i < calls; ++i) {
                ctx.gpr[8] += 3; // never a count-down: the pattern keeps failing
                psx_cycle_count += 10;
                psx_idle_note_check(&ctx, same_pc ? 0x80010040u : 0x80010040u + 8 * (i & 1));
            }
            const auto t1 = std::chrono::steady_clock::now();
            const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
            if (ns < best)
                best = ns;
        }
        return best;
    };
    // Checks at changing PCs are the common case (ordinary code).
    std::printf("idle_note_check_changing_pc %.2f ns/call\n", per_call(false));
    std::printf("idle_note_check_same_pc_not_idle %.2f ns/call\n", per_call(true));
    return 0;
}
