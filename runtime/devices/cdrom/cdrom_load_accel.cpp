// Load acceleration: the speed divisor that shortens seek, motor and sector
// delays (0 = a fixed number of sectors per 1/60 s), the warm routes that
// give a recognised sequence of Setloc targets its own rate, and the wait
// that keeps an accelerated read from running ahead of a guest that has not
// taken the previous sector. XA streams, XA-filtered reads and CD audio keep
// the console's timing.
#include <stdio.h>

#include "core/dma.h"
#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {
namespace {

// Stands in for the rate when a route is marked active but its index names no entry, so that the
// table is not read out of range. The value is the spacing of 32 sectors per frame.
constexpr int32_t kInvalidRouteDelay = kFrameCycles / 32;

// Takes 64 bits so that a large quotient is capped at the largest int32_t instead of wrapping. The
// lower bound keeps a high rate or divisor from bringing the delay down to nothing.
int32_t floor_delay(int64_t d) { return d < kAccelFloor ? kAccelFloor : d > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)d; }

bool route_index_valid(int32_t i) { return i >= 0 && i < cd.s_warm_routes_count; }

// The guest has not taken the previous sector: a data-ready interrupt is
// held back, or an interrupt waits while no DMA transfer drains the FIFO.
bool guest_behind() { return cd.pending_dataready || (cd.irq_flag && !dma_cdrom_transfer_active()); }

// Leaving the expected sequence drops the route altogether. The guest has to seek to an arm LBA
// again before another route can start.
void count_mismatch()
{
    cd.s_warm_route_mismatches++;
    warm_route_reset_matcher();
}

} // namespace

// A divisor of 4 turns a console delay of 400000 into 100000, subject to the floor. Divisor 0
// ignores the console delay and spaces sectors evenly over a frame; that division relies on
// cdrom_set_instant_rate storing at least 1.
int32_t accel_scaled_delay(int32_t console_delay)
{
    if (g_disc_speed_divisor != 0) return floor_delay(console_delay / g_disc_speed_divisor);
    return floor_delay(kFrameCycles / g_instant_max_per_frame);
}

// An active route takes precedence over the divisor, so its rate applies even while the divisor is
// 1.
int32_t accel_read_delay(int32_t console_delay)
{
    if (cd.s_warm_route_active) {
        if (!route_index_valid(cd.s_warm_route_active_index)) return kInvalidRouteDelay;
        return floor_delay(kFrameCycles / cd.s_warm_routes[cd.s_warm_route_active_index].rate);
    }
    return accel_scaled_delay(console_delay);
}

// While this holds, read_step does not count the read delay down, so cdrom_cycles_to_irq must
// leave the next sector out of its forecast.
bool warm_route_wait_state() { return cd.s_warm_route_active && guest_behind(); }

// On true, read_step returns at once and these cycles are not taken off read_delay, so the sector
// stays as far away as it was. A route waits for as long as the guest is behind; a divisor read
// has the limited allowance below.
bool accel_read_waits(uint32_t cycles)
{
    if (cd.s_warm_route_active) {
        if (!guest_behind()) return false;
        cd.s_warm_route_consumer_waits++;
        cd.s_warm_route_consumer_wait_cycles += cycles;
        return true;
    }
    // Besides XA playback (0x40) and the filter (0x08), the mask holds whole-sector mode (0x20),
    // which reschedule does not exclude: such reads get the shorter delay but do not wait here.
    if (cd.xa_stream_active || (cd.mode_reg & 0x68) || g_disc_speed_divisor == 1 || !guest_behind())
        return false;
    // The guest gets no more slack than one console sector period.
    if (cd.s_accel_block_accum >= sector_period()) return false;
    // The allowance is tested before adding, so the last wait may overshoot it by one step. Adding
    // in 64 bits keeps a large step from wrapping to a negative total, which would reopen the
    // allowance.
    const int64_t sum = (int64_t)cd.s_accel_block_accum + cycles;
    cd.s_accel_block_accum = sum > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)sum;
    s_accel_consumer_waits++;
    s_accel_consumer_wait_cycles += cycles;
    return true;
}

