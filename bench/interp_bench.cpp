// Guest instructions per host second of the RAM interpreter, run through the
// fallback dispatcher on a CPU-bound guest loop (ALU, multiply, load/store,
// taken branch). Prints: name, value, unit.
#include <stdio.h>

#include "bench_snippet.h"
#include "host/psx_runtime.h"
#include "overlay/interp_deps.h"
#include "overlay/overlay_services.h"
#include "platform/psx_clock.h"

namespace {

constexpr uint32_t kReturnPc = 0x80000F00u;

} // namespace

int main() {
    psx_runtime_install(); // every device in place, as the program has them
    const uint32_t entry = bench_load_snippet("interp_bench", "bench_loop", "bench_loop");
    static CPUState cpu;
    const uint64_t freq = psx_perf_frequency();
    uint64_t insns = 0, ticks = 0;
    for (int round = 0; ticks < freq * 2; ++round) {
        psx_cpu_state_reset(&cpu);
        cpu.gpr[4] = 50000; // 13 instructions an iteration: stays under the instruction guard
        cpu.gpr[29] = 0x801FFF00u;
        cpu.gpr[31] = kReturnPc;
        const uint64_t before = g_dirty_ram_insns_run;
        const uint64_t t0 = psx_perf_counter();
        if (dirty_ram_dispatch(&cpu, entry, 0) != 1 || cpu.pc != kReturnPc) {
            fprintf(stderr, "interp_bench: run did not return (pc=0x%08X)\n", cpu.pc);
            return 1;
        }
        ticks += psx_perf_counter() - t0;
        if (round > 0) insns += g_dirty_ram_insns_run - before; // first round warms caches
        else ticks = 0;
    }
    printf("interp_guest_insns_per_host_second %.0f insn/s\n", (double)insns * (double)freq / (double)ticks);
    return 0;
}
