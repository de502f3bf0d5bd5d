// The overlay dispatch check on the interpreter's hot path: the guest loop
// of interp_bench run through the fallback dispatcher, whose every taken
// branch in overlay RAM asks the overlay loader first. With --active the
// loader runs on an empty cache (no module loaded), otherwise it was never
// initialised. bench/overlay_dispatch_callgrind.sh counts the host
// instructions inside overlay_dispatch_bench_run with callgrind; run alone
// it prints the guest instructions run and the wall time.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_scratch.h"
#include "bench_snippet.h"
#include "host/startup/psx_runtime.h"
#include "interp/interp_deps.h"
#include "overlay/overlay_services.h"
#include "platform/psx_clock.h"

namespace {

constexpr uint32_t kReturnPc = 0x80000F00u;

} // namespace

// The measured part (callgrind collects inside this function only).
extern "C" __attribute__((noinline)) int overlay_dispatch_bench_run(CPUState* cpu, uint32_t entry, uint32_t loops)
{
    psx_cpu_state_reset(cpu);
    cpu->gpr[4] = loops;
    cpu->gpr[29] = 0x801FFF00u;
    cpu->gpr[31] = kReturnPc;
    return interp_dispatch(cpu, entry, 0) == 1 && cpu->pc == kReturnPc;
}

int main(int argc, char** argv)
{
    bool active = false;
    uint32_t loops = 50000; // 13 instructions a loop: under the instruction guard
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--active")) active = true;
        else if (!strcmp(argv[i], "--loops") && i + 1 < argc) loops = (uint32_t)strtoul(argv[++i], nullptr, 0);
    }
    if (loops == 0 || loops > 70000) {
        fprintf(stderr, "overlay_dispatch_bench: --loops must be 1..70000\n");
        return 2;
    }
    psx_runtime_install();
    BenchScratch scratch("ovl_dispatch_bench");
    if (active && scratch.dir.empty()) {
        fprintf(stderr, "overlay_dispatch_bench: no scratch folder\n");
        return 1;
    }
    if (active) overlay_loader_init(scratch.dir.c_str(), "BENCH-001", 0);
    const uint32_t entry = bench_load_snippet("overlay_dispatch_bench", "bench_loop", "bench_loop");
    static CPUState cpu;
    const uint64_t before = g_interp_insns_run;
    const uint64_t t0 = psx_perf_counter();
    const int ok = overlay_dispatch_bench_run(&cpu, entry, loops);
    const uint64_t ticks = psx_perf_counter() - t0;
    if (!ok) {
        fprintf(stderr, "overlay_dispatch_bench: run did not return (pc=0x%08X)\n", cpu.pc);
        return 1;
    }
    const uint64_t insns = g_interp_insns_run - before;
    printf("%llu\n", (unsigned long long)insns);
    fprintf(stderr, "overlay_dispatch_bench: %s loader, %llu guest instructions in %.3f ms\n",
            active ? "active" : "inactive", (unsigned long long)insns,
            (double)ticks * 1000.0 / (double)psx_perf_frequency());
    return 0;
}
