// What the frame-loop units (the VBlank frame, pauses, hotkeys, the present
// step, the frame audio step, load acceleration, dynamic resolution) and the
// in-game menu host ask of the drive: the CD-ROM drive's stream and read
// state, the motion decoder's activity and the disc tray. The neutral row
// answers as a build without the drive's wiring: no stream or read, a single
// disc, the tray refusing a change; the motion decoder is built and asked
// itself. The drive's entries (host_drive_row_install) and the disc tray's
// (host_disc_tray_row_install) are each installed over a copy of the row in
// force.
#pragma once
#include <stdint.h>

// Called by the disc tray after every successful change to another disc.
typedef void (*HostDiscChangeHook)(void* context, int disc, const char* path);

typedef struct HostDriveNeighbours {
    // the motion decoder
    uint32_t (*mdec_decode_count)(void);
    // 1 when the motion decoder decoded within the last n frames
    int (*mdec_active_within)(uint32_t frames);
    // the CD-ROM drive
    int (*cdrom_xa_stream_active)(void);
    int (*cdrom_data_read_active)(void);
    int (*cdrom_savestate_cd_wait_active)(void);
    int (*cdrom_fmv_stream_pending)(void);
    void (*cdrom_savestate_boost_vblank)(void);
    void (*cdrom_stream_info)(uint32_t* generation, uint32_t* start_lba, uint32_t* delivered_lba);
    // the disc tray
    int (*disc_tray_cycle)(int disc, int reason);
    int (*disc_tray_auto_poll)(int disc, int requested);
    int (*disc_tray_disc_count)(void);
    int (*disc_tray_mounted_disc)(void);
    const char* (*disc_tray_disc_path)(int disc);
    void (*disc_tray_set_host_hook)(HostDiscChangeHook hook, void* context);
} HostDriveNeighbours;

// The row in force (never null).
const HostDriveNeighbours* host_drive_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_drive_neighbours_set(const HostDriveNeighbours* row);
void host_drive_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostDriveNeighbours* host_drive_neighbours_neutral(void);
