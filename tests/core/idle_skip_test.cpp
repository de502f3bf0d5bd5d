// Idle detection fed by hand-made interrupt checks on the real clock and
// devices, and the guest cycle scale with its gates.
#include <gtest/gtest.h>

#include "cg_harness.h"
#include "core/interrupts.h"
#include "core/psx_idle_skip.h"
#include "devices/sio/sio_internal.h" // the port's acknowledge and countdown, set by hand
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

constexpr uint32_t kLoopPc = 0x80010040u;

struct IdleSkipTest : ::testing::Test {
    CPUState ctx;
    void SetUp() override
    {
        cg_harness_reset_machine(ctx);
        g_idle_skip_enabled = 1;
        g_idle_skip_ext = 0;
        g_idle_skip_count = 0;
        g_idle_skip_cycles = 0;
        g_idle_skip_watch = 0;
        psx_idle_skip_forget();
    }
    // One loop iteration of q cycles ending in a check at kLoopPc; returns
    // the cycles the detector added on top.
    uint64_t pass(uint32_t q, int reg = 0, bool touch_device = false)
    {
        psx_advance_cycles(q);
        if (reg)
            ctx.gpr[reg]--;
        if (touch_device)
            (void)psx_read_word(0x1F801100u);
        const uint64_t before = psx_cycle_count;
        psx_idle_note_check(&ctx, kLoopPc);
        return psx_cycle_count - before;
    }
    uint32_t horizon_now()
    {
        const uint64_t lag = psx_cycle_count - psx_devices_synced_cycle();
        return psx_idle_cycles_to_next_observable_event() - (uint32_t)lag;
    }
};

TEST_F(IdleSkipTest, SpinIsSkippedOnItsSixthPassToJustShortOfTheEvent)
{
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(pass(100), 0u) << "pass " << i;
    psx_advance_cycles(100);
    const uint32_t m = horizon_now();
    psx_idle_note_check(&ctx, kLoopPc);
    ASSERT_EQ(g_idle_skip_count, 1u);
    EXPECT_EQ(g_idle_skip_cycles, uint64_t((m - 1) / 100) * 100u) << "whole iterations ending before the event";
    EXPECT_EQ(g_idle_skip_last_quantum, 100u);
    EXPECT_EQ(g_idle_skip_last_pc, kLoopPc);
    EXPECT_FALSE(i_stat & 1u) << "the iteration the VBlank falls in still runs";
    pass(100);
    EXPECT_TRUE(i_stat & 1u) << "and reaches it";
}

TEST_F(IdleSkipTest, MaskedDeviceInterruptIsSkippedPastEnabledOneStopsIt)
{
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "timer line enabled" : "timer line masked");
        SetUp();
        i_mask = enabled ? 0x10u : 0u;
        psx_write_word(0x1F801108u, 50000u); // timer 0 target with its IRQ
        psx_write_word(0x1F801104u, 0x58u);
        for (int i = 0; i < 5; i++)
            pass(100);
        psx_advance_cycles(100);
        const uint32_t m = horizon_now();
        psx_idle_note_check(&ctx, kLoopPc);
        ASSERT_EQ(g_idle_skip_count, 1u);
        EXPECT_EQ(g_idle_skip_cycles, uint64_t((m - 1) / 100) * 100u);
        if (enabled)
            EXPECT_LT(g_idle_skip_cycles, 50000u);
        else
            EXPECT_GT(g_idle_skip_cycles, 500000u) << "runs on to VBlank";
        pass(100);
        EXPECT_TRUE(i_stat & 0x10u) << "the timer fired either way";
    }
}

TEST_F(IdleSkipTest, PolledRegisterThatReadingLeavesAloneStopsAtAnyDeviceEvent)
{
    // counter 2's target line masked off: a loop on I_STAT still sees it
    i_mask = 0;
    psx_write_word(0x1F801128u, 30000u);
    psx_write_word(0x1F801124u, 0x18u);
    for (int i = 0; i < 5; i++) {
        psx_advance_cycles(100);
        (void)psx_read_word(0x1F801070u);
        psx_idle_note_check(&ctx, kLoopPc);
    }
    psx_advance_cycles(100);
    (void)psx_read_word(0x1F801070u);
    psx_idle_note_check(&ctx, kLoopPc);
    ASSERT_EQ(g_idle_skip_count, 1u);
    EXPECT_LT(g_idle_skip_cycles, 30000u);
    EXPECT_GT(g_idle_skip_cycles, 29000u);
    EXPECT_FALSE(i_stat & 0x40u);
}

