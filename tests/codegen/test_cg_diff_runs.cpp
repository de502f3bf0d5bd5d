// Runs of translated code that hold RAM loads and stores are timed where
// they end; accesses that leave RAM in the middle (a root counter read that
// sees the clock, the scratchpad, I/O and KSEG2 stores, watched pages) must
// leave registers, RAM and the cycle count as the interpreter does, and so
// must stores right after the cache is isolated in the same block and a
// store beside others off one base that patches code (run by the
// interpreter, or translated).
#include <gtest/gtest.h>

#include "cg_harness.h"

namespace {

TEST(CodegenRuns, TranslatedAndInterpretedAgree)
{
    const CgHarnessRun nat = cg_harness_run_whole(CG_RUNS_EXE, true);
    const CgHarnessRun itp = cg_harness_run_whole(CG_RUNS_EXE, false);
    EXPECT_GT(itp.interpreted, 500u);
    EXPECT_EQ(nat.v0, itp.v0);
    for (int r = 1; r < 32; r++)
        EXPECT_EQ(nat.ctx.gpr[r], itp.ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(nat.cycles, itp.cycles);
    // the counter as the leaf read it, then all of RAM
    auto word = [](const CgHarnessRun& run, uint32_t a) {
        return uint32_t(run.ram[a]) | uint32_t(run.ram[a + 1]) << 8 | uint32_t(run.ram[a + 2]) << 16 |
               uint32_t(run.ram[a + 3]) << 24;
    };
    EXPECT_GT(word(nat, 0x1F0114), 100u);
    EXPECT_EQ(word(nat, 0x1F0114), word(itp, 0x1F0114));
    EXPECT_EQ(word(nat, 0x1F0110), word(itp, 0x1F0110));
    // stores while the cache is isolated never reach RAM
    EXPECT_EQ(word(nat, 0x1F0150), 0x5A5A5A5Au);
    EXPECT_EQ(word(nat, 0x1F0154), 0x5A5A5A5Au);
    // the copied code and the program's last function ran patched the
    // second time
    EXPECT_EQ(itp.ctx.gpr[3], 4u);
    EXPECT_EQ(nat.ctx.gpr[3], 4u);
    EXPECT_TRUE(nat.ram == itp.ram);
}

} // namespace
