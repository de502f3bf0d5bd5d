// The neutral row of the session's neighbour table.
#include "host/startup/host_session_neighbours.h"

namespace {

// Holds the pointer to the session functions in force and a default table whose entries do nothing
// or decline. The pointer starts at that default and a null row restores it, so callers need no
// null check.
int no() { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_text(const char*) {}
int no_launcher(const char*, DeduzoLauncherCSettings*, const DeduzoLauncherCGameInfo*, void*, const char*, char*, int)
{
    return DEDUZO_LAUNCHER_UNAVAILABLE;
}

const HostSessionNeighbours kNeutral = {
    .shutdown_runtime = nothing,
    .relaunch_self = nothing,
    .launcher_run_window = no_launcher,
    .launcher_set_preserve_sdl = ignore_int,
    .lobby_join_is_hub = no,
    .lobby_set_disc_fp = ignore_text,
};

const HostSessionNeighbours* s_row = &kNeutral;

} // namespace

const HostSessionNeighbours* host_session_neighbours(void) { return s_row; }
// Keeps the pointer, not a copy: later edits to the row show at once.
void host_session_neighbours_set(const HostSessionNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_session_neighbours_reset(void) { s_row = &kNeutral; }
const HostSessionNeighbours* host_session_neighbours_neutral(void) { return &kNeutral; }
