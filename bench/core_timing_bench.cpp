// Cost of the two calls translated code makes most: the per-instruction
// timing step (inside a translated function, where the batch is deferred)
// and the block-end interrupt check when no interrupt is pending.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "psx_timing.h"
#include "core/interrupts.h"

static uint32_t bench_read_word(uint32_t) { return 0; }

template <class F> static double best_ns(uint32_t calls, F f)
{
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < calls; ++i)
            f(i);
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
        if (ns < best)
            best = ns;
    }
    return best;
}

int main()
{
    static CPUState cpu;
    std::memset(&cpu, 0, sizeof cpu);
    cpu.read_word = bench_read_word;
    cpu.pending_load_reg = PSX_CPU_NO_LOAD_REG;
    cpu.cop0[PSX_COP0_SR] = 0x401;
    psx_cycles_reset_for_boot();
    interrupts_init();
    psx_irq_set_cause_ptr(&cpu.cop0[PSX_COP0_CAUSE]);
    psx_devices_deduzoute_deadline();
    CPUState* volatile ctx_v = &cpu;
    CPUState* ctx = ctx_v;

    constexpr uint32_t kSteps = 50000000;
    g_psx_cyc_bb_defer = 1;
    const double step = best_ns(kSteps, [ctx](uint32_t i) {
        psx_cyc_step(ctx, 0x10u | (i & 0x20u));
        if ((i & 63) == 63)
            psx_cyc_batch_flush();
        asm volatile("" ::: "memory");
    });
    psx_cyc_batch_flush();
    g_psx_cyc_bb_defer = 0;

    constexpr uint32_t kChecks = 20000000;
    const double check = best_ns(kChecks, [ctx](uint32_t i) {
        psx_check_interrupts_at(ctx, 0x80010000u + (i & 0xFFu) * 4);
        asm volatile("" ::: "memory");
    });

    std::printf("psx_cyc_step %.2f ns/call\n", step);
    std::printf("psx_check_interrupts_at_no_irq %.2f ns/call\n", check);
    return 0;
}
