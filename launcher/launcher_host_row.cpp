// The launcher's entries in a copy of the host's session row.
#include "launcher/launcher_host_row.h"

#include "host/startup/host_session_neighbours.h"
#include "launcher/launcher_entry.h"

namespace {

HostSessionNeighbours s_row;

} // namespace

void launcher_install_host_row(void)
{
    s_row = *host_session_neighbours();
    s_row.launcher_run_window = deduzo_launcher_run_window;
    s_row.launcher_set_preserve_sdl = deduzo_launcher_set_preserve_sdl;
    host_session_neighbours_set(&s_row);
}
