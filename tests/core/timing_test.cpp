// Timing primitives of translated code and the cost models behind them:
// instruction steps and load-delay counters, the batch and its limit, the
// guest cycle scale, loads by region, multiply/divide and GTE busy times,
// and the instruction cache.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "clock_test_util.h"
#include "config/psx_switches.h"
#include "core_fakes.h"
#include "psx_timing.h"

namespace {

// Runs timing primitives on a fake machine and compares the guest clock before and after. Charges
// first gather in g_psx_cyc_batch and reach psx_cycle_count when the batch is folded, so cost()
// folds it on both sides of the measured call. A load passes through an instruction step that
// commits the previously pending load, then charges its own wait states and leaves its destination
// pending; tests therefore set the pending, last-load and stall fields by hand to pick a path.
// Tests that change a switch do so in a fresh process and run SetUp again after it.
class TimingTest : public ClockTest {
protected:
    CPUState ctx;
    void SetUp() override
    {
        // Tests compare absolute cycle counts, such as 10 after ten charges of 1, so they rely on
        // this setup leaving clock and batch at 0. Resetting the cache makes the first fetch of a
        // line a miss.
        ClockTest::SetUp();
        fake::install(ctx);
        psx_icache_reset();
    }
    // Cycles charged by f, batch folded.
    template <class F> uint64_t cost(F f)
    {
        // Folds what earlier calls left in the batch before the start is read; otherwise the
        // second fold would add those cycles to the cost of f.
        psx_cyc_batch_flush();
        const uint64_t c0 = psx_cycle_count;
        f();
        // Without this fold a small charge would still sit in the batch and the difference would
        // read 0.
        psx_cyc_batch_flush();
        return psx_cycle_count - c0;
    }
};

// ---- batch and limit ----

TEST_F(TimingTest, OutsideTranslatedCodeTheBatchStopsAtTheDeadline)
{
    fake::timers.due = 10;
    // The sync carries the new due time into psx_next_service_cycle, which bounds the batch. Nine
    // charges of 1 stay batched with the clock at 0; the tenth brings the batch to 10, so it is
    // folded and the timers fire at cycle 10.
    psx_devices_mmio_sync();
    ASSERT_EQ(psx_next_service_cycle, 10u);
    for (int i = 0; i < 9; i++)
        psx_cyc_charge(1);
    EXPECT_EQ(g_psx_cyc_batch, 9u);
    EXPECT_EQ(psx_cycle_count, 0u);
    psx_cyc_charge(1);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(psx_cycle_count, 10u);
    EXPECT_EQ(fake::timers.fired, (std::vector<uint64_t>{10})) << "the devices were serviced";
}

TEST_F(TimingTest, AChargeAtTheDeadlineAdvancesAtOnce)
{
    psx_devices_mmio_sync();
    // A deadline equal to now leaves a distance of 0. The limit is held at 1 instead, so a charge
    // of 1 reaches it and is folded within the same call.
    psx_next_service_cycle = psx_cycle_count;
    psx_cyc_charge(1);
    EXPECT_EQ(g_psx_cyc_batch_limit, 1u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(psx_cycle_count, 1u);
}

TEST_F(TimingTest, InsideTranslatedCodeTheBatchGrowsUntilTheBlockExit)
{
    psx_devices_mmio_sync();
    // A nonzero count marks translated code: charges no longer fold the batch themselves, so 100
    // cycles gather while the clock stays at 0. The explicit flush below plays the block exit.
    g_psx_cyc_bb_defer = 1;
    for (int i = 0; i < 100; i++)
        psx_cyc_charge(1);
    EXPECT_EQ(g_psx_cyc_batch, 100u);
    EXPECT_EQ(psx_cycle_count, 0u);
    psx_cyc_batch_flush();
    EXPECT_EQ(psx_cycle_count, 100u);
    EXPECT_EQ(fake::timers.now, 0u) << "no service before the deadline";
}

TEST_F(TimingTest, OnlyTheOutermostEpilogueFlushes)
{
    g_psx_cyc_bb_defer = 2; // a fall-through call inside a translated function
    psx_cyc_charge(5);
    // The count tracks nesting. From 2 to 1 the 5 cycles stay batched because the outer function
    // is still running; from 1 to 0 they are folded.
    psx_cyc_bb_defer_end();
    EXPECT_EQ(g_psx_cyc_bb_defer, 1);
    EXPECT_EQ(g_psx_cyc_batch, 5u);
    psx_cyc_bb_defer_end();
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(psx_cycle_count, 5u);
    psx_cyc_bb_defer_end(); // never below 0
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
}

TEST_F(TimingTest, ScaledChargesCarryTheFraction)
{
    // The reciprocal is Q16, so 0x8000 is one half. The first charge of 1 yields 0 and keeps
    // 0x8000, the second reaches 0x10000 and yields 1 with nothing left over, the third yields 0
    // again.
    g_psx_gcs_recip_q16 = 0x8000; // scale 2
    std::vector<uint64_t> got;
    for (int i = 0; i < 3; i++)
        got.push_back(cost([] { psx_cyc_charge(1); }));
    EXPECT_EQ(got, (std::vector<uint64_t>{0, 1, 0}));
}

TEST_F(TimingTest, AFullLocalAccumulatorIsChargedThroughTheClock)
{
    // Adding 2 would bring the accumulator to 0x10000000. Its old content goes to the clock
    // instead and the new charge of 2 starts it afresh, with the pointer still in place. The full
    // time is then the sum of both, which psx_get_cycle_count returns.
    uint32_t acc = 0x0FFFFFFE;
    g_psx_cyc_local_acc = &acc;
    psx_cyc_charge(2);
    EXPECT_EQ(psx_cycle_count, 0x0FFFFFFEu);
    EXPECT_EQ(acc, 2u);
    EXPECT_EQ(g_psx_cyc_local_acc, &acc);
    EXPECT_EQ(psx_get_cycle_count(), 0x0FFFFFFEu + 2u);
    // acc is a local variable, so the global pointer must be cleared before the test returns.
    g_psx_cyc_local_acc = nullptr;
}

// ---- instruction step and load-delay counters ----

TEST_F(TimingTest, StepConsumesFreeCyclesClearsTouchedRegistersAndCommitsTheLoad)
{
    // The slot names the counter that pays for steps. Here r5 has 3 free cycles, so the first step
    // costs 0 and leaves 2.
    ctx.load_stall_slot = 5;
    ctx.load_stall[5] = 3;
    ctx.load_stall[0] = 7;
    EXPECT_EQ(cost([&] { psx_cyc_step(&ctx, 0x1); }), 0u) << "runs in the load's shadow";
    EXPECT_EQ(ctx.load_stall[5], 2);
    EXPECT_EQ(ctx.load_stall[0], 7) << "r0's bit is ignored";
    // Bit 5 names r5. The step still costs 0, so the free cycle is taken before the mask clears
    // the counter; the following step finds nothing left and costs 1.
    EXPECT_EQ(cost([&] { psx_cyc_step(&ctx, 0x20); }), 0u);
    EXPECT_EQ(ctx.load_stall[5], 0) << "reading the loaded register ends its free cycles";
    EXPECT_EQ(cost([&] { psx_cyc_step(&ctx, 0); }), 1u);

    ctx.pending_load_reg = 8;
    ctx.pending_load_delay = 5;
    // The commit ORs the register number into the slot, so the slot must start at 0 to end up as
    // 8; from 5 it would become 5 | 8 = 13 and point at the wrong counter.
    ctx.load_stall_slot = 0;
    ctx.load_stall[0] = 0;
    psx_cyc_step(&ctx, 0);
    EXPECT_EQ(ctx.load_stall[8], 5);
    EXPECT_EQ(ctx.load_stall_slot, 8) << "slot |= the committed register";
    EXPECT_EQ(ctx.last_load_reg, 8);
    EXPECT_EQ(ctx.pending_load_reg, 32);
    EXPECT_EQ(cost([&] { psx_cyc_step(&ctx, 0x1); }), 0u);
    EXPECT_EQ(ctx.load_stall[8], 4);
}

TEST_F(TimingTest, RamLoadFastPathCostsAndLeavesTheLoadPending)
{
    fake::ram_w32(0x100, 0x11223344);
    fake::ram_w32(0x104, 0x55667788);
    uint32_t v = 0;
    // The 2 extra cycles apply when the step committed no load, which last_load_reg shows as 32.
    // The next load commits r8 in its step, so it pays 1 + 5 = 6.
    EXPECT_EQ(cost([&] { v = psx_cyc_load_word(&ctx, 0x80000100u, 8, 0x10); }), 8u) << "1 + 5 + 2";
    EXPECT_EQ(v, 0x11223344u);
    EXPECT_EQ(ctx.pending_load_reg, 8);
    EXPECT_EQ(ctx.pending_load_delay, 5u);
    EXPECT_EQ(ctx.last_load_reg, 32);
    EXPECT_EQ(cost([&] { v = psx_cyc_load_word(&ctx, 0x00000104u, 9, 0x10); }), 6u) << "1 + 5 after a load";
    EXPECT_EQ(v, 0x55667788u);
    EXPECT_EQ(ctx.load_stall[8], 0) << "the first load was committed and cleared again";
    EXPECT_EQ(ctx.last_load_reg, 8);
    uint16_t h = 0;
    // Entry 32 stands for "no register". It is preset so that the clearing by a mask of 0 can be
    // seen. The half word at 0x106 is the upper half of the word at 0x104, hence 0x5566.
    ctx.load_stall[32] = 9;
    psx_cyc_load_half(&ctx, 0xA0000106u, 10, 0);
    h = psx_cyc_load_half(&ctx, 0xA0000106u, 10, 0);
    EXPECT_EQ(h, 0x5566u);
    EXPECT_EQ(ctx.load_stall[32], 0) << "an empty mask clears the no-register entry";
    EXPECT_EQ(fake::bus_reads, 0u) << "RAM loads read host memory directly";
}

TEST_F(TimingTest, NonRamOrLoggedLoadsTakeTheSlowPath)
{
    struct Case {
        const char* name;
        uint32_t address;
        int ls_mode, ds;
    };
    // Both KSEG2 rows would become RAM address 0x100 if the segment bits were simply masked off,
    // so they check that the segment is tested before the fast path is taken. The two log rows are
    // real RAM addresses that leave the fast path because of their flag alone.
    const Case cases[] = {
        {"scratchpad", 0x1F800010u, 0, 0}, {"I/O", 0x1F801C00u, 0, 0}, {"BIOS ROM", 0xBFC00000u, 0, 0},
        {"lock-step log", 0x00000100u, 1, 0}, {"data shard", 0x80000100u, 0, 1},
        {"KSEG2, not a RAM mirror", 0xC0000100u, 0, 0}, {"KSEG2 top", 0xE0000100u, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ls_mode = c.ls_mode;
        g_ds_recording = c.ds;
        const uint64_t r0 = fake::bus_reads;
        psx_cyc_load_word(&ctx, c.address, 4, 0);
        psx_cyc_load_half(&ctx, c.address, 4, 0);
        EXPECT_EQ(fake::bus_reads - r0, 2u);
    }
    // These flags are globals and would push later RAM loads onto the slow path.
    g_ls_mode = 0;
    g_ds_recording = 0;
}

// ---- load cost model by region ----

TEST_F(TimingTest, LoadWaitStatesByRegion)
{
    enum Kind { W, H, B, C2 };
    struct Case {
        const char* name;
        Kind kind;
        uint32_t address;
        uint32_t wait;
    };
    // Access width matters for some devices: the CD-ROM rows follow 2 + 6 per byte, giving 8, 14
    // and 26. An LWC2 waits one cycle less than the word load from the same region, such as 37
    // against 38 for the SPU.
    const Case cases[] = {
        {"RAM word", W, 0x00000200u, 5},      {"RAM byte", B, 0x80000200u, 5},
        {"RAM LWC2", C2, 0x00000200u, 4},     {"SPU word", W, 0x1F801C00u, 38},
        {"SPU half", H, 0x1F801C00u, 18},     {"SPU LWC2", C2, 0xBF801C00u, 37},
        {"CD-ROM byte", B, 0x1F801800u, 8},   {"CD-ROM half", H, 0x1F801802u, 14},
        {"CD-ROM word", W, 0x1F801800u, 26},  {"GPU", W, 0x1F801814u, 3},
        {"MDEC", W, 0x1F801820u, 3},          {"interrupt regs", W, 0x1F801070u, 3},
        {"timers", W, 0x1F801100u, 3},        {"serial port", H, 0x1F801044u, 3},
        {"memory control", W, 0x1F801010u, 3}, {"other I/O", W, 0x1F801200u, 2},
        {"other I/O LWC2", C2, 0x1F801200u, 1}, {"BIOS ROM", W, 0xBFC00100u, 2},
        {"KSEG2", W, 0xFFFE0130u, 2},
        // expansion regions: what the bus reports for their delay/size
        // register (the fake: one cycle per byte), an LWC2 one less
        {"expansion 1", W, 0x1F000000u, 4},   {"expansion 2 half", H, 0x1F802040u, 2},
        {"expansion 3 LWC2", C2, 0x1FA00000u, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::install(ctx);
        ctx.last_load_reg = 32; // nothing committed before: the +2 applies
        const uint64_t n = cost([&] {
            switch (c.kind) {
            case W: psx_cyc_load_word_slow(&ctx, c.address, 4, 0); break;
            case H: psx_cyc_load_half_slow(&ctx, c.address, 4, 0); break;
            case B: psx_cyc_load_byte(&ctx, c.address, 4, 0); break;
            case C2: psx_cyc_lwc2_read(&ctx, c.address); break;
            }
        });
        EXPECT_EQ(ctx.pending_load_delay, c.wait);
        // An LWC2 charges no instruction step and leaves no register pending. An SPU word load
        // costs 1 + 38 + 2 = 41, the LWC2 from there 0 + 37 + 2 = 39.
        EXPECT_EQ(n, (c.kind == C2 ? 0u : 1u) + c.wait + 2u);
        EXPECT_EQ(ctx.pending_load_reg, c.kind == C2 ? 32 : 4);
    }
}

TEST_F(TimingTest, LoadDelayCommitRules)
{
    // same destination as the pending load: its delay lands in entry 0
    ctx.pending_load_reg = 4;
    ctx.pending_load_delay = 5;
    // last_load_reg becomes 0 here, not 32, so this still counts as following a load and the 2
    // extra cycles drop out.
    EXPECT_EQ(cost([&] { psx_cyc_load_word_slow(&ctx, 0x1F801C00u, 4, 0); }), 1u + 38u);
    EXPECT_EQ(ctx.load_stall[0], 0) << "committed, then the chosen counter cleared";
    EXPECT_EQ(ctx.last_load_reg, 0);

    // scratchpad: only the instruction step, nothing pending
    fake::install(ctx);
    EXPECT_EQ(cost([&] { psx_cyc_load_byte(&ctx, 0x1F800004u, 6, 0); }), 1u);
    EXPECT_EQ(ctx.pending_load_delay, 0u);
    EXPECT_EQ(ctx.pending_load_reg, 6);

    // the load's read mask ends free cycles of its base register
    fake::install(ctx);
    // The counter of r29 is cleared through the mask although r29 is not the destination of the
    // load.
    ctx.load_stall[29] = 4;
    psx_cyc_load_word_slow(&ctx, 0x1F801000u, 2, 1u << 29);
    EXPECT_EQ(ctx.load_stall[29], 0);
}

TEST_F(TimingTest, ImmediateAdvanceThroughTheScaleKeepsTheFraction)
{
    // With the step free and no extra 2, the 5 wait cycles are scaled alone: 2.5 gives 2 with one
    // half kept, then 2.5 + 0.5 gives 3 with nothing kept.
    g_psx_gcs_recip_q16 = 0x8000;
    for (uint64_t want : {2u, 3u}) {
        ctx.load_stall_slot = 3;
        ctx.load_stall[3] = 1; // the step runs free
        ctx.pending_load_reg = 7;  // commits a load: no +2
        ctx.pending_load_delay = 0;
        EXPECT_EQ(cost([&] { psx_cyc_load_byte(&ctx, 0x200, 9, 0); }), want);
    }
    EXPECT_EQ(g_psx_gcs_frac, 0u);
}

TEST_F(TimingTest, LoadSettingsFromTheEnvironment)
{
    // The separate process keeps the switch away from other tests. With I/O waits off, the SPU
    // word drops from 38 to 2 and the LWC2 to 1.
    EXPECT_IN_FRESH_PROCESS({
        psx_switch_set(PSX_SW_MMIO_WAIT, "0");
        SetUp();
        EXPECT_EQ(cost([&] { psx_cyc_load_word_slow(&ctx, 0x1F801C00u, 4, 0); }), 1u + 2u + 2u);
        fake::install(ctx);
        EXPECT_EQ(cost([&] { psx_cyc_load_byte(&ctx, 0x1F801800u, 4, 0); }), 1u + 2u + 2u);
        fake::install(ctx);
        ctx.last_load_reg = 32;
        EXPECT_EQ(cost([&] { psx_cyc_lwc2_read(&ctx, 0x1F801C00u); }), 1u + 2u);
    });
    // With load delays off a load costs 0, its instruction step included, and leaves nothing
    // pending on either path.
    EXPECT_IN_FRESH_PROCESS({
        psx_switch_set(PSX_SW_LOAD_DELAY, "0");
        SetUp();
        EXPECT_EQ(cost([&] { psx_cyc_load_word_slow(&ctx, 0x1F801C00u, 4, 0); }), 0u);
        EXPECT_EQ(ctx.pending_load_reg, 32);
        EXPECT_EQ(cost([&] { psx_cyc_load_word(&ctx, 0x100u, 4, 0); }), 0u);
        ctx.last_load_reg = 32;
        EXPECT_EQ(cost([&] { psx_cyc_lwc2_read(&ctx, 0x1F801C00u); }), 37u + 2u) << "LWC2 still charges";
    });
    // The value 3 is added to RAM loads: 8 becomes 11. The 3 in the I/O line is that region's own
    // wait, so its total stays at 6.
    EXPECT_IN_FRESH_PROCESS({
        psx_switch_set(PSX_SW_POLL_PROOF, "3");
        SetUp();
        EXPECT_EQ(cost([&] { psx_cyc_load_word_slow(&ctx, 0x100u, 4, 0); }), 8u + 3u);
        fake::install(ctx);
        EXPECT_EQ(cost([&] { psx_cyc_load_word_slow(&ctx, 0x1F801000u, 4, 0); }), 1u + 3u + 2u);
        fake::install(ctx);
        g_ls_replay_active = 1;
        psx_cycle_replay_begin(0);
        psx_cyc_load_word_slow(&ctx, 0x100u, 4, 0);
        EXPECT_EQ(psx_cycle_replay_end(), 8u) << "no poll-proof surcharge while replaying";
        g_ls_replay_active = 0;
    });
}

// ---- multiply/divide and GTE ----

TEST_F(TimingTest, MultiplyLatencyByOperandSize)
{
    // The signed ranges are not symmetric: -0x800 is still in the shortest class while 0x800 is in
    // the next one.
    const struct {
        int32_t s;
        uint32_t want;
    } signed_cases[] = {{-1, 7}, {-2048, 7}, {0x7FF, 7}, {0x800, 10}, {0xFFFFF, 10}, {0x100000, 14}, {-0x100001, 14}};
    for (auto c : signed_cases)
        EXPECT_EQ(psx_mult_latency_s(c.s), c.want) << c.s;
    // The same bits read as signed are -1 and take 7, so signed and unsigned multiplies need their
    // own function.
    EXPECT_EQ(psx_mult_latency_u(0xFFFFFFFFu), 14u);
    EXPECT_EQ(psx_mult_latency_u(0x7FFu), 7u);
    // The low six bits select the command; the higher bits set here do not change the result.
    EXPECT_EQ(psx_gte_cmd_latency(0x0180001u), 14u) << "RTPS";
    EXPECT_EQ(psx_gte_cmd_latency(0x30), 22u);
    EXPECT_EQ(psx_gte_cmd_latency(0x16), 43u);
    EXPECT_EQ(psx_gte_cmd_latency(0x3F), 38u);
    EXPECT_EQ(psx_gte_cmd_latency(0x02), 0u);
}

TEST_F(TimingTest, MultiplyDivideStalls)
{
    psx_muldiv_set(&ctx, 10);
    EXPECT_EQ(ctx.muldiv_ready_cycle, 10u);
    psx_advance_cycles(9);
    // At cycle 9 one cycle is left. The stall waives it and pulls the ready cycle back to now.
    // With 37 cycles left, as below, the full 37 are charged.
    EXPECT_EQ(cost([&] { psx_muldiv_stall(&ctx); }), 0u) << "one cycle early is free";
    EXPECT_EQ(ctx.muldiv_ready_cycle, 9u);

    psx_muldiv_set(&ctx, 37);
    ctx.load_stall_slot = 2;
    ctx.load_stall[2] = 40;
    EXPECT_EQ(cost([&] { psx_muldiv_stall(&ctx); }), 37u);
    EXPECT_EQ(ctx.load_stall[2], 3) << "the stall uses up the current slot's free cycles";
    EXPECT_EQ(cost([&] { psx_muldiv_stall(&ctx); }), 0u);

    // A quarter of 37 is 9.25, so three results of 9 and one of 10 add up to 37. Dropping the
    // fraction would give 4 * 9 = 36.
    g_psx_gcs_recip_q16 = (0x10000u + 2) / 4; // scale 4
    std::vector<uint64_t> lat;
    for (int i = 0; i < 4; i++) {
        psx_muldiv_set(&ctx, 37);
        lat.push_back(ctx.muldiv_ready_cycle - psx_cycle_count);
    }
    for (uint64_t l : lat)
        EXPECT_TRUE(l == 9 || l == 10) << l;
    EXPECT_NE(lat[0] + lat[1] + lat[2] + lat[3], 36u) << "the fraction carries";
}

TEST_F(TimingTest, GteBusyTimes)
{
    psx_gte_set(&ctx, 22);
    EXPECT_EQ(ctx.gte_ready_cycle, 22u);
    psx_advance_cycles(5);
    // a new command waits for the running one, then starts from the new now
    EXPECT_EQ(cost([&] { psx_gte_set(&ctx, 14); }), 17u);
    EXPECT_EQ(ctx.gte_ready_cycle, 22u + 14u);
    EXPECT_EQ(cost([&] { psx_gte_stall(&ctx); }), 14u);
    EXPECT_EQ(ctx.gte_ready_cycle, 36u) << "a stall leaves the ready cycle";

    // Now is 36, so the command ends at 40. One cycle later the read waits 3 and also hands those
    // 3 to the pending load of r12.
    psx_gte_set(&ctx, 4);
    psx_advance_cycles(1);
    EXPECT_EQ(cost([&] { psx_gte_read(&ctx, 12); }), 3u);
    EXPECT_EQ(ctx.pending_load_delay, 3u);
    EXPECT_EQ(ctx.pending_load_reg, 12);
    EXPECT_EQ(cost([&] { psx_gte_read(&ctx, 13); }), 0u);
    EXPECT_EQ(ctx.pending_load_delay, 0u) << "idle GTE";
    EXPECT_EQ(ctx.pending_load_reg, 13);
}

// ---- instruction cache ----

TEST_F(TimingTest, CacheRefillsFromTheFetchedWordToTheLineEnd)
{
    // A miss costs 3 plus one per word up to the line end: 5 from word 2, 6 from word 1, 7 from
    // word 0.
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80010008u); }), 5u);
    EXPECT_EQ(g_psx_icache_tv[(0x10008 >> 2) & 0x3FF], 0x80010008u);
    EXPECT_EQ(g_psx_icache_tv[(0x1000C >> 2) & 0x3FF], 0x8001000Cu);
    // An entry holds the full address of its word. Bit 1 marks it invalid, which no word-aligned
    // fetch address can match.
    EXPECT_EQ(g_psx_icache_tv[(0x10000 >> 2) & 0x3FF], 0x80010002u) << "invalid word of the line";
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x8001000Cu); }), 0u);
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80010000u); }), 7u);
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x00010000u); }), 7u) << "another segment does not hit";
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0xBFC00000u); }), 4u) << "uncached ROM";
    // The ROM address also maps to index 0, so a tag written by mistake would show up here.
    EXPECT_EQ(g_psx_icache_tv[0], 0x00010000u) << "uncached fetches leave the tags";

    ctx.load_stall_slot = 6;
    ctx.load_stall[6] = 3;
    psx_icache_fetch(&ctx, 0x80020000u);
    EXPECT_EQ(ctx.load_stall[6], 0) << "a miss ends the load's shadow";
    EXPECT_EQ(ctx.load_stall_slot, 0);
}

