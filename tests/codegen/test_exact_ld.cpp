// The load delay slot: the interpreter delays loads run from the kernel
// area by one instruction, as the R3000A does; translated code loads at
// once. Both must give what the processor gives: the slot's own write to
// the loaded register wins, and a second load to it replaces the first.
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
