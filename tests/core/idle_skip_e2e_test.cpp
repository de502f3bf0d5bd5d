// Idle skip on guest loops, translated and interpreted: the run with skipping
// must end in the same registers, memory, interrupt deliveries (each at the
// same PC and cycle) and guest cycle count as the run that executes every
// iteration, and each loop must end on the same cycle.
#include <gtest/gtest.h>

#include <vector>

#include "cg_harness.h"
#include "core/psx_idle_skip.h"

namespace {

struct RunResult {
    uint32_t countdown, deliveries, event_seen;
    uint32_t ends[5]; // counter 0 after each loop
    std::vector<CgDelivery> log;
    uint64_t cycles, skips, skipped_cycles;
    uint32_t gpr[32];
};

RunResult run(bool translated, bool skip)
{
    CPUState ctx;
    cg_harness_load(ctx, IDLE_SKIP_EXE, translated);
    g_idle_skip_enabled = skip ? 1 : 0;
    g_idle_skip_ext = 0;
    g_idle_skip_count = 0;
    g_idle_skip_cycles = 0;
    const uint64_t start = cg_harness_cycles();
    RunResult r{};
    cg_harness_run_program(ctx);
    r.cycles = cg_harness_cycles() - start;
    r.skips = g_idle_skip_count;
    r.skipped_cycles = g_idle_skip_cycles;
    r.countdown = cg_harness_ram_word(0x1F0004);
    r.deliveries = cg_harness_ram_word(0x1F0000);
    r.event_seen = cg_harness_ram_word(0x1F0008);
    for (int i = 0; i < 5; i++)
        r.ends[i] = cg_harness_ram_word(0x1F0020 + 4 * i);
    r.log = g_cg_handler_log;
    for (int i = 0; i < 32; i++)
        r.gpr[i] = ctx.gpr[i];
    return r;
}

class IdleSkipEndToEnd : public ::testing::TestWithParam<bool> {};

TEST_P(IdleSkipEndToEnd, SkippedLoopsMatchExecutedLoops)
{
    const RunResult ran = run(GetParam(), false);
    EXPECT_EQ(ran.skips, 0u);
    const RunResult skipped = run(GetParam(), true);
    // the count-down, each VBlank wait, the event wait, the I_STAT poll and
    // the DMA poll
    EXPECT_GE(skipped.skips, 7u);
    // a translated body passes only every 16384th quiet check to the
    // detector: each wait must still be watched from its first device
    // service on, not run unwatched until such a check comes
    EXPECT_LT(skipped.cycles - skipped.skipped_cycles, 24000u) << "cycles run of " << skipped.cycles;

    EXPECT_EQ(ran.countdown, 0u);
    EXPECT_EQ(ran.deliveries, 3u);
    EXPECT_EQ(ran.event_seen, 4u);
    EXPECT_EQ(ran.log.size(), 4u);
    EXPECT_EQ(skipped.countdown, ran.countdown);
    EXPECT_EQ(skipped.deliveries, ran.deliveries);
    EXPECT_EQ(skipped.event_seen, ran.event_seen);
    EXPECT_EQ(skipped.log, ran.log) << "every delivery at the same PC and cycle";
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(skipped.ends[i], ran.ends[i]) << "loop " << i << " ends on the same cycle";
    EXPECT_EQ(skipped.cycles, ran.cycles);
    for (int i = 1; i < 32; i++)
        EXPECT_EQ(skipped.gpr[i], ran.gpr[i]) << "register " << i;
}

INSTANTIATE_TEST_SUITE_P(Runs, IdleSkipEndToEnd, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "translated" : "interpreted"; });

} // namespace

// Without skipping, the translated loops (the event wait runs whole passes
// at a time between its interrupt checks) against the interpreter: each
// VBlank delivered at the same PC and cycle, each loop ending on the same
// cycle.
TEST(IdleLoopsTranslated, MatchTheInterpreterCycleForCycle)
{
    const RunResult t = run(true, false), i = run(false, false);
    ASSERT_GE(i.log.size(), 4u);
    EXPECT_EQ(t.log, i.log) << "every delivery at the same PC and cycle";
    EXPECT_EQ(t.event_seen, i.event_seen);
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(t.ends[k], i.ends[k]) << "loop " << k << " ends on the same cycle";
    EXPECT_EQ(t.cycles, i.cycles);
    for (int k = 0; k < 32; k++)
        EXPECT_EQ(t.gpr[k], i.gpr[k]) << "register " << k;
}
