// After a save state is restored the drive's long delays (a seek, a Pause, a
// first sector) would keep a loading game waiting as long as it did when the
// state was saved. For the next 180 VBlanks every pending second response,
// read delay and interrupt presentation is brought down to 4,096 cycles.
#include <stdio.h>
#include <stdlib.h>

#include "config/psx_switches.h"
#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {
namespace {

constexpr int32_t kBoostVblanks = 180;
constexpr int32_t kDelayCap = 4096;

int32_t s_savestate_cd_boost_vblanks;

// PSX_POST_LOAD_PROBE: the post-load probe, read at every restore; on when
// the value starts with "1".
bool post_load_probe_on()
{
    return psx_switch(PSX_SW_POST_LOAD_PROBE) != 0;
}

void clamp_delays(bool probe)
{
    const uint64_t cap = cd_now() + (uint64_t)kDelayCap;
    if (cd.pending.armed && cd.pending.due > cap) {
        if (probe)
            fprintf(stderr, "cdrom: savestate clamped pending cmd=0x%02X delay %d -> %d\n", cd.pending.cmd,
                    (int)cd_until(cd.pending.due), kDelayCap);
        cd.pending.due = cap;
    }
    if (cd.reading && !cd.xa_stream_active && cd.read_delay > kDelayCap) {
        if (probe) fprintf(stderr, "cdrom: savestate clamped read_delay %d -> %d\n", cd.read_delay, kDelayCap);
        cd.read_delay = kDelayCap;
        cd.timing_next_due = cap;
    }
    if (cd.cdrom_irq_present_due && cd.cdrom_irq_present_due > cap) cd.cdrom_irq_present_due = cap;
    cd_schedule_changed();
}

} // namespace
} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

void cdrom_accelerate_after_savestate(void)
{
    const bool probe = post_load_probe_on();
    s_savestate_cd_boost_vblanks = kBoostVblanks;
    clamp_delays(probe);
    if (probe)
        fprintf(stderr, "cdrom: savestate boost armed for %d vblanks (delay cap %d)\n", kBoostVblanks, kDelayCap);
}

int32_t cdrom_savestate_boost_vblank(void)
{
    if (s_savestate_cd_boost_vblanks > 0) {
        clamp_delays(false);
        s_savestate_cd_boost_vblanks--;
    }
    return s_savestate_cd_boost_vblanks;
}

int cdrom_savestate_cd_wait_active(void)
{
    return s_savestate_cd_boost_vblanks > 0 && (cd.pending.armed || (cd.reading && !cd.xa_stream_active)) ? 1 : 0;
}

int32_t cdrom_savestate_boost_vblanks_remaining(void) { return s_savestate_cd_boost_vblanks; }

int cdrom_resync_deadlines_after_restore(void)
{
    if (!cd.reading)
        cd.timing_next_due = 0;
    else if (cd.read_delay > 0)
        cd.timing_next_due = cd_now() + (uint64_t)cd.read_delay;
    cd.s_lid = CdLid{};
    cd.s_lid_irq_pending = 0;
    return 0;
}

} // extern "C"