// Returns the matcher to idle, neither armed nor active, with -1 where no LBA or route applies.
// The route table, the enabled flag and the counters are left alone.
void warm_route_reset_matcher()
{
    cd.s_warm_route_armed = 0;
    cd.s_warm_route_armed_lba = -1;
    cd.s_warm_route_active = 0;
    cd.s_warm_route_active_index = -1;
    cd.s_warm_route_next = 0;
    cd.s_warm_route_last_lba = -1;
}

// With a route armed by 100 and listing 200 and 300, a Setloc to 100 arms it, 200 makes it active
// with next at 1, and 300 moves next to 2. The route then stays active until a target other than
// 300 arrives.
void warm_route_setloc(int32_t t)
{
    if (!cd.s_warm_route_configured || !cd.s_warm_route_enabled) return;
    // Arm LBAs are tested first, so a target that is both an arm LBA and a route entry counts as
    // arming.
    for (int32_t i = 0; i < cd.s_warm_routes_count; i++) {
        if (cd.s_warm_routes[i].arm_lba != t) continue;
        // an arm LBA also abandons a route being followed
        warm_route_reset_matcher();
        cd.s_warm_route_armed = 1;
        cd.s_warm_route_armed_lba = t;
        cd.s_warm_route_last_lba = t;
        return;
    }
    if (cd.s_warm_route_active) {
        const int32_t idx = cd.s_warm_route_active_index;
        if (!route_index_valid(idx)) {
            if (t != cd.s_warm_route_last_lba) count_mismatch();
            return;
        }
        // A repeated seek to the same target, such as a retry, neither advances the route nor
        // breaks it.
        if (t == cd.s_warm_route_last_lba) return;
        const CdWarmRoute& r = cd.s_warm_routes[idx];
        // After the last entry next equals count, so the bound must be tested before the list is
        // indexed.
        if (cd.s_warm_route_next < r.count && t == r.lbas[cd.s_warm_route_next]) {
            cd.s_warm_route_last_lba = t;
            cd.s_warm_route_next++;
            return;
        }
        count_mismatch();
        return;
    }
    if (!cd.s_warm_route_armed) return;
    // Several routes may share an arm LBA; their first entry tells them apart, and the one
    // registered first wins a tie.
    for (int32_t i = 0; i < cd.s_warm_routes_count; i++) {
        const CdWarmRoute& r = cd.s_warm_routes[i];
        if (r.arm_lba != cd.s_warm_route_armed_lba || r.lbas[0] != t) continue;
        cd.s_warm_route_active_index = i;
        cd.s_warm_route_matches++;
        cd.s_warm_route_armed = 0;
        cd.s_warm_route_armed_lba = -1;
        cd.s_warm_route_active = 1;
        cd.s_warm_route_next = 1;
        cd.s_warm_route_last_lba = t;
        return;
    }
    // An armed matcher gets a single try: the first target that opens no route disarms it.
    cd.s_warm_route_mismatches++;
    cd.s_warm_route_armed = 0;
    cd.s_warm_route_armed_lba = -1;
}

// Runs for each sector note_burst records, so a burst ends up showing the pace of its latest
// sector. Divisor 0 is stored for a route because its rate, not the divisor, set the pace.
void accel_burst_fill(CdBurst& b)
{
    if (cd.s_warm_route_active) {
        const int32_t idx = cd.s_warm_route_active_index;
        b.rate = (uint32_t)(route_index_valid(idx) ? cd.s_warm_routes[idx].rate : g_instant_max_per_frame);
        b.divisor = 0;
        cd.s_warm_route_sectors++;
    } else {
        b.rate = (uint32_t)g_instant_max_per_frame;
        b.divisor = (uint32_t)g_disc_speed_divisor;
    }
}

} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

// A negative divisor has no meaning: console speed.
void cdrom_set_game_speed(int32_t divisor) { g_game_divisor = divisor < 0 ? 1 : divisor; }

