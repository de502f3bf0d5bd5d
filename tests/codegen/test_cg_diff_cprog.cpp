// The C program of compiler-made shape (switches compiled to jump tables,
// pointer calls, struct and list walks, loops, multiply/divide at -O2 and
// -Os) translated and interpreted: equal registers, RAM and cycle count,
// with nothing of the translated run left to the interpreter.
#include <gtest/gtest.h>

#include "cg_harness.h"

namespace {

TEST(CodegenCProgram, TranslatedAndInterpretedAgree)
{
    const CgHarnessRun nat = cg_harness_run_whole(CG_CPROG_EXE, true);
    const CgHarnessRun itp = cg_harness_run_whole(CG_CPROG_EXE, false);
    EXPECT_EQ(nat.interpreted, 0u);
    EXPECT_GT(itp.interpreted, 100000u);
    EXPECT_EQ(nat.v0, itp.v0);
    for (int r = 1; r < 32; r++)
        EXPECT_EQ(nat.ctx.gpr[r], itp.ctx.gpr[r]) << "r" << r;
    EXPECT_EQ(nat.ctx.hi, itp.ctx.hi);
    EXPECT_EQ(nat.ctx.lo, itp.ctx.lo);
    EXPECT_EQ(nat.cycles, itp.cycles);
    // the results the program leaves for the host, then all of RAM
    for (uint32_t i = 0; i < 64; i++)
        ASSERT_EQ(nat.ram[0x1F0000 + 4 * i], itp.ram[0x1F0000 + 4 * i]) << i;
    EXPECT_TRUE(nat.ram == itp.ram);
}

} // namespace
