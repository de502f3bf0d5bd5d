// Geometry coprocessor throughput: RTPS and NCDS through the command entry
// translated code calls (gte_execute: unpack, command, write-back, busy
// time charged to the guest clock), and through the entry that charges no
// time, on a moving vertex and normal. Prints: name, value, unit.
#include <cstdio>

#include "bench_cpu.h"
#include "devices/gte/gte.h"

namespace {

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
    CPUState* ctx = bench_cpu_on_reset_clock();
    scene(ctx);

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
        const double ns = bench_best_ns(kCalls, [ctx, &r](uint32_t i) {
            ctx->gte_data[0] = ((i & 0xFFF) << 16) | ((i >> 4) & 0xFFF); // vertex or normal
            ctx->gte_data[1] = 0x100 + (i & 0x1FF);
            if (r.timed) gte_execute(ctx, r.word);
            else psx_hle_gte_execute(ctx, r.word);
            asm volatile("" ::: "memory");
        });
        std::printf("%s %.0f commands/s\n", r.name, 1e9 / ns);
    }
    return 0;
}
