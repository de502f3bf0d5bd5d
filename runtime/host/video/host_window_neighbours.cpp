// The neutral row of the window's neighbour table.
#include "host/video/host_window_neighbours.h"

#include "host/video/host_window.h"
#include "host/video/video_live.h"
#include "host/video/video_window.h"
#include "platform/psx_clock.h"

namespace {

// Binds the window and video units to the table's signatures and keeps the pointer to the row in
// force. The adapters look up the window handle on each call, so a window set or forgotten later
// is seen without installing the row again.
int has_window() { return host_window() != nullptr; }
// Leaves all three outputs unwritten, so a caller must check the result before it reads them.
int no_display(int*, double*, double*) { return 0; }
uint64_t ticks() { return psx_host_mono_ms(); }
int fullscreen_set(int mode) { return psx_window_fullscreen_set(host_window(), mode); }
int apply_live(const PsxHostVideoSettings* want) { return (int)psx_video_apply_live(want); }

const HostWindowNeighbours kNeutral = {
    .window_exists = has_window,
    .window_fullscreen_mode = psx_window_fullscreen_mode,
    .display_probe = no_display,
    .window_fullscreen_set = fullscreen_set,
    .ticks_ms = ticks,
    .video_current = psx_video_current,
    .video_boot = psx_video_boot,
    .video_apply_live = apply_live,
};

const HostWindowNeighbours* s_row = &kNeutral;

} // namespace

const HostWindowNeighbours* host_window_neighbours(void) { return s_row; }
void host_window_neighbours_set(const HostWindowNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_window_neighbours_reset(void) { s_row = &kNeutral; }
const HostWindowNeighbours* host_window_neighbours_neutral(void) { return &kNeutral; }
