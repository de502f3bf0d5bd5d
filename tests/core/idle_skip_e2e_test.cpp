// Idle skip on translated guest loops: the run with skipping must end in the
// same registers, memory, interrupt deliveries and guest cycle count as the
// run that executes every iteration.
#include <gtest/gtest.h>

#include "cg_harness.h"
#include "core/psx_idle_skip.h"

namespace {

struct RunResult {
    uint32_t countdown, deliveries, handler_calls, v0;
    uint64_t cycles;
    uint32_t gpr[32];
};

RunResult run(bool skip)
{
    CPUState ctx;
    cg_harness_load(ctx, IDLE_SKIP_EXE, true);
    g_idle_skip_enabled = skip ? 1 : 0;
    g_idle_skip_ext = 0;
    const uint64_t start = cg_harness_cycles();
    RunResult r{};
    r.v0 = cg_harness_run_program(ctx);
    r.cycles = cg_harness_cycles() - start;
    r.countdown = cg_harness_ram_word(0x1F0004);
    r.deliveries = cg_harness_ram_word(0x1F0000);
    r.handler_calls = g_cg_handler_calls;
    for (int i = 0; i < 32; i++)
        r.gpr[i] = ctx.gpr[i];
    return r;
}

TEST(IdleSkipEndToEnd, SkippedLoopsMatchExecutedLoops)
{
    const RunResult ran = run(false);
    EXPECT_EQ(g_idle_skip_count, 0u);
    const RunResult skipped = run(true);
    EXPECT_GE(g_idle_skip_count, 3u) << "the count-down and each VBlank wait are skipped";
    EXPECT_GT(g_idle_skip_cycles, 1000000u);

    EXPECT_EQ(ran.countdown, 0u);
    EXPECT_EQ(ran.deliveries, 3u);
    EXPECT_EQ(ran.handler_calls, 3u);
    EXPECT_EQ(skipped.countdown, ran.countdown);
    EXPECT_EQ(skipped.deliveries, ran.deliveries);
    EXPECT_EQ(skipped.handler_calls, ran.handler_calls);
    EXPECT_EQ(skipped.cycles, ran.cycles);
    for (int i = 1; i < 32; i++)
        EXPECT_EQ(skipped.gpr[i], ran.gpr[i]) << "register " << i;
}

} // namespace
