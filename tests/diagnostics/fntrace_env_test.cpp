// PSX_FNTRACE_ALL is read once, at the first dispatch of the process; this
// program makes no other dispatch.
#include <gtest/gtest.h>

#include <cstdlib>

#include "diag_fakes.h"
#include "diagnostics/fntrace.h"

TEST(FntraceEnvTest, RecordAllSwitchIsReadOnceAtTheFirstDispatch) {
    setenv("PSX_FNTRACE_ALL", "1", 1);
    CPUState cpu = fake_cpu(0x801FFF00, 0x80010000);
    fntrace_record(&cpu, 0x80020000);
    EXPECT_EQ(g_fntrace_seq, 1u);
    setenv("PSX_FNTRACE_ALL", "0", 1);
    fntrace_arm_clear(); // clears the arm list, not the environment switch
    fntrace_record(&cpu, 0x80020004);
    EXPECT_EQ(g_fntrace_seq, 2u);
    EXPECT_EQ(g_fntrace_ring[1].target, 0x80020004u);
    unsetenv("PSX_FNTRACE_ALL");
}
