// The CD-ROM drive's entries of the drive's row: what the frame asks the
// drive each VBlank (XA stream, data read, post-restore boost and its
// wait, a pending movie stream, the stream position for present stamps).
#include "host/drive/host_drive_row.h"

#include "devices/cdrom/cdrom.h"
#include "host/drive/host_drive_neighbours.h"

namespace {

HostDriveNeighbours s_row;

void boost_vblank() { (void)cdrom_savestate_boost_vblank(); }

void stream_info(uint32_t* generation, uint32_t* start_lba, uint32_t* delivered_lba)
{
    if (generation) *generation = uint32_t(cdrom_get_stream_generation());
    if (start_lba) *start_lba = uint32_t(cdrom_get_stream_start_lba());
    if (delivered_lba) *delivered_lba = uint32_t(cdrom_get_delivered_lba());
}

} // namespace

void host_drive_row_install(void)
{
    s_row = *host_drive_neighbours();
    s_row.cdrom_xa_stream_active = cdrom_xa_stream_active;
    s_row.cdrom_data_read_active = cdrom_data_read_active;
    s_row.cdrom_savestate_cd_wait_active = cdrom_savestate_cd_wait_active;
    s_row.cdrom_fmv_stream_pending = cdrom_fmv_stream_pending;
    s_row.cdrom_savestate_boost_vblank = boost_vblank;
    s_row.cdrom_stream_info = stream_info;
    host_drive_neighbours_set(&s_row);
}
