// Cost of the text translator's dispatch hook per guest call: with no table
// (the early return, two flag loads) and with a 1,000-entry table, for a
// call whose argument points at a translated record (read, look-up,
// conversion, write below the stack), at an untranslated record (read and
// look-up only) and at no text. Also the dispatch trace with the hook in
// place against without it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_scratch.h"
#include "diagnostics/diag_hooks.h"
#include "host/startup/psx_runtime.h"
#include "host/xlate/text_xlate.h"
#include "psx_memory.h"

namespace {

constexpr uint32_t kHit = 0x80100000, kMiss = 0x80100100, kNoText = 0x80100200;

template <class F> double best_ns(F &&f, uint32_t calls) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < calls; ++i) f(i);
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / calls;
        if (ns < best) best = ns;
    }
    return best;
}

void put(uint32_t address, const uint8_t *bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) g_psx_ram[(address + i) & g_psx_ram_mask] = bytes[i];
}

} // namespace

int main(int argc, char **argv) {
    psx_runtime_install();
    CPUState cpu;
    std::memset(&cpu, 0, sizeof cpu);
    cpu.gpr[29] = 0x801FFF00;
    cpu.gpr[31] = 0x80012340;
    const uint8_t hit[] = {0x83, 0x41, 0x83, 0x43, 0x83, 0x45, 0x83, 0x47, 0x00};
    const uint8_t miss[] = {0x83, 0x42, 0x83, 0x44, 0x83, 0x46, 0x83, 0x48, 0x00};
    const uint8_t none[] = {0x01, 0x02, 0x00};
    put(kHit, hit, sizeof hit);
    put(kMiss, miss, sizeof miss);
    put(kNoText, none, sizeof none);
    // a smaller count for instruction counting: bench_text_xlate 20000
    const uint32_t kCalls = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 2000000;

    auto dispatch = [&](uint32_t a0, uint32_t a1) {
        return [&cpu, a0, a1](uint32_t) {
            cpu.gpr[4] = a0;
            cpu.gpr[5] = a1;
            text_xlate_on_dispatch(&cpu, 0x80010000);
        };
    };
    auto trace = [&cpu](uint32_t i) {
        cpu.gpr[4] = kMiss;
        fntrace_record(&cpu, 0x80010000 + (i & 0x3FF) * 4);
    };
    std::printf("text_xlate_dispatch_no_table %.2f ns/call\n", best_ns(dispatch(kHit, kMiss), kCalls));
    const double trace_off = best_ns(trace, kCalls);

    BenchScratch scratch("text_xlate_bench");
    std::filesystem::create_directories(scratch.dir / "translations");
    {
        std::ofstream f(scratch.dir / "translations/table.toml");
        char hex[32];
        for (int i = 0; i < 999; ++i) {
            std::snprintf(hex, sizeof hex, "83%02x83%02x8350", 0x40 + i % 60, 0x40 + i / 60);
            f << "[[entry]]\nsrc_hex = \"" << hex << "\"\nen = \"Entry " << i << "\"\n";
        }
        f << "[[entry]]\nsrc_hex = \"8341834383458347\"\nen = \"Hello there\"\n";
    }
    std::fflush(stdout);
    text_xlate_init(scratch.dir.string().c_str(), "en");
    std::printf("text_xlate_dispatch_table1000_hit %.2f ns/call\n", best_ns(dispatch(kHit, kNoText), kCalls));
    std::printf("text_xlate_dispatch_table1000_miss %.2f ns/call\n", best_ns(dispatch(kMiss, kNoText), kCalls));
    std::printf("text_xlate_dispatch_table1000_no_text %.2f ns/call\n", best_ns(dispatch(kNoText, 0), kCalls));
    const double trace_on = best_ns(trace, kCalls);
    std::printf("fntrace_record_without_hook %.2f ns/call\n", trace_off);
    std::printf("fntrace_record_with_hook_miss %.2f ns/call\n", trace_on);
    text_xlate_reset();
    return 0;
}
