// The host's master volume (see host_volume.h).
#include "host/host_volume.h"

#include <stdio.h>

#include "host/host_frame_neighbours.h"

namespace {

// Holds one volume percentage, clamped on every write, and offers it to the frame loop through a
// copy of the row in force.
int s_volume = 100;
HostFrameNeighbours s_row;

void adjust(int delta) { (void)host_volume_adjust(delta); }

} // namespace

int host_volume_get(void) { return s_volume; }

void host_volume_set(int percent) { s_volume = percent < 0 ? 0 : percent > 100 ? 100 : percent; }

int host_volume_adjust(int delta)
{
    host_volume_set(s_volume + delta);
    // no bar to show it on yet
    printf("kelvanite: volume %d%%\n", s_volume);
    return s_volume;
}

void host_volume_row_install(void)
{
    // Copying first keeps the entries other owners installed; the copy is static because the table
    // stores only its address.
    s_row = *host_frame_neighbours();
    s_row.volume_get = host_volume_get;
    s_row.volume_set = host_volume_set;
    s_row.volume_adjust = adjust;
    host_frame_neighbours_set(&s_row);
}
