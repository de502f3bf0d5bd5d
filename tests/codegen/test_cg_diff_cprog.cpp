// The C program of compiler-made shape (switches compiled to jump tables,
// pointer calls, struct and list walks, loops, multiply/divide at -O2 and
// -Os) translated and interpreted: equal registers, RAM and cycle count,
// with nothing of the translated run left to the interpreter.
#include <gtest/gtest.h>

#include <vector>

#include "cg_harness.h"
#include "overlay/dirty_ram_interp.h"

namespace {

struct Outcome {
    CPUState ctx;
    uint32_t v0;
    uint64_t cycles, interpreted;
    std::vector<uint8_t> ram;
};

Outcome run(bool native)
{
    Outcome o{};
    cg_harness_load(o.ctx, CG_CPROG_EXE, native);
    const uint64_t i0 = g_dirty_ram_insns_run;
    o.v0 = cg_harness_run_program(o.ctx);
    o.interpreted = g_dirty_ram_insns_run - i0;
    o.cycles = cg_harness_cycles();
    o.ram.assign(cg_harness_ram(), cg_harness_ram() + 0x200000);
    return o;
}

TEST(CodegenCProgram, TranslatedAndInterpretedAgree)
{
    const Outcome nat = run(true), itp = run(false);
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
