// Load acceleration on the cycle clock: the speed divisor and instant mode
// on reads and seeks, XA reads keeping the console's timing, warm routes
// matched from Setloc targets, and the wait for a guest that has not taken
// the previous sector.
#include "cdrom_test_support.h"

namespace {

using namespace cdtest;

// Delays are in CPU cycles at 33868800 a second. A sector takes 451584 of them at single speed
// (1/75 s) and 225792 at double speed, and the first sector of a read takes twice as long as the
// next.
struct CdromAccel : DriveTest {
    void setloc(uint32_t lba)
    {
        // Disc addresses start two seconds, or 150 sectors, before LBA 0. LBA 100 becomes 250,
        // which is 00:03:25 and is sent as the BCD bytes 00 03 25.
        const uint32_t a = lba + 150;
        auto bcd = [](uint32_t v) { return uint8_t((v / 10) << 4 | v % 10); };
        exchange(0x02, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)});
    }
    // ReadN at `lba` in `mode`; checks the first two sectors' distances.
    void expect_read_delays(uint8_t mode, uint32_t lba, uint64_t first, uint64_t next)
    {
        exchange(0x0E, {mode});
        setloc(lba);
        command(0x06);
        ack();
        // Stopping one cycle short and then running a single cycle pins the interrupt to an exact
        // cycle, so a delay that is off by one either way fails.
        run(first - 1);
        EXPECT_EQ(cdi::cd.irq_flag, 0u) << "first sector early";
        run(1);
        EXPECT_EQ(flag(), 1u) << "first sector late";
        ack();
        run(next - 1);
        EXPECT_EQ(cdi::cd.irq_flag, 0u) << "second sector early";
        run(1);
        EXPECT_EQ(flag(), 1u) << "second sector late";
        ack();
        // Pause, with its second answer taken as well, leaves the drive idle so that calls can
        // follow one another within a test.
        exchange(0x09);
        next_answer();
    }
};

TEST_F(CdromAccel, DivisorShortensDataReadsButNotXaReads)
{
    cdrom_set_speed(4);
    // Double speed divided by 4: 451584 / 4 = 112896 and 225792 / 4 = 56448.
    expect_read_delays(0x80, 16, 112896, 56448);
    // Mode bits 0x40 and 0x08 each switch the divisor off on their own, as XA sound has to arrive
    // at the rate it is played.
    expect_read_delays(0xC0, 16, 451584, 225792);  // XA-ADPCM on
    expect_read_delays(0x88, 16, 451584, 225792);  // XA filter on
    expect_read_delays(0x00, 16, 225792, 112896);  // single speed
    // The bursts are kept in a ring of 128, so the newest is at count - 1 modulo 128.
    EXPECT_EQ(cdi::s_bursts[(cdi::s_burst_count - 1) & 127].divisor, 4u);
}

