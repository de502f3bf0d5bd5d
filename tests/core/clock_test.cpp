// Guest cycle clock against fake devices that record every advance: the
// deadline, the service order and its single-cycle event steps, frozen and
// uncharged windows, conservative stepping, replay and the resets.
#include <gtest/gtest.h>

#include <array>

#include "clock_fake_irq.h"
#include "clock_test_util.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"
#include "core/clock_rows.h"
#include "core/psx_state_hooks.h"
#include "core/service_order.h"

namespace {

using fake::Call;

// Advance steps of one device, in order.
std::vector<uint64_t> steps_of(const char* name)
{
    // A device's advance logs its name and the step size, so field a of the matching calls gives
    // the steps in order.
    std::vector<uint64_t> out;
    for (const Call& c : fake::calls)
        if (c.what == name)
            out.push_back(c.a);
    return out;
}

TEST_F(ClockTest, DeadlineIsTheNearestDeviceEventBoundedTo1And16384)
{
    struct Case {
        const char* name;
        uint32_t sio, cdrom, dma, timers, vblank, spu;
        uint64_t want;
    };
    // All ones means no event, both for set_due and as a distance reported to the clock.
    const uint32_t N = 0xFFFFFFFFu;
    const Case cases[] = {
        {"nothing due", N, N, N, N, N, N, 16384},
        {"nearest of two", N, N, 50, 100, N, N, 50},
        {"due now counts as 1", 0, N, N, N, N, N, 1},
        {"far event capped", N, 20000, N, N, N, N, 16384},
        {"vblank", N, N, N, N, 7, N, 7},
        {"spu sample", N, N, N, N, 900, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture object, so each starts by putting devices and clock back to
        // their idle state.
        SetUp();
        psx_cycle_count = 1000;
        // Due times count from the device's own time, which is 0 here, and not from the clock's
        // 1000. A dma event at 50 is thus 50 cycles away and gives a deadline of 1050.
        set_due(fake::sio, c.sio);
        set_due(fake::cdrom, c.cdrom);
        set_due(fake::dma, c.dma);
        set_due(fake::timers, c.timers);
        set_due(fake::vblank, c.vblank);
        fake::spu_to_next = c.spu;
        // The function returns the new deadline and also stores it for the charging code; both
        // have to agree.
        EXPECT_EQ(psx_devices_deduzoute_deadline(), 1000 + c.want);
        EXPECT_EQ(psx_next_service_cycle, 1000 + c.want);
    }
}

TEST_F(ClockTest, ServiceAdvancesInFixedOrderAndReachesEventsOnASingleCycle)
{
    // Events must fall on the last cycle of a step. The 25 cycles are split at 9 so that the event
    // at 10 is reached by a step of one cycle, and 15 remain.
    fake::timers.due = 10;
    psx_advance_cycles(25);

    // one step group: 9 (up to the cycle before the event), 1 (the event), 15
    for (const char* d : {"sio", "cdrom", "dma", "timers", "irq"})
        EXPECT_EQ(steps_of(d), (std::vector<uint64_t>{9, 1, 15})) << d;
    EXPECT_EQ(fake::timers.fired, (std::vector<uint64_t>{10}));

    const std::vector<std::string> order =
        fake::names({"sio", "cdrom", "dma", "timers", "irq", "spu", "sched"});
    const std::vector<std::string> group = {"sio", "cdrom", "dma", "timers", "irq", "spu"};
    // Scheduled events are served once up front, then after the 9 + 1 pass and again after the
    // final 15, which makes three times in all.
    std::vector<std::string> want = {"sched"};
    for (int i = 0; i < 3; i++) {
        want.insert(want.end(), group.begin(), group.end());
        if (i != 0)
            want.push_back("sched"); // after each loop pass (the 9+1 pass is one)
    }
    EXPECT_EQ(order, want);
    EXPECT_EQ(psx_cycle_count, 25u);
    EXPECT_EQ(psx_next_service_cycle, 25u + 16384u);
}

TEST_F(ClockTest, RowsAreServedByPositionWhateverTheRegistrationOrder)
{
    // The rows are saved first because the reset empties every position.
    std::array<const PsxClockRow*, 6> rows;
    for (uint32_t i = 0; i < rows.size(); i++)
        rows[i] = psx_clock_row(i);
    psx_clock_reset_rows();
    EXPECT_EQ(psx_clock_row(PSX_SERVICE_SIO), nullptr);
    // Registers from position 5 down to 0. The test comes before the decrement, so the unsigned
    // index never wraps inside the body.
    for (uint32_t i = rows.size(); i-- > 0;)
        ASSERT_EQ(psx_clock_set_row(i, rows[i]), 1);
    EXPECT_EQ(psx_clock_set_row(PSX_CLOCK_MAX_ROWS, rows[0]), 0) << "no position past the end";

    psx_advance_cycles(2);
    EXPECT_EQ(fake::names({"sio", "cdrom", "dma", "timers", "irq", "spu"}),
              (std::vector<std::string>{"sio", "cdrom", "dma", "timers", "irq", "spu"}));

    // an emptied position is skipped; a replaced row takes its place
    fake::calls.clear();
    psx_clock_set_row(PSX_SERVICE_CDROM, nullptr);
    // The timers row now sits in two positions and is served twice, at the place of sio and at its
    // own.
    psx_clock_set_row(PSX_SERVICE_SIO, rows[PSX_SERVICE_TIMERS]);
    psx_next_service_cycle = 0; // serve at the next charge
    psx_advance_cycles(1);
    EXPECT_EQ(fake::names({"sio", "cdrom", "dma", "timers", "irq", "spu"}),
              (std::vector<std::string>{"timers", "dma", "timers", "irq", "spu"}));
}

TEST_F(ClockTest, DeviceDueNowStepsOneCycleAtATime)
{
    // A device that always reports 0 cycles to its event would give steps of length 0. The clock
    // takes at least one cycle each time, so five cycles need five steps and the next deadline is
    // 5 + 1.
    fake::dma.stuck_zero = true;
    psx_advance_cycles(5);
    EXPECT_EQ(steps_of("dma"), (std::vector<uint64_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(psx_cycle_count, 5u);
    EXPECT_EQ(psx_next_service_cycle, 6u);
}

TEST_F(ClockTest, ChargesDuringServiceOnlyMoveTheClock)
{
    int nested = 0, max_depth = 0, depth = 0;
    // Depth would reach 2 if the charge made inside the callback started another service. The
    // nested counter shows that the service flag is set during every advance of the device.
    fake::timers.on_advance = [&](uint32_t) {
        depth++;
        max_depth = std::max(max_depth, depth);
        nested += psx_in_device_service == 1;
        psx_advance_cycles(3); // a device that costs CPU time while it runs
        depth--;
    };
    fake::timers.due = 4;
    psx_advance_cycles(10);
    EXPECT_EQ(max_depth, 1);
    EXPECT_EQ(nested, (int)fake::count("timers"));
    // the service reached the requested cycle; the device's own charges
    // stayed on the clock for the next service
    EXPECT_EQ(fake::sio.now, 10u);
    EXPECT_EQ(psx_cycle_count, 10u + 3u * fake::count("timers"));
    EXPECT_EQ(psx_in_device_service, 0u);
}

TEST_F(ClockTest, FrozenTimeAdvancesNoDeviceAndPushesTheDeadline)
{
    psx_cycle_count = 500;
    // Brings the devices up to cycle 500, so no earlier time is left to be served when the window
    // opens.
    psx_devices_mmio_sync();
    PsxCycleSave rec{};
    // A lambda without captures is needed for a plain function pointer, so the counter has to be
    // static and is zeroed by hand.
    static int overruns;
    overruns = 0;
    ASSERT_EQ(psx_cycle_freeze_begin(&rec, 30000, [] { overruns++; }), 1);
    EXPECT_EQ(psx_cycle_freeze_begin(&rec, 0, nullptr), 0) << "a second window is refused";
    EXPECT_EQ(g_psx_guest_time_frozen, 1u);
    EXPECT_EQ(g_psx_render_pass_active, 1u);
    fake::calls.clear();

    // Cycle 20500 is past the old deadline but within the limit of 30000, so the deadline only
    // moves on, to 36884.
    psx_advance_cycles(20000);
    EXPECT_EQ(psx_next_service_cycle, 500u + 20000u + 16384u);
    EXPECT_EQ(overruns, 0);
    // Now 40000 cycles have been counted and the clock, at 40500, has passed 36884, where the
    // limit is looked at again.
    psx_advance_cycles(20000); // past the limit: the overrun runs once
    EXPECT_EQ(overruns, 1);
    psx_advance_cycles(20000);
    EXPECT_EQ(overruns, 1);
    EXPECT_EQ(fake::count("sio"), 0u);
    EXPECT_EQ(fake::count("sched"), 0u);

    // Ending the window takes the clock from 60500 back to 500, as if none of the charges had been
    // made.
    psx_cycle_freeze_end(&rec);
    EXPECT_EQ(psx_cycle_count, 500u) << "a pass costs no guest time";
    EXPECT_EQ(fake::count("cycle_scale_restore"), 1u) << "the scale's gates go back to their saved state";
    EXPECT_EQ(g_psx_guest_time_frozen, 0u);
    EXPECT_EQ(g_psx_render_pass_active, 0u);
}

TEST_F(ClockTest, UnchargedWindowRestoresOrThaws)
{
    PsxCycleSave rec{};
    psx_cycle_count = 100;
    psx_devices_mmio_sync();
    // Unlike the freeze above, this window does not raise the render pass flag.
    ASSERT_EQ(psx_cycle_uncharged_begin(&rec, 1000), 1);
    EXPECT_EQ(g_psx_render_pass_active, 0u);
    psx_advance_cycles(500);
    EXPECT_EQ(psx_cycle_uncharged_counted(), 500u);
    // A result of 1 means the window stayed within its limit and the clock was put back; 0 means
    // it thawed on the way and the time counts.
    EXPECT_EQ(psx_cycle_uncharged_end(&rec), 1);
    EXPECT_EQ(psx_cycle_count, 100u);
    EXPECT_EQ(fake::sio.now, 100u);

    ASSERT_EQ(psx_cycle_uncharged_begin(&rec, 1000), 1);
    psx_advance_cycles(20000); // reaches the pushed deadline past the limit: thaw
    EXPECT_EQ(g_psx_guest_time_frozen, 0u);
    EXPECT_EQ(psx_cycle_uncharged_end(&rec), 0);
    EXPECT_EQ(psx_cycle_count, 20100u) << "a thawed window keeps its cycles";
    // The devices still stand at 100, so this charge hands them all the cycles up to 20101.
    psx_advance_cycles(1);
    EXPECT_EQ(fake::sio.now, 20101u) << "the devices catch up over the whole window";
}

TEST_F(ClockTest, ConservativeSteppingAdvancesDevicesCycleByCycle)
{
    g_event_step_conservative = 1;
    psx_advance_cycles(4);
    g_event_step_conservative = 0;
    // With conservative stepping on, no cycles are grouped even when no event is near. The
    // deadline stays at 0, so every charge is served, and scheduled events run once up front plus
    // once per cycle: 1 + 4 = 5.
    EXPECT_EQ(steps_of("timers"), (std::vector<uint64_t>{1, 1, 1, 1}));
    EXPECT_EQ(steps_of("irq"), (std::vector<uint64_t>{1, 1, 1, 1}));
    EXPECT_EQ(psx_cycle_count, 4u);
    EXPECT_EQ(psx_next_service_cycle, 0u);
    EXPECT_EQ(fake::count("sched"), 5u);
}

TEST_F(ClockTest, ReplayDrivesOnlyTheReplayClock)
{
    psx_cycle_count = 1000;
    g_ls_replay_active = 1;
    psx_advance_cycles(10);
    EXPECT_EQ(psx_cycle_count, 1000u) << "no window: replayed charges go nowhere";
    // Only one replay window can be open. It starts at 200 and takes both kinds of charge, 200 + 7
    // + 10 = 217, while the guest clock stays at 1000.
    ASSERT_EQ(psx_cycle_replay_begin(200), 1);
    EXPECT_EQ(psx_cycle_replay_begin(300), 0);
    psx_cyc_charge(7);
    psx_advance_cycles(10);
    EXPECT_EQ(psx_cycle_replay_end(), 217u);
    EXPECT_EQ(psx_cycle_count, 1000u);
    g_ls_replay_active = 0;
    EXPECT_EQ(fake::count("sio"), 0u);
}

TEST_F(ClockTest, MmioSyncFoldsPendingCyclesAndBringsDevicesToNow)
{
    // With deferral on, charges collect in the batch and the clock itself stands still.
    // psx_get_cycle_count adds the batch, 5 + 6 = 11, but code that reads psx_cycle_count directly
    // sees 0 until the sync.
    g_psx_cyc_bb_defer = 1;
    psx_cyc_charge(5);
    psx_cyc_charge(6);
    EXPECT_EQ(psx_cycle_count, 0u);
    EXPECT_EQ(psx_get_cycle_count(), 11u);
    psx_devices_mmio_sync();
    g_psx_cyc_bb_defer = 0;
    EXPECT_EQ(psx_cycle_count, 11u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(fake::timers.now, 11u);
}

TEST_F(ClockTest, ResyncAfterRestoreForcesAServiceAndResetsCpuTiming)
{
    psx_cycle_count = 5000;
    CPUState ctx;
    fake::install(ctx);
    // Leftovers of a load in flight, which must not delay instructions after the restore.
    ctx.load_stall[3] = 9;
    ctx.load_stall_slot = 3;
    ctx.pending_load_reg = 4;
    ctx.pending_load_delay = 5;
    g_boot_state_cpu_timing_restored = 0;
    psx_cycles_resync_after_restore(&ctx);
    EXPECT_EQ(ctx.load_stall[3], 0);
    EXPECT_EQ(ctx.load_stall_slot, 0);
    // Registers run from 0 to 31, so 32 stands for no register.
    EXPECT_EQ(ctx.pending_load_reg, 32);
    EXPECT_EQ(ctx.last_load_reg, 32);
    // Ready at the current cycle means that neither unit is still busy with work from before the
    // restore.
    EXPECT_EQ(ctx.muldiv_ready_cycle, 5000u);
    EXPECT_EQ(ctx.gte_ready_cycle, 5000u);
    EXPECT_EQ(fake::count("ld_delay_discard"), 1u);
    EXPECT_EQ(fake::count("ambient_resync"), 1u);
    EXPECT_EQ(fake::count("idle_forget"), 1u);
    EXPECT_EQ(psx_next_service_cycle, 0u);
    psx_cyc_charge(1);
    EXPECT_EQ(psx_next_service_cycle, 5001u + 16384u) << "the next charge serviced";
    EXPECT_EQ(fake::timers.now, 1u) << "only the cycle after the restored one was serviced";

    ctx.load_stall[3] = 9;
    // The flag says the restored state brought its own CPU timing, so the stall stays. It is good
    // for one resync and is cleared by it.
    g_boot_state_cpu_timing_restored = 1;
    psx_cycles_resync_after_restore(&ctx);
    EXPECT_EQ(ctx.load_stall[3], 9) << "a state with CPU timing keeps it";
    EXPECT_EQ(g_boot_state_cpu_timing_restored, 0u);
}

TEST_F(ClockTest, SamplerBoundsTheDeadlineAndCountsPeriods)
{
    // Static because the hook is a plain function pointer and its lambda can capture nothing.
    static std::vector<std::array<uint64_t, 3>> samples;
    samples.clear();
    psx_cycle_sample_hook = [](uint64_t now, uint32_t periods, uint64_t due) {
        samples.push_back({now, periods, due});
    };
    psx_cycle_sample_period = 1000;
    psx_advance_cycles(10); // arms the first due cycle at 1010
    EXPECT_EQ(psx_next_service_cycle, 1010u);
    // Two periods passed within one charge, which gives a single call with a count of 2 and the
    // first missed due cycle. The next one is 3010, far nearer than the usual 16384 cycles.
    psx_advance_cycles(2500); // now 2510: periods 1010 and 2010 passed
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0][0], 2510u);
    EXPECT_EQ(samples[0][1], 2u);
    EXPECT_EQ(samples[0][2], 1010u);
    EXPECT_EQ(psx_next_service_cycle, 3010u);
    // The hook and its period are global, so they are taken out before another test charges
    // cycles.
    psx_cycle_sample_hook = nullptr;
    psx_cycle_sample_period = 0;
}

} // namespace
