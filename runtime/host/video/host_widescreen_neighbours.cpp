// The neutral row of the widescreen layer's neighbour table.
#include "host/video/host_widescreen_neighbours.h"

#include "host/video/video_aspect.h"

namespace {

// Keeps one pointer to the table in force, which starts at a constant neutral table and is swapped
// by the setter without copying the caller's row. Null and reset both lead back to the neutral
// row, so readers can dereference the result without a null check.
int no() { return 0; }
void ignore_int(int) {}
void no_ws_debug(HostWsDebug* out)
{
    if (out) *out = HostWsDebug{};
}

const HostWidescreenNeighbours kNeutral = {
    .ws_refresh_projection = refresh_widescreen_projection,
    .ws_present_native_43 = no,
    .ws_native_wide_active = no,
    .ws_nw_extra = no,
    .ws_display_width = no,
    .ws_debug_record = no_ws_debug,
    .ws_set_auto_ui_proportional = ignore_int,
};

const HostWidescreenNeighbours* s_row = &kNeutral;

} // namespace

const HostWidescreenNeighbours* host_widescreen_neighbours(void) { return s_row; }
void host_widescreen_neighbours_set(const HostWidescreenNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_widescreen_neighbours_reset(void) { s_row = &kNeutral; }
const HostWidescreenNeighbours* host_widescreen_neighbours_neutral(void) { return &kNeutral; }