TEST_F(TimingTest, IsolatedCacheStoresWriteTags)
{
    psx_icache_fetch(&ctx, 0x80010000u);
    psx_icache_isc_store(0x800, 0x80010000u, 0);
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80010004u); }), 0u) << "control 0x800: nothing";
    psx_icache_isc_store(0x804, 0x80010000u, 0);
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80010004u); }), 6u) << "tag test, value 0: line invalid";
    // The low bits of the value mark words valid: 0x5 sets words 0 and 2.
    psx_icache_isc_store(0x804, 0x80010000u, 0x5);
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80010008u); }), 0u) << "word 2 valid";
    // This must follow the word 2 check, since the miss refills words 1 to 3.
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80010004u); }), 6u);
}

TEST_F(TimingTest, ShadowReplaySwapsTheTags)
{
    const uint32_t a = 0x80010000u, b = 0x80020000u, c = 0x80030000u; // one cache line index
    psx_icache_fetch(&ctx, a);
    ASSERT_EQ(psx_icache_shadow_record_begin(), 1);
    psx_icache_fetch(&ctx, b);
    ASSERT_EQ(psx_icache_shadow_replay_begin(), 1);
    EXPECT_EQ(g_psx_icache_tv[0], a) << "the replay starts from the recorded entry tags";
    psx_icache_fetch(&ctx, c);
    psx_icache_shadow_replay_end();
    EXPECT_EQ(g_psx_icache_tv[0], b) << "live tags back";
    EXPECT_EQ(psx_icache_shadow_replay_begin(), 0) << "only from recording";
    g_ls_replay_active = 1;
    // The live tag is b, so a normal fetch of c would miss and cost 7.
    EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, c); }), 0u) << "skipped in replay without a shadow";
    g_ls_replay_active = 0;
}

TEST_F(TimingTest, CacheOffFromTheEnvironment)
{
    // Switching the cache off also removes the 4 cycles of an uncached ROM fetch.
    EXPECT_IN_FRESH_PROCESS({
        psx_switch_set(PSX_SW_ICACHE, "0");
        SetUp();
        EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0x80010000u); }), 0u);
        EXPECT_EQ(cost([&] { psx_icache_fetch(&ctx, 0xBFC00000u); }), 0u);
        EXPECT_EQ(psx_icache_enabled(), 0);
    });
}

} // namespace
