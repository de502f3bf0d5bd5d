// CPU behaviour the guest can see, translated and interpreted alike: every
// REGIMM rt is a branch, SYSCALL's Cause.BD and EPC, JR/JALR to a
// misaligned target. Expected values are the R3000A's documented behaviour.
#include <gtest/gtest.h>

#include "cg_harness.h"

namespace {

uint32_t at(uint32_t off) { return cg_harness_ram_word(0x1F0000u + off); }

class ExactCpu : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        cg_harness_load(ctx, EXACT_CPU_EXE, GetParam());
        cg_harness_run_program(ctx);
    }
    CPUState ctx;
};

} // namespace

TEST_P(ExactCpu, EveryRegimmRtIsABranch)
{
    // rt bit 0 picks BGEZ over BLTZ; the link is written when rt & 0x1E == 0x10
    struct Case {
        uint32_t rt, slot, taken;
        bool links;
    };
    const Case cases[] = {
        {0x02, 0x00, 1, false}, {0x03, 0x0C, 1, false}, {0x12, 0x18, 0, false},
        {0x13, 0x24, 1, false}, {0x0E, 0x30, 1, false}, {0x1F, 0x3C, 0, false},
        {0x11, 0x90, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rt);
        EXPECT_EQ(at(c.slot), c.taken);
        EXPECT_EQ(at(c.slot + 4), c.links ? at(c.slot + 8) : 0u); // link = branch + 8
    }
}

TEST_P(ExactCpu, SyscallBdAndEpcInAndOutOfADelaySlot)
{
    ASSERT_EQ(at(0x180), 4u); // two syscalls, two address errors
    // in the slot: ExcCode 8, BD set, EPC the branch
    EXPECT_EQ(at(0x184) & 0x8000007Cu, 0x80000000u | (8u << 2));
    EXPECT_EQ(at(0x188), at(0x48));
    // the next one outside a slot: BD cleared again, EPC the syscall
    EXPECT_EQ(at(0x190) & 0x8000007Cu, 8u << 2);
    EXPECT_EQ(at(0x194), at(0x4C));
}

TEST_P(ExactCpu, MisalignedJumpTargetFaultsOnTheFetch)
{
    ASSERT_EQ(at(0x180), 4u);
    // JR: the delay slot ran; AdEL (4) with EPC = BadVaddr = the target, BD clear
    EXPECT_EQ(at(0x60), 0x55u);
    EXPECT_EQ(at(0x19C) & 0x8000007Cu, 4u << 2);
    EXPECT_EQ(at(0x1A0), at(0x64));
    EXPECT_EQ(at(0x1A4), at(0x64));
    // JALR: the link written and the delay slot ran, then the same fault
    EXPECT_EQ(at(0x70), 0x66u);
    EXPECT_EQ(at(0x78), at(0x7C));
    EXPECT_EQ(at(0x1A8) & 0x8000007Cu, 4u << 2);
    EXPECT_EQ(at(0x1AC), at(0x74));
    EXPECT_EQ(at(0x1B0), at(0x74));
    EXPECT_EQ(ctx.gpr[29], 0x801FFF00u); // the program went on and returned through its frame
}

INSTANTIATE_TEST_SUITE_P(Runs, ExactCpu, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "translated" : "interpreted"; });
