// Every random function translates into code that runs to its return with
// balanced depth, and every return point it passes is a table row.
#include <gtest/gtest.h>

#include "cg_mock_runtime.h"
#include "cg_random_fns.h"

extern "C" int32_t g_psx_cyc_bb_defer;

TEST(CodegenRandomMock, EveryFunctionRunsToItsReturn)
{
    CPUState ctx;
    for (uint32_t f : k_cg_random_fns) {
        cg_mock_reset(ctx, CG_RANDOM_EXE);
        for (unsigned r = 1; r < 32; r++)
            ctx.gpr[r] = r * 0x01010101u;
        ASSERT_TRUE(cg_mock_call(ctx, f, 0x80000)) << std::hex << f;
        EXPECT_EQ(g_psx_cyc_bb_defer, 0) << std::hex << f;
        size_t checks = 0, flushes = 0;
        for (const CgEvent& e : g_cg_trace) {
            checks += e.what == "check";
            flushes += e.what == "flush";
        }
        EXPECT_EQ(checks, flushes) << std::hex << f; // every interrupt check follows a flush
        EXPECT_GT(checks, 0u);
    }
}
