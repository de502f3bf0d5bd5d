// The dispatch trace hook on the real runtime's wiring, where no dispatch
// hook is installed: the dispatch tail must read the whole guest clock (the
// committed count, the batch and an attached accumulator), and the stack
// domain and the bail watch must still reach their records.
#include <gtest/gtest.h>

#include <cstring>

#include "cg_harness.h"
#include "core/traps.h"
#include "diagnostics/device_parity_trace.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/fntrace.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

namespace {

struct FntraceWired : ::testing::Test {
    CPUState ctx;
    void SetUp() override
    {
        cg_harness_reset_machine(ctx);
        ctx.gpr[29] = 0x801FFF00u;
        ctx.gpr[31] = 0x80012345u;
        fntrace_record(&ctx, 0x80010000u); // the first record sets the stack domain
    }
    void TearDown() override
    {
        g_psx_cyc_batch = 0;
        g_psx_cyc_local_acc = nullptr;
    }
    const FntraceDispTail& last() const { return g_disp_tail[(g_disp_tail_seq - 1) % FNTRACE_DISP_TAIL_SIZE]; }
};

TEST_F(FntraceWired, TailHoldsTheCallAndTheWholeClock)
{
    struct Case {
        uint64_t committed;
        uint32_t batch;
        bool attached;
        uint32_t acc;
    };
    const Case cases[] = {
        {1000, 0, false, 0},
        {1000, 37, false, 0},
        {0x1234567890ull, 5, true, 11},
        {77, 0, true, 0},
    };
    uint32_t acc = 0;
    uint32_t target = 0x80020000u;
    for (const Case& c : cases) {
        psx_cycle_count = c.committed;
        g_psx_cyc_batch = c.batch;
        acc = c.acc;
        g_psx_cyc_local_acc = c.attached ? &acc : nullptr;
        ctx.gpr[31] = target + 8;
        ctx.gpr[29] = 0x801FFE00u - (target & 0xFFu);
        const uint64_t seq = g_disp_tail_seq;
        fntrace_record(&ctx, target);
        ASSERT_EQ(g_disp_tail_seq, seq + 1);
        EXPECT_EQ(last().target, target);
        EXPECT_EQ(last().ra, target + 8);
        EXPECT_EQ(last().sp, ctx.gpr[29]);
        EXPECT_EQ(last().cycle, c.committed + c.batch + c.acc) << c.committed << "+" << c.batch << "+" << c.acc;
        EXPECT_EQ(last().cycle, psx_get_cycle_count());
        target += 4;
    }
    // no CPU state: the call is still recorded, with no ra and sp
    fntrace_record(nullptr, 0x80030000u);
    EXPECT_EQ(last().target, 0x80030000u);
    EXPECT_EQ(last().ra, 0u);
    EXPECT_EQ(last().sp, 0u);
}

TEST_F(FntraceWired, StackDomainAndFlattenedBailsReachTheirRecords)
{
    // current thread: guest word 0x108 points at the slot holding the TCB
    psx_host_write_word(0x108u, 0x80001000u);
    psx_host_write_word(0x1000u, 0xA000E35Cu);
    const uint64_t domains = g_spdom_seq;
    ctx.gpr[29] = 0x801FF000u; // the same 64 KiB window
    fntrace_record(&ctx, 0x80010004u);
    EXPECT_EQ(g_spdom_seq, domains);
    ctx.gpr[29] = 0x800EFF00u;
    fntrace_record(&ctx, 0x80010008u);
    ASSERT_EQ(g_spdom_seq, domains + 1);
    const FntraceSpdomRecord& r = g_spdom_ring[domains % FNTRACE_SPDOM_SIZE];
    EXPECT_EQ(r.prev_sp, 0x801FFF00u);
    EXPECT_EQ(r.new_sp, 0x800EFF00u);
    EXPECT_EQ(r.target, 0x80010008u);
    EXPECT_EQ(r.thread, 0xA000E35Cu);

    uint32_t unique = 0, unique_after = 0;
    psx_bail_ledger_top(nullptr, nullptr, nullptr, nullptr, nullptr, &unique);
    fntrace_record(&ctx, 0x8001000Cu);
    psx_bail_ledger_top(nullptr, nullptr, nullptr, nullptr, nullptr, &unique_after);
    EXPECT_EQ(unique_after, unique) << "no new flattened bail: no ledger entry";
    g_psx_bail_flattened += 1;
    ctx.gpr[31] = 0x80054320u;
    fntrace_record(&ctx, 0x80054321u);
    psx_bail_ledger_top(nullptr, nullptr, nullptr, nullptr, nullptr, &unique_after);
    EXPECT_EQ(unique_after, unique + 1) << "a flattened bail since the last call is entered at the next";
    fntrace_record(&ctx, 0x80054321u);
    psx_bail_ledger_top(nullptr, nullptr, nullptr, nullptr, nullptr, &unique);
    EXPECT_EQ(unique, unique_after) << "and only once";
}

// Each of the record's rare parts is asked for by its own input alone: a
// target in a segment's first 64 bytes, an armed target, the parity trace.
TEST_F(FntraceWired, EachRarePartIsReachedByItsInputAlone)
{
    // nothing asks: the tail only
    g_insn_log_frozen = 0;
    const uint64_t entries = g_fntrace_seq;
    fntrace_record(&ctx, 0x80000040u);
    fntrace_record(&ctx, 0x9FFFFFC0u);
    EXPECT_EQ(g_insn_log_frozen, 0);
    EXPECT_EQ(g_fntrace_seq, entries);

    for (uint32_t low : {0x80000000u, 0xA0000010u, 0x0000003Cu}) {
        g_insn_log_frozen = 0;
        fntrace_record(&ctx, low);
        EXPECT_EQ(g_insn_log_frozen, 1) << std::hex << low;
    }
    g_insn_log_frozen = 0;

    fntrace_arm(0x80020000u);
    fntrace_record(&ctx, 0x80020000u);
    fntrace_arm_clear();
    ASSERT_EQ(g_fntrace_seq, entries + 1);
    EXPECT_EQ(g_fntrace_ring[entries % FNTRACE_RING_SIZE].target, 0x80020000u);

    parity_trace_reset();
    parity_trace_config(0, 0, 0, 0, nullptr, 0);
    parity_trace_arm(1);
    fntrace_record(&ctx, 0x80045678u);
    parity_trace_arm(0);
    fntrace_record(&ctx, 0x80045680u);
    ParityRecord r[2];
    ASSERT_EQ(parity_trace_get(r, 2), 1u);
    EXPECT_EQ(r[0].target, 0x80045678u);
}

} // namespace
