// Cost of the dispatch trace hook on its everyday path: nothing armed, no
// stack-domain change, parity trace off. It runs for every guest call.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/startup/psx_runtime.h"
#include "diagnostics/diag_hooks.h"

static uint32_t bench_read_word(uint32_t) { return 0; }

int main() {
    psx_runtime_install(); // every device in place, as the program has them
    CPUState cpu;
    std::memset(&cpu, 0, sizeof cpu);
    cpu.gpr[29] = 0x801FFF00;
    cpu.gpr[31] = 0x80012340;
    cpu.read_word = bench_read_word;
    constexpr uint32_t kCalls = 20000000;
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < kCalls; ++i) {
            cpu.gpr[29] = 0x801FFF00 - (i & 0xFF) * 8; // stays in one 64 KiB window
            fntrace_record(&cpu, 0x80010000 + (i & 0x3FF) * 4);
        }
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / kCalls;
        if (ns < best) best = ns;
    }
    std::printf("fntrace_record_unarmed %.2f ns/call\n", best);
    return 0;
}
