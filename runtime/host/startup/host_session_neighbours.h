// What the frame-loop units (pauses, the event pump), netplay's glue and
// the launcher bridge ask of the session around the game: shut-down and
// relaunch, the launcher window, and the netplay lobby. The neutral row
// answers as a build with none of them: shut-down does nothing, the
// relaunch is refused, the launcher cannot open, no hub to join. Start-up
// (install_frame_rows) installs shut-down and relaunch over a copy of the
// row in force.
#pragma once

#include "deduzo_launcher_c.h"

typedef struct HostSessionNeighbours {
    void (*shutdown_runtime)(void);
    // returns only when the new process could not be started
    void (*relaunch_self)(void);
    // the launcher window: window title, settings block (edited in place),
    // game description, an unused word, the proposed disc (may be null),
    // and the buffer that receives the disc to boot; the launcher's result
    int (*launcher_run_window)(const char* window_title, DeduzoLauncherCSettings* settings,
                               const DeduzoLauncherCGameInfo* info, void* unused, const char* media_path,
                               char* boot_path, int boot_path_size);
    void (*launcher_set_preserve_sdl)(int on);
    // netplay lobby
    int (*lobby_join_is_hub)(void);
    void (*lobby_set_disc_fp)(const char* fingerprint);
} HostSessionNeighbours;

// The row in force (never null).
const HostSessionNeighbours* host_session_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_session_neighbours_set(const HostSessionNeighbours* row);
void host_session_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostSessionNeighbours* host_session_neighbours_neutral(void);
