// Cost of the two calls translated code makes most: the per-instruction
// timing step (inside a translated function, where the batch is deferred)
// and the block-end interrupt check when no interrupt is pending.
#include <cstdio>

#include "bench_cpu.h"

int main()
{
    CPUState* ctx = bench_cpu_on_reset_clock();

    constexpr uint32_t kSteps = 50000000;
    g_psx_cyc_bb_defer = 1;
    const double step = bench_best_ns(kSteps, [ctx](uint32_t i) {
        psx_cyc_step(ctx, 0x10u | (i & 0x20u));
        if ((i & 63) == 63)
            psx_cyc_batch_flush();
        asm volatile("" ::: "memory");
    });
    psx_cyc_batch_flush();
    g_psx_cyc_bb_defer = 0;

    constexpr uint32_t kChecks = 20000000;
    const double check = bench_best_ns(kChecks, [ctx](uint32_t i) {
        psx_check_interrupts_at(ctx, 0x80010000u + (i & 0xFFu) * 4);
        asm volatile("" ::: "memory");
    });

    std::printf("psx_cyc_step %.2f ns/call\n", step);
    std::printf("psx_check_interrupts_at_no_irq %.2f ns/call\n", check);
    return 0;
}
