// The exception vector at 0x80 is run as code: a program that writes its
// own vector (a jump to its handler) takes an interrupt and a reserved
// instruction through it, translated and interpreted alike.
#include <gtest/gtest.h>

#include "cg_harness.h"

namespace {

uint32_t at(uint32_t off) { return cg_harness_ram_word(0x1F0000u + off); }

class ExactVec : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(ExactVec, AProgramsOwnVectorTakesItsExceptions)
{
    CPUState ctx;
    cg_harness_load(ctx, EXACT_VEC_EXE, GetParam());
    cg_harness_run_program(ctx);
    EXPECT_EQ(at(0x300), 1u) << "the software interrupt, once";
    EXPECT_EQ(at(0x300 + 4 * 10), 1u) << "the reserved instruction, once";
    EXPECT_EQ(at(0x340), 0x55u) << "the interrupted code went on";
    EXPECT_EQ(at(0x344), 0x66u) << "and went on past the reserved instruction";
    EXPECT_EQ(g_cg_handler_calls, 0u) << "the harness's handler took none";
}

INSTANTIATE_TEST_SUITE_P(Runs, ExactVec, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "translated" : "interpreted"; });
