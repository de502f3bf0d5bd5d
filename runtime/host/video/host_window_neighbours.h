// What the frame-loop units (pacing, the event pump, pauses, load
// acceleration), the probes, the presenters and the in-game menu host ask
// of the window and its display: whether a window exists, its fullscreen
// mode and switch, the display's refresh, the host clock, and the live
// video settings. The neutral row asks the built window and video units
// themselves, with no display to probe and the host's monotonic clock;
// start-up (install_frame_rows) installs the game window's entries over a
// copy of the row in force.
#pragma once
#include <stdint.h>

#include "host/video/video_state.h"

typedef struct HostWindowNeighbours {
    // probe returns 0 without a window, else fills the display id and the
    // current and highest refresh at its size
    int (*window_exists)(void);
    int (*window_fullscreen_mode)(void);
    int (*display_probe)(int* display, double* current_hz, double* max_hz);
    // 0 on success, -1 on failure
    int (*window_fullscreen_set)(int mode);
    uint64_t (*ticks_ms)(void);
    // the live video settings
    void (*video_current)(PsxHostVideoSettings* out);
    void (*video_boot)(PsxHostVideoSettings* out);
    int (*video_apply_live)(const PsxHostVideoSettings* want);
} HostWindowNeighbours;

// The row in force (never null).
const HostWindowNeighbours* host_window_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_window_neighbours_set(const HostWindowNeighbours* row);
void host_window_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostWindowNeighbours* host_window_neighbours_neutral(void);
