// The disc tray: changes the disc in the drive for the hotkey, the mods'
// disc requests, the game menus and the inspection server, with the result
// codes the menus show; discards the rewind history when another disc goes
// in, tells the save-state panel and the host's disc-change hook, and
// records every attempt in a 32-entry log. Emulation thread only.
#pragma once
#include <stdint.h>

#include "host/drive/host_drive_neighbours.h"

enum {
    DISC_TRAY_OK = 0,
    DISC_TRAY_NO_ROSTER = 1,  // a disc number with fewer than two discs
    DISC_TRAY_OUT_OF_RANGE = 2,
    DISC_TRAY_NETPLAY = 3,
    DISC_TRAY_OPEN_FAILED = 4, // the drive could not open it (history discarded)
};
// Where a change was asked for.
enum {
    DISC_TRAY_FROM_MENU = 1,
    DISC_TRAY_FROM_HOTKEY = 2,
    DISC_TRAY_FROM_DEBUG_SELECT = 3,
    DISC_TRAY_FROM_DEBUG_REINSERT = 4,
    DISC_TRAY_FROM_DEBUG_MENU = 5,
    DISC_TRAY_FROM_MOD = 6,
};

// One logged attempt.
typedef struct PsxDiscTrayEvent {
    uint64_t seq;   // the entry's number
    uint64_t cycle; // guest cycles when it was made
    int32_t origin;
    int32_t requested; // 0: re-insert the mounted disc
    int32_t from;      // mounted disc before (0 without a roster)
    int32_t to;        // mounted disc after
    int32_t result;
    int32_t rewind_dropped; // rewind snapshots discarded
} PsxDiscTrayEvent;

enum { DISC_TRAY_LOG_SIZE = 32 };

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
// The ring of the last 32 attempts; entry n sits at n % 32. Returns the
// number ever written (the newest is at (total - 1) % 32).
uint64_t psx_disc_tray_log(const PsxDiscTrayEvent** ring);
const char* psx_disc_tray_result_name(int code);
const char* psx_disc_tray_origin_name(int code);
// Whether netplay runs (the state layer's answer unless replaced; null
// restores it). The fallback game menu asks the same.
void psx_disc_tray_set_netplay_probe(int (*probe)(void));
int psx_disc_tray_netplay(void);
// Forgets the log, the episode and the hook (tests, a new process).
void psx_disc_tray_reset(void);

// Installs the tray's entries into the drive's row.
void host_disc_tray_row_install(void);