TEST_F(CdromAccel, InstantModeDeliversAFixedRate)
{
    // The rate is in sectors per sixtieth of a second, which is 564480 cycles: 564480 / 32 = 17640
    // and 564480 / 60 = 9408. At 4096 the quotient would be 137, and the lower limit of 500
    // applies.
    const struct {
        int32_t rate;
        uint64_t delay;
    } cases[] = {{32, 17640}, {60, 9408}, {4096, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        boot(fixture_iso_path());
        // Speed 0 selects instant mode; only then does the rate below set the delays.
        cdrom_set_speed(0);
        cdrom_set_instant_rate(c.rate);
        expect_read_delays(0x80, 16, c.delay, c.delay);
        setloc(100);
        exchange(0x15);
        const uint64_t t0 = now();
        run(c.delay - 1);
        EXPECT_EQ(cdi::cd.irq_flag, 0u);
        run(1);
        EXPECT_EQ(flag(), 2u) << "the seek is scaled too";
        ack();
        EXPECT_EQ(now() - t0, c.delay);
    }
    // Rates are held within 1 to 4096, and the setter returns the value it kept.
    EXPECT_EQ(cdrom_set_instant_rate(0), 1);
    EXPECT_EQ(cdrom_get_instant_rate(), 1);
    cdrom_set_instant_rate(5000);
    EXPECT_EQ(cdrom_get_instant_rate(), 4096);
}

TEST_F(CdromAccel, GameDivisorAppliesOnceTheGameStarts)
{
    // Only stored for now: the next read still has the console's timing, and the notification puts
    // the divisor to work, 451584 / 3 = 150528.
    cdrom_set_game_speed(3);
    expect_read_delays(0x80, 16, 451584, 225792);
    EXPECT_EQ(cdrom_notify_game_started(), 3);
    expect_read_delays(0x80, 16, 150528, 75264);
    cdrom_init(nullptr);
    expect_read_delays(0x80, 16, 451584, 225792);
    EXPECT_EQ(cdrom_notify_game_started(), 3) << "a reset keeps the game divisor";
}

TEST_F(CdromAccel, RouteRegistrationLimits)
{
    int32_t lbas[65] = {};
    // Four calls that each break one rule: more than 64 entries, no entries, a negative trigger
    // and a null list. None may leave a route behind.
    cdrom_register_warm_route(100, lbas, 65, 32);
    cdrom_register_warm_route(100, lbas, 0, 32);
    cdrom_register_warm_route(-1, lbas, 1, 32);
    cdrom_register_warm_route(100, nullptr, 1, 32);
    EXPECT_EQ(cdi::cd.s_warm_routes_count, 0);
    EXPECT_EQ(cdi::cd.s_warm_route_configured, 0);
    // The 17th route finds the table full and is dropped, and the rate of 9000 is cut to 4096.
    for (int i = 0; i < 17; i++) cdrom_register_warm_route(100 + i, lbas, 64, 9000);
    EXPECT_EQ(cdi::cd.s_warm_routes_count, 16);
    EXPECT_EQ(cdi::cd.s_warm_routes[0].rate, 4096);
    cdrom_init(nullptr);
    EXPECT_EQ(cdi::cd.s_warm_routes_count, 0) << "a reset removes the routes";
}

TEST_F(CdromAccel, WarmRouteFollowsItsSetlocs)
{
    const int32_t route[] = {16, 40, 60};
    // A Setloc to 100 arms the route; the Setlocs after it must then follow the list in order.
    cdrom_register_warm_route(100, route, 3, 64);
    setloc(16);
    EXPECT_EQ(cdi::cd.s_warm_route_active, 0) << "not armed";
    setloc(100);
    EXPECT_EQ(cdi::cd.s_warm_route_armed, 1);
    expect_read_delays(0x80, 16, 8820, 8820); // entry 0: active at 564480 / 64 even at divisor 1
    EXPECT_EQ(cdi::cd.s_warm_route_active, 1);
    EXPECT_EQ(cdi::cd.s_warm_route_matches, 1u);
    setloc(40);
    // The next entry expected is 60, so without the rule for repeats a second 40 would count as a
    // mismatch.
    setloc(40); // a repeat changes nothing
    EXPECT_EQ(cdi::cd.s_warm_route_next, 2);
    // Neither a repeat of 40 nor the expected 60, so the route ends and reads go back to normal
    // timing.
    setloc(77);
    EXPECT_EQ(cdi::cd.s_warm_route_active, 0);
    EXPECT_EQ(cdi::cd.s_warm_route_mismatches, 1u);
    expect_read_delays(0x80, 16, 451584, 225792);

    setloc(100);
    setloc(50); // not the route's first entry
    EXPECT_EQ(cdi::cd.s_warm_route_mismatches, 2u);
    EXPECT_EQ(cdi::cd.s_warm_route_armed, 0);

    setloc(100);
    EXPECT_EQ(cdrom_warm_route_set_enabled(0), 0);
    EXPECT_EQ(cdi::cd.s_warm_route_armed, 0) << "switching off resets the matcher";
    setloc(100);
    EXPECT_EQ(cdi::cd.s_warm_route_armed, 0);
}

TEST_F(CdromAccel, WarmRouteWaitsForTheGuestWithoutLimit)
{
    const int32_t route[] = {16};
    cdrom_register_warm_route(100, route, 1, 64);
    exchange(0x0E, {0x80});
    setloc(100);
    setloc(16);
    command(0x06);
    ack();
    run_until_flag();
    ASSERT_EQ(flag(), 1u); // left unacknowledged, no DMA
    // Time for over two thousand sectors at 8820 cycles each, so a wait with any modest limit
    // would show up here.
    run(20000000);
    EXPECT_EQ(cdrom_get_delivered_lba(), 16) << "no sector while the guest is behind";
    EXPECT_EQ(cdi::cd.pending_dataready, 0);
    EXPECT_GT(cdi::cd.s_warm_route_consumer_waits, 0u);
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFFu), 0xFFFFFFFFu) << "the read delay is left out while waiting";
    ack();
    // One sector's delay plus the longest step between two services of the drive.
    run(8820 + 16384);
    EXPECT_EQ(cdrom_get_delivered_lba(), 17);
}

TEST_F(CdromAccel, DivisorWaitsOneConsoleSectorForTheGuest)
{
    cdrom_set_speed(2);
    exchange(0x0E, {0x80});
    setloc(16);
    command(0x06);
    ack();
    run_until_flag();
    ASSERT_EQ(flag(), 1u); // left unacknowledged, no DMA
    const uint64_t t1 = now();
    // Stops 1000 cycles short of a console sector. At divisor 2 a sector is due every 112896
    // cycles, so only the wait for the guest holds LBA 17 back.
    run(225792 - 1000);
    EXPECT_EQ(cdrom_get_delivered_lba(), 16) << "waiting for the guest";
    EXPECT_GT(cdi::s_accel_consumer_waits, 0u);
    // Covers the rest of the wait, one shortened sector and two service steps: 371456 cycles in
    // all since t1, less than the two console sectors checked below.
    run(1000 + 112896 + 2 * 16384);
    EXPECT_EQ(cdrom_get_delivered_lba(), 17) << "after one console sector of waiting the read goes on";
    EXPECT_EQ(cdi::cd.pending_dataready, 1) << "its announcement held back";
    EXPECT_LT(now() - t1, 2u * 225792);
}

} // namespace
