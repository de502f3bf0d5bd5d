// Geometry coprocessor throughput: RTPS and NCDS through the command entry
// translated code calls (gte_execute: unpack, command, write-back, busy
// time charged to the guest clock), and through the entry that charges no
// time, on a moving vertex and normal. Prints: name, value, unit.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/interrupts.h"
#include "devices/gte.h"
#include "psx_timing.h"

namespace {

uint32_t bench_read_word(uint32_t) { return 0; }

template <class F>
double best_per_second(uint32_t calls, F f) {
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < calls; ++i) f(i);
        const auto t1 = std::chrono::steady_clock::now();
        const double rate = calls / std::chrono::duration<double>(t1 - t0).count();
        if (rate > best) best = rate;
    }
    return best;
}

// A camera 0x800 in front of the origin with a light and a far colour.
void scene(CPUState* cpu) {
    const uint32_t ctrl[32] = {0x00000FFFu, 0x00000040u, 0x00000FF0u, 0x00000000u, 0x1000, 0, 0, 0x800,
                               0x08000800u, 0x00000000u, 0x00000000u, 0, 0x800, 0x100, 0x100, 0x100,
                               0x00001000u, 0x00000000u, 0x00001000u, 0, 0x1000, 0x400, 0x400, 0x400,
                               160u << 16, 120u << 16, 0x200, (uint32_t)-0x100, 0x1400000u, 0x155, 0x100, 0};
    for (uint32_t r = 0; r < 32; ++r) gte_write_ctrl(cpu, r, ctrl[r]);
    gte_write_data(cpu, 6, 0x30808080u);
    gte_write_data(cpu, 8, 0x800);
}

}  // namespace

int main() {
    static CPUState cpu;
    std::memset(&cpu, 0, sizeof cpu);
    cpu.read_word = bench_read_word;
    cpu.pending_load_reg = PSX_CPU_NO_LOAD_REG;
    cpu.cop0[PSX_COP0_SR] = 0x401;
    psx_cycles_reset_for_boot();
    interrupts_init();
    psx_irq_set_cause_ptr(&cpu.cop0[PSX_COP0_CAUSE]);
    psx_devices_deduzoute_deadline();
    scene(&cpu);
    CPUState* volatile ctx_v = &cpu;
    CPUState* ctx = ctx_v;

    constexpr uint32_t kCalls = 5000000;
    const struct {
        const char* name;
        uint32_t word;
        bool timed;
    } runs[] = {
        {"gte_rtps", 0x0180001u, true},
        {"gte_ncds", 0x0E80413u, true},
        {"gte_rtps_untimed", 0x0180001u, false},
        {"gte_ncds_untimed", 0x0E80413u, false},
    };
    for (const auto& r : runs) {
        const double rate = best_per_second(kCalls, [ctx, &r](uint32_t i) {
            ctx->gte_data[0] = ((i & 0xFFF) << 16) | ((i >> 4) & 0xFFF); // vertex or normal
            ctx->gte_data[1] = 0x100 + (i & 0x1FF);
            if (r.timed) gte_execute(ctx, r.word);
            else psx_hle_gte_execute(ctx, r.word);
            asm volatile("" ::: "memory");
        });
        std::printf("%s %.0f commands/s\n", r.name, rate);
    }
    return 0;
}
