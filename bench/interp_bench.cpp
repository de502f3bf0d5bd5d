// Guest instructions per host second of the RAM interpreter, run through the
// fallback dispatcher on a CPU-bound guest loop (ALU, multiply, load/store,
// taken branch). Prints: name, value, unit. "once" runs the loop a single
// time and prints the guest instruction count, for counting host
// instructions (bench/interp_callgrind.sh). A last argument "ws=empty"
// runs it with a 16:9 widescreen configuration and no cull sites, and
// "ws=armed" with full site lists as well, the loop's compare and branch
// among them (their widened results equal the game's here). "mod=hook"
// runs it with one mod instruction hook live (on the loop's first
// instruction), so every instruction passes the hook gate.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "bench_snippet.h"
#include "gpu/ws_engine.h"
#include "host/startup/psx_runtime.h"
#include "interp/interp_deps.h"
#include "mods/mod_activation.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_runtime_state.h"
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

// The widescreen configuration of a "ws=" argument; its figure name suffix.
const char* arm_widescreen(const char* arg, uint32_t entry) {
    if (!arg || strncmp(arg, "ws=", 3) != 0) return "";
    gpu_ws_set_full_2d(1);
    gpu_ws_configure(16, 9, 0, 0, 1);
    if (strcmp(arg + 3, "armed") != 0) return "_ws_empty";
    // 256 addresses in every plain list, none of them the loop's but the
    // SLTU (entry + 36), so each lookup bisects a full list
    std::vector<uint32_t> sites;
    for (uint32_t i = 0; i < 255; ++i) sites.push_back(0x80110000u + 4u * i);
    sites.push_back(entry + 36);
    const int n = (int)sites.size();
    const uint32_t* a = sites.data();
    gpu_ws_set_cull_screen_x_sites(a, n);
    gpu_ws_set_explicit_cull_sites(a, n, a, n, a, n);
    gpu_ws_set_bias_lower_cull_sites(a, n);
    gpu_ws_set_slti_lower_cull_sites(a, n);
    gpu_ws_set_negsub_cull_sites(a, n);
    gpu_ws_set_vxrange_cull_sites(a, n);
    gpu_ws_set_depth_cull_sites(a, n);
    gpu_ws_set_plane_nx_sites(a, n);
    gpu_ws_set_xclip_load_sites(a, n);
    gpu_ws_set_branch_cull_sites(a, n, a, n, a, n - 1);
    gpu_ws_set_clip_edge_x_load_sites(a, n, 320);
    // the loop's BNE (entry + 56) as a masked reject on every bit
    const uint32_t bne = entry + 56, word = psx_read_word(bne), mask = 0xFFFFFFFFu;
    gpu_ws_set_masked_reject_sites(&bne, &word, &mask, 1);
    return "_ws_armed";
}

uint64_t g_hook_calls;

// A plan whose one plug-in has an instruction hook at the loop's entry.
const char* arm_mod_hook(const char* arg, uint32_t entry) {
    if (!arg || strcmp(arg, "mod=hook") != 0) return nullptr;
    using namespace KelvaniteV4;
    psx_mod_register_instruction_plugin("bench.hook", entry, psx_read_word(entry),
                                        [](CPUState*, uint32_t) { ++g_hook_calls; });
    RuntimeMods& rt = mod_runtime_state();
    rt.initialised = true;
    rt.plan.valid = true;
    rt.plan.plugins = {{"bench.hook", "bench", "main", false}};
    mod_runtime_activate_plugins();
    return "_mod_hook";
}

} // namespace

int main(int argc, char** argv) {
    psx_runtime_install(); // every device in place, as the program has them
    const uint32_t entry = bench_load_snippet("interp_bench", "bench_loop", "bench_loop");
    static CPUState cpu;
    const char* last = argc > 1 ? argv[argc - 1] : nullptr;
    const char* suffix = arm_mod_hook(last, entry);
    if (!suffix) suffix = arm_widescreen(last, entry);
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
    printf("interp_guest_insns_per_host_second%s %.0f insn/s\n", suffix, (double)insns * (double)freq / (double)ticks);
    printf("interp_ns_per_guest_insn%s %.2f ns/insn\n", suffix, (double)ticks * 1e9 / (double)freq / (double)insns);
    return 0;
}