// The divisor given to cdrom_set_game_speed has no effect on reads until this call copies it into
// use.
int32_t cdrom_notify_game_started(void)
{
    g_disc_speed_divisor = g_game_divisor;
    return g_disc_speed_divisor;
}

// Changes the divisor in use but not the stored game divisor, so a later cdrom_notify_game_started
// overrides it.
void cdrom_set_speed(int32_t divisor) { g_disc_speed_divisor = divisor < 0 ? 1 : divisor; }

// The lower limit keeps the divisions by this rate from dividing by zero. An out-of-range rate is
// clamped, and the result is still 1.
int cdrom_set_instant_rate(int32_t rate)
{
    g_instant_max_per_frame = rate < 1 ? 1 : rate > 4096 ? 4096 : rate;
    return 1;
}

int32_t cdrom_get_instant_rate(void) { return g_instant_max_per_frame; }

// Bad arguments or a full table leave everything unchanged, with no report to the caller. The LBAs
// are copied, so the caller's array may go away afterwards.
void cdrom_register_warm_route(int32_t arm_lba, const int32_t* lbas, int32_t count, int32_t rate)
{
    if (count < 1 || count > kWarmRouteEntries || !lbas || arm_lba < 0 || cd.s_warm_routes_count >= kWarmRouteMax)
        return;
    CdWarmRoute& r = cd.s_warm_routes[cd.s_warm_routes_count++];
    r = CdWarmRoute{};
    r.arm_lba = arm_lba;
    for (int32_t i = 0; i < count; i++)
        r.lbas[i] = lbas[i];
    r.count = count;
    r.rate = rate < 1 ? 1 : rate > 4096 ? 4096 : rate;
    cd.s_warm_route_configured = 1;
    // Registering turns matching back on even after cdrom_warm_route_set_enabled(0), and abandons
    // any route being followed.
    cd.s_warm_route_enabled = 1;
    warm_route_reset_matcher();
}

int cdrom_warm_route_set_enabled(int on)
{
    cd.s_warm_route_enabled = on ? 1 : 0;
    // Without the reset, an active route would go on setting the read rate after being disabled,
    // since accel_read_delay does not look at the enabled flag.
    if (!on) warm_route_reset_matcher();
    return cd.s_warm_route_enabled;
}

int cdrom_warm_route_stats_json(char* buffer, size_t size)
{
    // the active route, else route 0 when one exists
    const int32_t idx = cd.s_warm_route_active ? cd.s_warm_route_active_index : 0;
    const CdWarmRoute* r = idx >= 0 && idx < cd.s_warm_routes_count ? &cd.s_warm_routes[idx] : nullptr;
    typedef unsigned long long ull;
    // A null buffer is paired with size 0, so the call just measures. The result is the full
    // length without the terminator; a result of size or more means the text was cut. The text has
    // no enclosing braces, so the caller must supply them.
    return snprintf(buffer, buffer ? size : 0,
                    "\"configured\":%d,\"enabled\":%d,\"armed\":%d,\"active\":%d,\"routes\":%d,"
                    "\"active_route\":%d,\"arm_lba\":%d,\"route_entries\":%d,\"next_entry\":%d,\"rate\":%d,"
                    "\"matches\":%llu,\"mismatches\":%llu,\"sectors\":%llu,\"consumer_waits\":%llu,"
                    "\"consumer_wait_cycles\":%llu",
                    cd.s_warm_route_configured, cd.s_warm_route_enabled, cd.s_warm_route_armed,
                    cd.s_warm_route_active, cd.s_warm_routes_count,
                    cd.s_warm_route_active ? cd.s_warm_route_active_index : -1, r ? r->arm_lba : -1,
                    r ? r->count : 0, cd.s_warm_route_next, r ? r->rate : 0, (ull)cd.s_warm_route_matches,
                    (ull)cd.s_warm_route_mismatches, (ull)cd.s_warm_route_sectors,
                    (ull)cd.s_warm_route_consumer_waits, (ull)cd.s_warm_route_consumer_wait_cycles);
}

} // extern "C"
