// The fallback dispatcher and calls out of interpreted code: nested calls
// into a host-function row of the dispatch tables, the call contract (bail),
// the recursion and instruction-count guards, the exception sentinel and
// targets that must not be interpreted.
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "interp_support.h"
#include "overlay/interp_deps.h"
#include "overlay/overlay_services.h"

namespace {

// Rows are keyed by physical address, so callers strip the segment bits first. Null means the
// address has no row yet.
DirtyRamPcRow* find_row(uint32_t physical) {
    for (uint32_t i = 0; i < DIRTY_RAM_PC_TABLE_ROWS; ++i)
        if (g_dirty_ram_pc_table[i].pc == physical) return &g_dirty_ram_pc_table[i];
    return nullptr;
}

class InterpDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        interp_state_reset();
        cpu_reset(cpu);
    }
    CPUState cpu;
};

TEST_F(InterpDispatch, InstructionGuardYieldsAtTheLoopAndResumesAsContinuation) {
    const Snippet s = snippet_load("guards");
    // Counters are compared with their earlier values, so the checks do not depend on what they
    // held before.
    const uint64_t yields = g_dirty_ram_guard_yields;
    ASSERT_EQ(dirty_ram_dispatch(&cpu, s.at("spin"), 0), 1);
    // The guard reports success and leaves pc at the loop head, so dispatching that address again
    // carries on where the run stopped.
    EXPECT_EQ(cpu.pc, s.at("spin_loop"));
    EXPECT_EQ(g_dirty_ram_guard_yields, yields + 1);
    EXPECT_STREQ(g_dirty_ram_last_unsupported_reason, "instruction guard");
    EXPECT_EQ(g_dirty_ram_last_unsupported_pc, s.at("spin_loop"));
    // The run is limited to 1,000,000 counted instructions. The first is not a branch, which
    // leaves 999,999 branches, each adding one to v0 in its delay slot; the slot is not counted
    // separately.
    EXPECT_EQ(cpu.gpr[2], 999999u) << "every branch but the first instruction ran its delay slot";

    DirtyRamPcRow* row = find_row(s.at("spin_loop") & 0x1FFFFFFFu);
    // The row may not exist before the second dispatch, in which case its counts start from zero.
    const uint64_t fresh = row ? row->fresh : 0, hits = row ? row->hits : 0, insns = row ? row->insns : 0;
    ASSERT_EQ(dirty_ram_dispatch(&cpu, s.at("spin_loop"), 0), 1);
    EXPECT_EQ(cpu.pc, s.at("spin_loop"));
    row = find_row(s.at("spin_loop") & 0x1FFFFFFFu);
    ASSERT_NE(row, nullptr);
    // A continuation raises hits but not fresh, which keeps resumed loops apart from new entries.
    EXPECT_EQ(row->fresh, fresh) << "the second dispatch continues the first run";
    EXPECT_EQ(row->hits, hits + 1);
    EXPECT_EQ(row->insns, insns + 1000000u);
}

TEST_F(InterpDispatch, StopAddressEndsInterpretation) {
    const Snippet s = snippet_load("alu");
    cpu.gpr[4] = 0x7FFFFFFFu;
    cpu.gpr[5] = 1;
    // The stop address is the instruction right after the add. It is not executed, and pc is left
    // on it. The sum 0x7FFFFFFF + 1 is written to v0 as 0x80000000.
    const uint32_t stop = s.at("add_s") + 4;
    ASSERT_EQ(dirty_ram_dispatch(&cpu, s.at("add_s"), stop), 1);
    EXPECT_EQ(cpu.pc, stop);
    EXPECT_EQ(cpu.gpr[2], 0x80000000u);
}

TEST_F(InterpDispatch, SentinelOutsideAnExceptionReturnsWithNoNextPc) {
    g_async_rfe_resume_pc = 0;
    const uint64_t traps = g_sentinel_reach_traps;
    // A recognisable stale value, so the zero below proves that the dispatcher cleared pc.
    cpu.pc = 0x1234;
    EXPECT_EQ(dirty_ram_dispatch(&cpu, 0x80000048u, 0), 1);
    EXPECT_EQ(cpu.pc, 0u);
    EXPECT_EQ(g_sentinel_reach_traps, traps + 1);

    // With a resume address pending, the same sentinel continues there instead of clearing pc.
    g_async_rfe_resume_pc = 0x80101000u;
    EXPECT_EQ(dirty_ram_dispatch(&cpu, 0x80000048u, 0), 1);
    EXPECT_EQ(cpu.pc, 0x80101000u);
    g_async_rfe_resume_pc = 0;
}

