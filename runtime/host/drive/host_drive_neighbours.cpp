// The neutral row of the drive's neighbour table.
#include "host/drive/host_drive_neighbours.h"

#include "devices/mdec/mdec.h"

namespace {

// Keeps the pointer to the drive's function row, which is never null: setting null or resetting
// goes back to kNeutral. Until another row is set, the neutral functions answer that nothing is
// streaming or reading, while the two motion decoder entries go to the decoder itself.
int no() { return 0; }
void nothing() {}
// The 1 equals DISC_TRAY_NO_ROSTER, the tray's code for a change without a roster.
int tray_refused(int, int) { return 1; }
int no_poll(int, int) { return 0; }
void no_stream(uint32_t* generation, uint32_t* start, uint32_t* delivered)
{
    if (generation) *generation = 0;
    if (start) *start = 0;
    if (delivered) *delivered = 0;
}
int one_disc() { return 0; }
const char* no_path(int) { return nullptr; }
void no_hook(HostDiscChangeHook, void*) {}

// Fills each entry, so callers can call through the row without null checks.
const HostDriveNeighbours kNeutral = {
    .mdec_decode_count = mdec_get_decode_count,
    .mdec_active_within = mdec_recently_active,
    .cdrom_xa_stream_active = no,
    .cdrom_data_read_active = no,
    .cdrom_savestate_cd_wait_active = no,
    .cdrom_fmv_stream_pending = no,
    .cdrom_savestate_boost_vblank = nothing,
    .cdrom_stream_info = no_stream,
    .disc_tray_cycle = tray_refused,
    .disc_tray_auto_poll = no_poll,
    .disc_tray_disc_count = one_disc,
    .disc_tray_mounted_disc = one_disc,
    .disc_tray_disc_path = no_path,
    .disc_tray_set_host_hook = no_hook,
};

const HostDriveNeighbours* s_row = &kNeutral;

} // namespace

const HostDriveNeighbours* host_drive_neighbours(void) { return s_row; }
void host_drive_neighbours_set(const HostDriveNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_drive_neighbours_reset(void) { s_row = &kNeutral; }
const HostDriveNeighbours* host_drive_neighbours_neutral(void) { return &kNeutral; }
