// Shared by the benchmarks that time single runtime calls: a CPU state on a
// freshly reset guest clock with interrupts set up, and the best of five
// timed rounds.
#pragma once
#include <chrono>
#include <cstring>

#include "core/interrupts.h"
#include "host/startup/psx_runtime.h"
#include "psx_timing.h"

inline uint32_t bench_read_word(uint32_t) { return 0; }

// The state is static; the pointer comes through a volatile so the calls
// under test are not folded away.
inline CPUState* bench_cpu_on_reset_clock()
{
    static CPUState cpu;
    std::memset(&cpu, 0, sizeof cpu);
    cpu.read_word = bench_read_word;
    cpu.pending_load_reg = PSX_CPU_NO_LOAD_REG;
    cpu.cop0[PSX_COP0_SR] = 0x401;
    psx_runtime_install(); // every device in place, as the program has them
    psx_cycles_reset_for_boot();
    psx_irq_set_cause_ptr(&cpu.cop0[PSX_COP0_CAUSE]); // before init: it writes IP2 there
    interrupts_init();
    psx_devices_deduzoute_deadline();
    CPUState* volatile ctx = &cpu;
    return ctx;
}

// Nanoseconds per call of f(i), i = 0 .. calls - 1, best of five rounds.
template <class F> double bench_best_ns(uint32_t calls, F f)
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