TEST_F(InterpDispatch, CleanRamHoldingNoCodeIsNotRunnable) {
    const uint32_t target = 0x80140000u;
    for (uint32_t junk : {0xFFFFFFFFu, 0xFFFFFFFDu, 0x7C000000u /* primary opcode 0x1F */}) {
        ram_set_word(target, junk);
        EXPECT_EQ(dirty_ram_dispatch(&cpu, target, 0), 0) << std::hex << junk;
        // A refusal must leave the page unmarked, or junk would later pass for code.
        EXPECT_EQ(dirty_ram_is_dirty(target & 0x1FFFFFFFu), 0);
    }
    // Outside RAM, and below the overlay floor outside the image: not runnable.
    EXPECT_EQ(dirty_ram_dispatch(&cpu, 0x80008000u, 0), 0);
    EXPECT_EQ(dirty_ram_dispatch(&cpu, 0x1F000000u, 0), 0);

    // A plausible instruction: the page becomes executable and is interpreted.
    ram_set_word(target, 0x03E00008u);     // jr ra
    // This sits in the delay slot of the jump, so it runs before control reaches kReturnPc.
    ram_set_word(target + 4, 0x24020011u); // addiu v0, zero, 0x11
    EXPECT_EQ(dirty_ram_dispatch(&cpu, target, 0), 1);
    EXPECT_EQ(cpu.pc, kReturnPc);
    EXPECT_EQ(cpu.gpr[2], 0x11u);
    EXPECT_NE(dirty_ram_is_dirty(target & 0x1FFFFFFFu), 0);
    const uint32_t p = target & 0x1FFFFFFFu;
    // The bitmaps hold one bit per instruction word, 32 to an element. For p = 0x140000 that is
    // element 0x2800, bit 0.
    EXPECT_NE(g_dirty_ram_exec_pc_bitmap[p >> 7] & (1u << ((p >> 2) & 31)), 0u);
    EXPECT_NE(g_dirty_ram_dispatch_pc_bitmap[p >> 7] & (1u << ((p >> 2) & 31)), 0u);
    // This bitmap has one plane per address segment, each DIRTY_RAM_DISPATCH_WORDS long. The
    // target was dispatched through 0x80140000, so its bit lies in the second plane.
    EXPECT_NE(g_dirty_ram_dispatch_seg_bitmap[DIRTY_RAM_DISPATCH_WORDS + (p >> 7)] & (1u << ((p >> 2) & 31)), 0u)
        << "KSEG0 plane";
}

TEST_F(InterpDispatch, RecursionGuardHaltsPastTheDefaultLimit) {
    // Each death statement runs in a child process, so the depth set inside it does not reach the
    // other checks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Snippet s = snippet_load("alu");
    EXPECT_DEATH(
        {
            g_psx_dispatch_depth = 257;
            dirty_ram_dispatch(&cpu, s.at("add_s"), 0);
        },
        "dispatch recursion guard tripped");
    // The limit itself is allowed: depth 256 runs and 257 halts. Exit code 7 shows that the
    // dispatch returned normally.
    EXPECT_EXIT(
        {
            g_psx_dispatch_depth = 256;
            dirty_ram_dispatch(&cpu, s.at("add_s"), 0);
            exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

// A configured 10 is raised to 32, so depth 33 halts and 32 still runs. The variable is set inside
// the child process and does not leak into other tests.
TEST_F(InterpDispatch, RecursionLimitBelow32BehavesAs32) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Snippet s = snippet_load("alu");
    EXPECT_DEATH(
        {
            setenv("PSX_RECURSION_LIMIT", "10", 1);
            g_psx_dispatch_depth = 33;
            dirty_ram_dispatch(&cpu, s.at("add_s"), 0);
        },
        "dispatch recursion guard tripped");
    EXPECT_EXIT(
        {
            setenv("PSX_RECURSION_LIMIT", "10", 1);
            g_psx_dispatch_depth = 32;
            dirty_ram_dispatch(&cpu, s.at("add_s"), 0);
            exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace
