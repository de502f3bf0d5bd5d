// The load delay slot: the interpreter delays loads run from the kernel
// area by one instruction, as the R3000A does; translated code loads at
// once. Both must give what the processor gives: the slot's own write to
// the loaded register wins, a second load to it replaces the first, an
// instruction's unused register field is no write, and a load that faults
// writes nothing, so the load in flight still lands.
#include <gtest/gtest.h>

#include "cg_harness.h"

TEST(ExactLoadDelay, TheDelaySlotsOwnWriteWins)
{
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "translated" : "interpreted");
        CPUState ctx;
        cg_harness_load(ctx, EXACT_LD_EXE, native);
        cg_harness_run_program(ctx);
        EXPECT_EQ(cg_harness_ram_word(0x1F0080), 0x77u);
        EXPECT_EQ(cg_harness_ram_word(0x1F0084), 0x22222222u);
    }
}

TEST(ExactLoadDelay, AJumpRegistersUnusedRdFieldLeavesTheLoadAlone)
{
    // jr t2 encoded 0x01408008 (rd = 16) in the slot of a load to r16
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "translated" : "interpreted");
        CPUState ctx;
        cg_harness_load(ctx, EXACT_LD_EXE, native);
        cg_harness_run_program(ctx);
        EXPECT_EQ(cg_harness_ram_word(0x1F0088), 0x33333333u);
    }
}

TEST(ExactLoadDelay, AFaultingLoadDropsNothingInFlight)
{
    // a load to r29 in flight, then lw r29, 1(r0): AdEL, and r29 gets the
    // first load's value
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "translated" : "interpreted");
        CPUState ctx;
        cg_harness_load(ctx, EXACT_LD_EXE, native);
        cg_harness_run_program(ctx);
        const uint32_t fn = cg_harness_ram_word(0x1F0090);
        ASSERT_NE(fn, 0u);
        ctx.gpr[29] = 0x801FFE00u;
        cg_harness_call(ctx, fn);
        ASSERT_EQ(cg_harness_ram_word(0x1F0180), 1u) << "one exception";
        EXPECT_EQ(cg_harness_ram_word(0x1F0184) & 0x8000007Cu, 4u << 2) << "AdEL outside a slot";
        EXPECT_EQ(cg_harness_ram_word(0x1F018C), 1u) << "BadVaddr";
        EXPECT_EQ(ctx.gpr[29], 0x44444444u);
    }
}
