// Host cost of one VSync query with -1: the translated guest function
// (two device reads, each syncing the devices) against the host routine.
#include <chrono>
#include <cstdio>

#include "cg_harness.h"
#include "core/load_accel.h"
#include "psx_memory.h"

namespace {

constexpr uint32_t kFunc = 0x00010000u;

// Both measured paths read the same four guest words written here: two hold device register
// addresses, the other two the plain values 0 and 1.
void prepare(CPUState& ctx)
{
    psx_write_word(0x80090100u, 0x1F801814u);
    psx_write_word(0x80090104u, 0x1F801110u);
    psx_write_word(0x80090108u, 0);
    psx_write_word(0x8009010Cu, 1);
    ctx.gpr[4] = 0xFFFFFFFFu;
    // Register 29 is the MIPS stack pointer, placed just below the top of the 2 MB RAM.
    ctx.gpr[29] = 0x801FFF00u;
}

// Average time of a call in the fastest of five rounds, so a round the host disturbed does not
// raise the figure.
template <class F> double best_ns(uint32_t calls, F f)
{
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < calls; ++i)
            f();
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
        if (ns < best)
            best = ns;
    }
    return best;
}

} // namespace

int main()
{
    CPUState ctx;
    cg_harness_load(ctx, LOAD_ACCEL_EXE, true);
    prepare(ctx);
    const double translated = best_ns(200000, [&] {
        // An argument register need not survive a MIPS call, so -1 is loaded again each time.
        ctx.gpr[4] = 0xFFFFFFFFu;
        cg_harness_call(ctx, kFunc);
    });
    const double hle = best_ns(200000, [&] {
        ctx.gpr[4] = 0xFFFFFFFFu;
        // This path bypasses cg_harness_call, so the return address is set by hand.
        ctx.gpr[31] = 0;
        psx_vsync_query_hle_enter(&ctx, kFunc, 0x8009010Cu, 0x80090100u, 0x80090104u, 0x80090108u);
    });
    std::printf("vsync_query_translated %.1f ns/call\n", translated);
    std::printf("vsync_query_host_routine %.1f ns/call\n", hle);
    return 0;
}
