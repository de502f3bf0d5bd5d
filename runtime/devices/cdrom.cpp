// The drive's state (the reset record and what outlives a reset), the host
// row for the save states and netplay above the devices, the sound
// processor's CD input, and the host's side-effect-free queries of the
// running read.
#include <string.h>

#include "devices/cdrom_internal.h"
#include "devices/spu.h"

namespace cdrom_internal {

// Holds the drive state that the other drive code works on, and answers host queries by reading it
// without changing it. Calls to the layers above go through s_row, which starts at a neutral row,
// so they can be made before a host installs its own. A null entry in an installed row falls back
// to its neutral function, one entry at a time.
CdDrive cd;

IsoDisc* iso_handle;
uint8_t cd_pending_vol[4] = {0x80, 0x00, 0x00, 0x80};
uint8_t cd_decode_vol[4] = {0x80, 0x00, 0x00, 0x80};
uint64_t s_stream_generation = 1;
CdBurst s_bursts[kBurstSlots];
int32_t s_burst_count;
char s_disc_roster[kRosterSlots][kRosterPathBytes];
int32_t s_disc_roster_count;
int32_t s_disc_selected;
int32_t g_disc_speed_divisor = 1;
int32_t g_game_divisor = 1;
int32_t g_instant_max_per_frame = 32;
uint64_t s_ring_starved, s_ring_dropped, s_dataready_fires, s_int1_pended, s_int1_lost;
uint64_t s_accel_consumer_waits, s_accel_consumer_wait_cycles;

namespace {

void neutral_disc_scope(int32_t) {}
int neutral_no(void) { return 0; }
uint32_t neutral_tick(void) { return 0; }
const CdromHostRow k_neutral_row = {neutral_disc_scope, neutral_no, neutral_tick, neutral_no};
const CdromHostRow* s_row = &k_neutral_row;

} // namespace

void spu_cd_input_reset() { spu_cd_audio_reset(); }
void savestate_disc_scope(int32_t disc)
{
    (s_row->savestate_set_disc_scope ? s_row->savestate_set_disc_scope : neutral_disc_scope)(disc);
}
bool netplay_cd_bisect_active()
{
    return (s_row->netplay_cd_bisect_active ? s_row->netplay_cd_bisect_active : neutral_no)() != 0;
}
uint32_t netplay_sim_tick() { return (s_row->netplay_sim_tick ? s_row->netplay_sim_tick : neutral_tick)(); }
bool netplay_resimulating()
{
    return (s_row->netplay_resimulating ? s_row->netplay_resimulating : neutral_no)() != 0;
}

} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

void cdrom_set_host_row(const CdromHostRow* row)
{
    // Only the pointer is kept, so the row must stay alive until it is replaced or reset.
    s_row = row ? row : &k_neutral_row;
}
void cdrom_reset_host_row(void) { s_row = &k_neutral_row; }

int32_t cdrom_get_setloc_lba(void) { return cd.s_setloc_lba; }
int32_t cdrom_get_stream_start_lba(void) { return cd.s_setloc_lba; }
int32_t cdrom_get_delivered_lba(void) { return cd.last_sector_lba; }
uint64_t cdrom_get_stream_generation(void) { return s_stream_generation; }
int cdrom_data_read_active(void) { return cd.reading && !cd.xa_stream_active; }
// Any one of the mode bits 0x40, 0x20 and 0x08 is enough: a running read with mode 0xA0 counts,
// one with mode 0x80 does not.
int cdrom_fmv_stream_pending(void) { return cd.xa_stream_active || (cd.reading && (cd.mode_reg & 0x68)); }

int cdrom_load_in_progress(void)
{
    // Tested before reading, so a read that feeds an XA stream does not count as a load.
    if (cd.xa_stream_active) return 0;
    if (cd.reading) return 1;
    if (s_burst_count <= 0) return 0;
    const CdBurst& b = s_bursts[(s_burst_count - 1) & (kBurstSlots - 1)];
    // The newest burst counts for 30 more frames: with last_frame 100 the answer is 1 up to frame
    // 130 and 0 from 131.
    return (uint32_t)(b.last_frame + 30u) >= cd_frame() ? 1 : 0;
}

} // extern "C"