TEST_F(IdleSkipTest, PollReadAfterWhichAnEventCameIsNotSkipped)
{
    // counter 2 reaches its target during the sixth pass, after that pass
    // read I_STAT: the next pass reads the line set and leaves the loop, so
    // the skip the sixth pass's streak allows must not be taken
    i_mask = 0;
    psx_write_word(0x1F801128u, 550u);
    psx_write_word(0x1F801124u, 0x18u);
    uint32_t seen = 0;
    for (int i = 0; i < 6; i++) {
        seen = psx_read_word(0x1F801070u);
        psx_advance_cycles(100);
        psx_idle_note_check(&ctx, kLoopPc);
    }
    EXPECT_FALSE(seen & 0x40u);
    EXPECT_TRUE(i_stat & 0x40u);
    EXPECT_EQ(g_idle_skip_count, 0u);
}

TEST_F(IdleSkipTest, PadPortPollIsSkippedOnlyWhileItsReadsChangeNothing)
{
    struct Case { const char* what; uint32_t reg; int32_t ack_reads, legacy; bool skipped; };
    for (const Case c : {Case{"JOY_STAT", 0x1F801044u, 0, 0, true},
                         Case{"JOY_STAT, acknowledge visible", 0x1F801044u, 1000, 0, false},
                         Case{"JOY_STAT, legacy countdown", 0x1F801044u, 0, 1000, false},
                         Case{"JOY_CTRL, legacy countdown", 0x1F80104Au, 0, 1000, false},
                         Case{"I_STAT", 0x1F801070u, 0, 0, true},
                         Case{"I_STAT, legacy countdown", 0x1F801070u, 0, 1000, false}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        sio_ack_visible_reads = c.ack_reads;
        sio_irq_pending = c.legacy ? 1u : 0u;
        sio_irq_countdown = c.legacy;
        ctx.gpr[8] = 5000; // the poll's count of tries
        for (int i = 0; i < 8; i++) {
            psx_advance_cycles(100);
            (void)psx_read_half(c.reg);
            ctx.gpr[8]--;
            psx_idle_note_check(&ctx, kLoopPc);
        }
        EXPECT_EQ(g_idle_skip_count, c.skipped ? 1u : 0u);
        sio_ack_visible_reads = 0;
        sio_irq_pending = 0;
        sio_irq_countdown = 0;
    }
}

TEST_F(IdleSkipTest, RegisterCountDownStopsOneShortOfZero)
{
    struct Case { uint32_t start; uint64_t skipped; uint32_t after; };
    // The sixth pass sees start - 6; the skip leaves 1 for the loop's exit.
    for (const Case c : {Case{7, 0, 1}, Case{106, 99, 1}}) {
        SCOPED_TRACE(c.start);
        SetUp();
        ctx.gpr[8] = c.start;
        for (int i = 0; i < 6; i++)
            pass(100, 8);
        EXPECT_EQ(g_idle_skip_count, c.skipped ? 1u : 0u);
        EXPECT_EQ(g_idle_skip_cycles, c.skipped * 100u);
        EXPECT_EQ(ctx.gpr[8], c.after);
    }
}

TEST_F(IdleSkipTest, AnyRegisterButZeroChangingBesideTheCountDownStopsTheSkip)
{
    for (int r = 0; r < 32; r++) {
        if (r == 8)
            continue;
        SCOPED_TRACE(r);
        SetUp();
        ctx.gpr[8] = 106;
        for (int i = 0; i < 6; i++) {
            ctx.gpr[r] += 3;
            pass(100, 8);
        }
        EXPECT_EQ(g_idle_skip_count, r == 0 ? 1u : 0u);
    }
}

TEST_F(IdleSkipTest, NeverSkipped)
{
    enum Change { kNone, kReg, kGte, kSr, kLoad, kCount };
    struct Case { const char* what; uint32_t q; uint32_t device; Change change; };
    for (const Case c : {Case{"40000-cycle iteration", 40000, 0, kNone},
                         Case{"a counter read", 100, 0x1F801100u, kNone},
                         Case{"a counter mode read", 100, 0x1F801104u, kNone},
                         Case{"the pad port's data read", 100, 0x1F801040u, kNone},
                         Case{"two registers change", 100, 0, kReg},
                         Case{"the geometry coprocessor changes", 100, 0, kGte},
                         Case{"the status register changes", 100, 0, kSr},
                         Case{"the load in flight changes", 100, 0, kLoad},
                         Case{"a count-down that reads the pad port's data", 100, 0x1F801040u, kCount}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        ctx.gpr[8] = 1000;
        ctx.gpr[9] = 1000;
        for (int i = 0; i < 12; i++) {
            if (c.change == kReg)
                ctx.gpr[9] += 3;
            if (c.change == kGte)
                ctx.gte_data[9]++;
            if (c.change == kSr)
                ctx.cop0[PSX_COP0_SR] ^= 0x8u;
            if (c.change == kCount)
                ctx.gpr[8]--;
            if (c.change == kLoad)
                ctx.pending_load_reg = (uint8_t)(i & 1 ? 4 : PSX_CPU_NO_LOAD_REG);
            psx_advance_cycles(c.q);
            if (c.device)
                (void)psx_read_word(c.device);
            psx_idle_note_check(&ctx, kLoopPc);
        }
        EXPECT_EQ(g_idle_skip_count, 0u);
    }
}

TEST_F(IdleSkipTest, IterationsThroughSeveralChecksAreSkippedWhenThePathRepeats)
{
    auto iteration = [&](uint32_t mid) {
        psx_advance_cycles(40);
        psx_idle_note_check(&ctx, mid);
        psx_advance_cycles(60);
        psx_idle_note_check(&ctx, kLoopPc);
    };
    psx_idle_note_check(&ctx, kLoopPc);
    for (uint32_t i = 0; i < 12; i++)
        iteration(kLoopPc + 8 * (1 + i * i % 7));
    EXPECT_EQ(g_idle_skip_count, 0u) << "the path through the iteration changes";
    SetUp();
    psx_idle_note_check(&ctx, kLoopPc);
    for (int i = 0; i < 6; i++)
        iteration(kLoopPc + 8);
    EXPECT_EQ(g_idle_skip_count, 1u);
    EXPECT_EQ(g_idle_skip_last_quantum, 100u);
}

TEST_F(IdleSkipTest, AWatchEndsWhenNothingRepeatsAndTheNextSampleStartsOne)
{
    // the first check starts the watch; 32 more without a repeat end it
    for (uint32_t i = 0; i < 33; i++) {
        psx_advance_cycles(10);
        psx_idle_note_check(&ctx, kLoopPc + 4 * (i % 11));
    }
    EXPECT_EQ(g_idle_skip_watch, 0u) << "quiet checks end inline again";
    psx_idle_note_check(&ctx, kLoopPc);
    EXPECT_EQ(g_idle_skip_watch, 1u);
    for (int i = 0; i < 5; i++)
        pass(100);
    EXPECT_EQ(g_idle_skip_count, 1u);
}

TEST_F(IdleSkipTest, DeviceServicesStartAWatchAtMostOncePer16384Cycles)
{
    auto started_at = [&](uint64_t now) {
        g_idle_skip_watch = 0;
        psx_idle_skip_service_sample(now);
        return g_idle_skip_watch == 1;
    };
    EXPECT_TRUE(started_at(1000000));
    EXPECT_FALSE(started_at(1000000 + 16383)) << "too soon after the last watch";
    EXPECT_TRUE(started_at(1000000 + 16384));
    EXPECT_TRUE(started_at(5000)) << "a clock set back by a state load";
}

TEST_F(IdleSkipTest, GuestStoreOrExceptionOrSuppressionRestartsTracking)
{
    for (int i = 0; i < 5; i++)
        pass(100);
    psx_write_word(0x80001000u, 1); // a store in the iteration
    EXPECT_EQ(pass(100), 0u);
    g_idle_note_suppress = 1;
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(pass(100), 0u);
    g_idle_note_suppress = 0;
    EXPECT_EQ(g_idle_skip_count, 0u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(pass(100), 0u);
    EXPECT_GT(pass(100), 0u) << "sixth pass after the restart";
}

TEST_F(IdleSkipTest, StoreCounterSiteSkipsMemoryCountDown)
{
    static int32_t track;
    static uint32_t last_addr, last_val;
    static uint32_t written_addr, written_val;
    psx_idle_skip_set_host_writer([](uint32_t a, uint32_t v) {
        written_addr = a;
        written_val = v;
        psx_host_write_word(a, v);
    });
    psx_idle_skip_set_store_tracker(&track, &last_addr, &last_val);
    const uint32_t site = kLoopPc;
    EXPECT_EQ(psx_idle_skip_set_store_counter_sites(&site, 1), 1);
    g_idle_skip_ext = 1;
    // Each iteration: lw v0, cnt; addiu v0, -1; sw v0, cnt (the tracker's record).
    uint32_t counter = 500;
    ctx.gpr[2] = counter;
    auto iter = [&] {
        psx_advance_cycles(100);
        counter--;
        ctx.gpr[2] = counter;
        psx_write_word(0x80002000u, counter);
        last_addr = 0x80002000u;
        last_val = counter;
        psx_idle_note_check(&ctx, kLoopPc);
    };
    for (int i = 0; i < 6; i++)
        iter();
    EXPECT_EQ(track, 1) << "the bus records stores while the extension runs";
    ASSERT_EQ(g_idle_skip_count, 1u);
    EXPECT_EQ(written_addr, 0x80002000u);
    EXPECT_EQ(written_val, 1u) << "stored value and register stop one short of zero";
    EXPECT_EQ(ctx.gpr[2], 1u);
    EXPECT_EQ(g_idle_skip_cycles, (uint64_t)(counter - 1) * 100u);
    psx_idle_skip_set_store_tracker(nullptr, nullptr, nullptr);
    psx_idle_skip_set_host_writer(nullptr);
}

TEST(IdleSkipSites, SiteListIsBounded)
{
    uint32_t pcs[20];
    for (uint32_t i = 0; i < 20; i++)
        pcs[i] = 0x80010000u + 4 * i;
    EXPECT_EQ(psx_idle_skip_set_store_counter_sites(pcs, 20), 16);
    EXPECT_EQ(psx_idle_skip_set_store_counter_sites(pcs, -1), 0);
    EXPECT_EQ(psx_idle_skip_set_store_counter_sites(nullptr, 3), 0);
}

// ---- guest cycle scale ----

struct CycleScaleTest : ::testing::Test {
    CPUState ctx;
    void SetUp() override
    {
        cg_harness_reset_machine(ctx);
        psx_guest_cycle_scale_ram_gate_clear();
        psx_guest_cycle_scale_set_gated(0);
        psx_guest_cycle_scale_gate_open(0);
        psx_guest_cycle_scale_set(1);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(CycleScaleTest, ReciprocalAndFractionCarry)
{
    struct Case { uint32_t set, live, recip; };
    for (const Case c : {Case{0, 1, 65536}, Case{1, 1, 65536}, Case{2, 2, 32768}, Case{3, 3, 21845},
                         Case{64, 64, 1024}, Case{500, 64, 1024}}) {
        psx_guest_cycle_scale_set(c.set);
        EXPECT_EQ(psx_guest_cycle_scale(), c.live) << c.set;
        EXPECT_EQ(g_psx_gcs_recip_q16, c.recip) << c.set;
        EXPECT_EQ(g_psx_gcs_frac, 0u);
    }
    psx_guest_cycle_scale_set(3);
    const uint64_t t0 = psx_get_cycle_count();
    for (int i = 0; i < 3; i++)
        psx_cyc_charge(1);
    EXPECT_EQ(psx_get_cycle_count(), t0);
    EXPECT_EQ(g_psx_gcs_frac, 65535u);
    psx_cyc_charge(1);
    EXPECT_EQ(psx_get_cycle_count(), t0 + 1);
}

TEST_F(CycleScaleTest, DevicesKeepRealTimeWhileTheCpuRunsFaster)
{
    psx_guest_cycle_scale_set(4);
    const uint64_t t0 = psx_get_cycle_count();
    const uint64_t frames0 = g_vblank_raise_count;
    // One real frame's worth of instruction cycles.
    for (uint32_t i = 0; i < g_psx_vblank_cycles; i++)
        psx_cyc_charge(1);
    psx_cyc_batch_flush();
    EXPECT_EQ(psx_get_cycle_count() - t0, g_psx_vblank_cycles / 4);
    EXPECT_EQ(g_vblank_raise_count, frames0) << "a quarter frame of device time";
}

TEST_F(CycleScaleTest, GatesCloseAndOpenTheScale)
{
    psx_guest_cycle_scale_set(4);
    psx_guest_cycle_scale_set_gated(1);
    EXPECT_EQ(psx_guest_cycle_scale(), 1u) << "gated and the mod gate shut";
    EXPECT_EQ(psx_guest_cycle_scale_config(), 4u);
    EXPECT_EQ(psx_mod_set_guest_cycle_scale_gate(1), 0);
    EXPECT_EQ(psx_mod_guest_cycle_scale(), 4u);

    // A RAM predicate closes the scale at once, before any VBlank.
    static uint32_t ram_word;
    psx_guest_cycle_scale_set_ram_reader([](uint32_t, uint32_t) { return ram_word; });
    ram_word = 0;
    ASSERT_EQ(psx_guest_cycle_scale_ram_gate_add(0x80001000u, 2, 0x1FFFF, 0x12345), 1);
    EXPECT_EQ(psx_guest_cycle_scale(), 1u);
    EXPECT_EQ(g_psx_gcs_recip_q16, 65536u);
    psx_guest_cycle_scale_vblank();
    EXPECT_EQ(psx_guest_cycle_scale(), 1u);
    auto charged = [](uint32_t n) {
        psx_cyc_batch_flush();
        const uint64_t t0 = psx_get_cycle_count();
        for (uint32_t i = 0; i < n; i++)
            psx_cyc_charge(1);
        psx_cyc_batch_flush();
        return psx_get_cycle_count() - t0;
    };
    EXPECT_EQ(charged(400), 400u) << "gate shut: real speed";
    ram_word = 0x2345; // value and mask were cut to the halfword
    psx_guest_cycle_scale_vblank();
    EXPECT_EQ(psx_guest_cycle_scale(), 4u);
    EXPECT_EQ(charged(400), 100u) << "inside the gate the CPU runs four times faster";

    PsxCycleScaleSnapshot snap;
    psx_cyc_charge(1);
    psx_guest_cycle_scale_snapshot(&snap);
    EXPECT_EQ(snap.frac, 16384u);
    EXPECT_EQ(snap.mod_gate_open, 1u);
    EXPECT_EQ(snap.ram_gates_open, 1u);
    ram_word = 0;
    psx_guest_cycle_scale_vblank();
    EXPECT_EQ(psx_guest_cycle_scale(), 1u);
    psx_guest_cycle_scale_restore(&snap);
    EXPECT_EQ(psx_guest_cycle_scale(), 4u);
    EXPECT_EQ(g_psx_gcs_frac, 16384u);
    psx_guest_cycle_scale_set_ram_reader(nullptr);
}

TEST_F(CycleScaleTest, RamPredicateRefusals)
{
    struct Case { uint32_t addr, size; int ok; };
    for (const Case c : {Case{0x80001000u, 4, 1}, Case{0x80001002u, 4, 0}, Case{0x80001001u, 2, 0},
                         Case{0x80001001u, 1, 1}, Case{0x80001000u, 3, 0}, Case{0x1F800000u, 4, 0},
                         Case{0x1F801814u, 4, 0}}) {
        psx_guest_cycle_scale_ram_gate_clear();
        EXPECT_EQ(psx_guest_cycle_scale_ram_gate_add(c.addr, c.size, 0xFFFFFFFFu, 0), c.ok)
            << std::hex << c.addr << " size " << c.size;
    }
    psx_guest_cycle_scale_ram_gate_clear();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(psx_guest_cycle_scale_ram_gate_add(0x80001000u + 4 * i, 4, 1, 0), 1);
    EXPECT_EQ(psx_guest_cycle_scale_ram_gate_add(0x80001100u, 4, 1, 0), 0) << "at most eight";
}

} // namespace

// One reset brings the scale and its gates back to power-on, without a
// fresh process: a full list of RAM gates accepts eight again, and a scale
// set before is gone.
TEST_F(CycleScaleTest, ResetReturnsTheScaleAndItsGatesToPowerOn)
{
    psx_guest_cycle_scale_set(4);
    psx_guest_cycle_scale_set_gated(1);
    psx_guest_cycle_scale_gate_open(1);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(psx_guest_cycle_scale_ram_gate_add(0x80001000u + 4 * i, 4, 1, 1), 1);
    ASSERT_EQ(psx_guest_cycle_scale_ram_gate_add(0x80002000u, 4, 1, 1), 0) << "the list is full";
    psx_idle_skip_reset();
    EXPECT_EQ(psx_guest_cycle_scale_config(), 1u);
    EXPECT_EQ(psx_guest_cycle_scale(), 1u);
    EXPECT_EQ(g_psx_gcs_recip_q16, 0x10000u);
    psx_guest_cycle_scale_set(4);
    EXPECT_EQ(psx_guest_cycle_scale(), 4u) << "no gate left shut";
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(psx_guest_cycle_scale_ram_gate_add(0x80001000u + 4 * i, 4, 1, 1), 1) << i;
}
