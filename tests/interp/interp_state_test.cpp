// The interpreter's record and its reset: every byte back to power-on.
#include <gtest/gtest.h>
#include <string.h>

#include "interp/interp_calls.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_state.h"

namespace {

// Offset of the first byte that differs, or -1.
long first_difference(const void* a, const void* b, size_t n)
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return long(i);
    return -1;
}

// As the record is at load: zero throughout.
const InterpState s_power_on{};

TEST(InterpState, ResetReturnsEveryByteToPowerOn)
{
    memset(&g_interp, 0xA5, sizeof g_interp);
    g_insn_log_frozen = 1;
    ASSERT_EQ(callret_armed(), 0) << "0xA5A5A5A5 on both ends: not armed";
    g_interp.callret_hi = g_interp.callret_lo + 1;
    ASSERT_EQ(callret_armed(), 1);
    interp_state_reset();
    EXPECT_EQ(first_difference(&g_interp, &s_power_on, sizeof g_interp), -1)
        << "the byte at this offset of InterpState is not reset";
    EXPECT_EQ(g_insn_log_frozen, 0) << "the instruction log thaws";
    EXPECT_EQ(callret_armed(), 0);
}

} // namespace
