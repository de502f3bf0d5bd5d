// A translated (and an interpreted) guest program counts root-counter
// interrupts delivered through the test BIOS handler on the real runtime.
#include <gtest/gtest.h>

#include "cg_harness.h"
#include "core/timers.h"

TEST(TimersEndToEnd, GuestCountsTimerZeroInterrupts)
{
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "translated" : "interpreted");
        CPUState ctx;
        cg_harness_load(ctx, TIMERS_IRQ_EXE, native);
        timers_init();
        uint64_t fired_before = 0, fired = 0;
        // The count is taken as a difference around the run, so the check does not depend on what
        // timer 0 had already counted.
        timers_get_debug(0, nullptr, nullptr, nullptr, &fired_before);
        const uint64_t start = cg_harness_cycles();
        cg_harness_run_program(ctx);
        EXPECT_EQ(cg_harness_ram_word(0x1F0000), 10u);
        EXPECT_EQ(g_cg_handler_calls, 10u);
        timers_get_debug(0, nullptr, nullptr, nullptr, &fired);
        // A lower bound, because the timer may fire again between the tenth handled interrupt and
        // the end of the run.
        EXPECT_GE(fired - fired_before, 10u);
        const uint64_t elapsed = cg_harness_cycles() - start;
        EXPECT_GE(elapsed, 10u * 1000u);
        EXPECT_LT(elapsed, 10u * 20000u) << "deliveries follow the counter, not a time-out";
        // The mask drops the segment bits of the address: 0x80010040 becomes 0x10040, inside the
        // 256 bytes accepted here.
        EXPECT_GE(g_cg_handler_epc & 0x1FFFFFFF, 0x10000u);
        EXPECT_LT(g_cg_handler_epc & 0x1FFFFFFF, 0x10100u);
    }
}
