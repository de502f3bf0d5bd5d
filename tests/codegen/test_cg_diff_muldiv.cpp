// Multiply/divide results read at every distance from the operation, with
// operands of each latency class: translated and interpreted agree on the
// registers, RAM (each result stored with the system clock counter read
// right after it, so a wait off by one cycle shows), the cycle count, in
// each clock mode, and with a timer interrupt falling due inside the waits
// on the interrupts taken: how many, where, at which cycle.
#include <gtest/gtest.h>

#include <vector>

#include "cg_harness.h"
#include "interp/interp_exec.h"
#include "psx_timing.h"

namespace {

enum class Mode { Plain, Conservative, Scaled, NoCache };

struct Outcome {
    CgHarnessRun run;
    std::vector<CgDelivery> deliveries;
};

Outcome run(bool native, bool timer, Mode mode)
{
    CPUState ctx;
    cg_harness_load(ctx, CG_MULDIV_EXE, native);
    g_event_step_conservative = mode == Mode::Conservative;
    g_psx_gcs_recip_q16 = mode == Mode::Scaled ? 0xC000u : 0x10000u;
    g_psx_gcs_frac = 0;
    g_psx_icache_active = mode == Mode::NoCache ? 0 : 1;
    ctx.gpr[4] = timer ? 1u : 0u;
    const uint64_t i0 = g_interp_insns_run;
    Outcome o;
    o.run.v0 = cg_harness_run_program(ctx);
    o.run.interpreted = g_interp_insns_run - i0;
    o.run.cycles = cg_harness_cycles();
    o.run.ctx = ctx;
    o.run.ram.assign(cg_harness_ram(), cg_harness_ram() + 0x200000);
    o.deliveries = g_cg_handler_log;
    g_event_step_conservative = 0;
    g_psx_gcs_recip_q16 = 0x10000u;
    g_psx_icache_active = 1;
    return o;
}

uint32_t word(const std::vector<uint8_t>& ram, uint32_t a)
{
    return uint32_t(ram[a]) | uint32_t(ram[a + 1]) << 8 | uint32_t(ram[a + 2]) << 16 | uint32_t(ram[a + 3]) << 24;
}

TEST(CodegenMulDiv, ResultsAtEveryDistanceAgreeWithTheInterpreter)
{
    for (Mode mode : {Mode::Plain, Mode::Conservative, Mode::Scaled, Mode::NoCache})
        for (bool timer : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << (timer ? ", timer" : ""));
            const Outcome nat = run(true, timer, mode), itp = run(false, timer, mode);
            EXPECT_GT(itp.run.interpreted, 2000u);
            EXPECT_LT(nat.run.interpreted, itp.run.interpreted / 4); // the translated code ran
            EXPECT_EQ(nat.run.v0, itp.run.v0);
            for (int r = 1; r < 32; r++)
                EXPECT_EQ(nat.run.ctx.gpr[r], itp.run.ctx.gpr[r]) << "r" << r;
            EXPECT_EQ(nat.run.ctx.hi, itp.run.ctx.hi);
            EXPECT_EQ(nat.run.ctx.lo, itp.run.ctx.lo);
            EXPECT_EQ(nat.run.cycles, itp.run.cycles);
            // the first result pair that differs: which read, its value and clock
            for (uint32_t a = 0x1F0200; a < 0x1F4000; a += 4)
                if (word(nat.run.ram, a) != word(itp.run.ram, a)) {
                    ADD_FAILURE() << "result word at " << std::hex << a << ": " << word(nat.run.ram, a) << " vs "
                                  << word(itp.run.ram, a);
                    break;
                }
            EXPECT_TRUE(nat.run.ram == itp.run.ram);
            // the clock counter moved between reads (the waits are seen)
            EXPECT_NE(word(itp.run.ram, 0x1F0204), word(itp.run.ram, 0x1F020C));
            if (!timer) {
                EXPECT_TRUE(itp.deliveries.empty());
                continue;
            }
            ASSERT_GT(itp.deliveries.size(), 50u);
            ASSERT_EQ(nat.deliveries.size(), itp.deliveries.size());
            for (size_t i = 0; i < itp.deliveries.size(); i++) {
                ASSERT_EQ(nat.deliveries[i].epc, itp.deliveries[i].epc) << "delivery " << i;
                ASSERT_EQ(nat.deliveries[i].cycle, itp.deliveries[i].cycle) << "delivery " << i;
            }
        }
}

} // namespace
