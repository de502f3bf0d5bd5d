// How a disc gets into the drive and out again: the drive reset that mounts
// the start-up image, the lid (a two-second open cycle with the console's
// lid-open error interrupt and shell-open status bit), and the host's roster
// of up to eight disc images with the disc change between them.
#include <string.h>

#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {

void arm_lid_open_response()
{
    cd.response_fifo[0] = 0x11;
    cd.response_fifo[1] = 0x08;
    cd.response_count = 2;
    cd.response_read = 0;
    cd.stat_reg = 0x11;
    cd_arm_irq(5);
}

void begin_tray_open_cycle()
{
    cd.stat_reg &= 0x7F;
    stop_read();
    stop_cdda();
    stop_xa_stream();
    spu_cd_input_reset();
    cd.stat_reg = 0x11;
    cd.s_lid.open = 1;
    cd.s_lid.report = 1;
    cd.s_lid.close_due = cd_now() + kLidOpenCycles;
    cd.s_lid_irq_pending = 1;
    if (cd.irq_flag == 0) {
        arm_lid_open_response();
        fire_cdrom_irq();
        cd.s_lid_irq_pending = 0;
    }
    trace_cdrom('O', 0, (uint32_t)kLidOpenCycles, 0);
}

void process_lid_state()
{
    if (cd.s_lid_irq_pending && cd.irq_flag == 0) {
        arm_lid_open_response();
        fire_cdrom_irq();
        cd.s_lid_irq_pending = 0;
    }
    CdLid& lid = cd.s_lid;
    if (lid.open && lid.close_due <= cd_now()) {
        lid.open = 0;
        lid.close_due = 0;
        // the report flag stays: bit 4 shows until a Getstat reported it
        cd.stat_reg = (uint8_t)((cd.stat_reg & 0x1E) | (iso_handle ? 0x12 : 0x10));
        trace_cdrom('w', 0, iso_handle ? 1u : 0u, 0);
    }
}

} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

void cdrom_init(const char* path)
{
    cd = CdDrive{};
    g_disc_speed_divisor = 1;
    spu_cd_input_reset();
    cd_diag_reset();
    if (path) {
        iso_close(iso_handle);
        iso_handle = iso_open(path);
    }
    cd.stat_reg = cd_no_disc() ? 0x10 : 0x02;
    trace_cdrom('N', 0, cd_no_disc() ? 0u : 1u, 0);
    cd_schedule_changed();
}

int cdrom_has_disc(void) { return cd_no_disc() ? 0 : 1; }

void debug_force_cd_reinsert(void)
{
    begin_tray_open_cycle();
    cd_schedule_changed();
}

void cdrom_disc_roster_set(const char* const* paths, int32_t count, int32_t selected)
{
    memset(s_disc_roster, 0, sizeof s_disc_roster);
    s_disc_roster_count = 0;
    s_disc_selected = 0;
    if (paths && count >= 1) {
        const int32_t n = count < kRosterSlots ? count : kRosterSlots;
        for (int32_t i = 0; i < n; i++) {
            const char* p = paths[i];
            if (!p) continue;
            const size_t len = strlen(p);
            if (len >= (size_t)kRosterPathBytes) continue; // too long for a slot: left out
            memcpy(s_disc_roster[s_disc_roster_count++], p, len + 1);
        }
    }
    if (selected >= 1 && selected <= s_disc_roster_count) s_disc_selected = selected;
}

int32_t cdrom_disc_roster_count(void) { return s_disc_roster_count; }

const char* cdrom_disc_roster_path(int32_t n)
{
    return n >= 1 && n <= s_disc_roster_count ? s_disc_roster[n - 1] : nullptr;
}

int32_t cdrom_disc_selected(void) { return s_disc_selected; }

int cdrom_disc_select(int32_t n)
{
    if (n < 1 || n > s_disc_roster_count || !s_disc_roster[n - 1][0]) return 0;
    begin_tray_open_cycle();
    cd_schedule_changed();
    iso_close(iso_handle);
    iso_handle = iso_open(s_disc_roster[n - 1]);
    if (!iso_handle) {
        s_disc_selected = 0;
        return 0;
    }
    cd.s_data_fifo = CdSectorSlot{};
    cd.request_reg &= 0x7F;
    s_stream_generation++;
    s_disc_selected = n;
    clear_ring();
    cd.last_sector_lba = -1;
    cd.last_sector_size = 0;
    cd.s_setloc_lba = -1;
    warm_route_reset_matcher();
    savestate_disc_scope(s_disc_roster_count >= 2 ? n : 0);
    trace_cdrom('M', (uint32_t)n, 1, 0);
    return 1;
}

uint32_t cdrom_mounted_sector_count(void) { return iso_handle ? iso_sector_count(iso_handle) : 0; }
int cdrom_mounted_track_count(void) { return iso_handle ? iso_track_count(iso_handle) : 0; }

} // extern "C"
