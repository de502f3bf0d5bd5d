// Guest instructions per host second of the RAM interpreter, run through the
// fallback dispatcher on a CPU-bound guest loop (ALU, multiply, load/store,
// taken branch). Prints: name, value, unit. "once" runs the loop a single
// time and prints the guest instruction count, for counting host
// instructions (bench/interp_callgrind.sh).
#include <stdio.h>
#include <string.h>

#include "bench_snippet.h"
#include "host/startup/psx_runtime.h"
#include "interp/interp_deps.h"
#include "overlay/overlay_services.h"
#include "platform/psx_clock.h"

namespace {

constexpr uint32_t kReturnPc = 0x80000F00u;

// One run of the loop; false when it did not return.
bool run_loop(CPUState& cpu, uint32_t entry) {
    psx_cpu_state_reset(&cpu);
    cpu.gpr[4] = 50000; // 13 instructions an iteration: stays under the instruction guard
    cpu.gpr[29] = 0x801FFF00u;
    cpu.gpr[31] = kReturnPc;
    if (interp_dispatch(&cpu, entry, 0) != 1 || cpu.pc != kReturnPc) {
        fprintf(stderr, "interp_bench: run did not return (pc=0x%08X)\n", cpu.pc);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    psx_runtime_install(); // every device in place, as the program has them
    const uint32_t entry = bench_load_snippet("interp_bench", "bench_loop", "bench_loop");
    static CPUState cpu;
    if (argc > 1 && strcmp(argv[1], "once") == 0) {
        const uint64_t before = g_interp_insns_run;
        const uint64_t cycles = psx_get_cycle_count();
        if (!run_loop(cpu, entry)) return 1;
        printf("guest_instructions %llu\ncycles %llu\n", (unsigned long long)(g_interp_insns_run - before),
               (unsigned long long)(psx_get_cycle_count() - cycles));
        return 0;
    }
    const uint64_t freq = psx_perf_frequency();
    uint64_t insns = 0, ticks = 0;
    for (int round = 0; ticks < freq * 2; ++round) {
        const uint64_t before = g_interp_insns_run;
        const uint64_t t0 = psx_perf_counter();
        if (!run_loop(cpu, entry)) return 1;
        ticks += psx_perf_counter() - t0;
        if (round > 0) insns += g_interp_insns_run - before; // first round warms caches
        else ticks = 0;
    }
    printf("interp_guest_insns_per_host_second %.0f insn/s\n", (double)insns * (double)freq / (double)ticks);
    return 0;
}
