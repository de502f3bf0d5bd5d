// The disc tray: changes the disc in the drive for the hotkey, the mods'
// disc requests and (later) the in-game menu, with the result codes the
// menu shows; discards the rewind history when another disc goes in and
// tells the host's disc-change hook. The fallback game menu that also
// lives here is drawn by the menu core, which is not part of this build.
#pragma once

#include "host/drive/host_drive_neighbours.h"

enum {
    DISC_TRAY_OK = 0,
    DISC_TRAY_NO_ROSTER = 1,  // a disc number with fewer than two discs
    DISC_TRAY_OUT_OF_RANGE = 2,
    DISC_TRAY_NETPLAY = 3,
    DISC_TRAY_OPEN_FAILED = 4, // the drive could not open it (history discarded)
};
// Where a change was asked for.
enum { DISC_TRAY_FROM_MENU = 1, DISC_TRAY_FROM_HOTKEY = 2, DISC_TRAY_FROM_MOD = 6 };

// requested 0 re-inserts the mounted disc (a lid cycle); 1..count changes.
int psx_disc_tray_cycle(int requested, int origin);
// A mod's request: one attempt per requested disc; -1 when nothing was
// attempted, else the attempt's result.
int psx_disc_tray_auto_poll(int requested, int armed);
int psx_disc_tray_disc_count(void);   // the roster's discs when 2 or more, else 0
int psx_disc_tray_mounted_disc(void); // 1-based with a roster of 2 or more, else 0
const char* psx_disc_tray_disc_path(int disc);
void psx_disc_tray_set_host_hook(HostDiscChangeHook hook, void* context);
void psx_disc_tray_reset_session(void);

// Installs the tray's entries into the drive's row.
void host_disc_tray_row_install(void);
