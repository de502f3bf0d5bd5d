// The neutral row of the save states' neighbour table.
#include "host/frame/host_savestate_neighbours.h"

namespace {

// Hands callers a table of save-state functions through one pointer, which starts at the neutral
// table and is swapped whole, so a caller makes the same calls whether or not a real row is
// installed.
int no() { return 0; }
int no_int(int) { return 0; }
void ignore_int(int) {}
void no_status(HostSavestateStatus* out)
{
    if (out) *out = HostSavestateStatus{};
}
void empty_text(char* buffer, size_t size)
{
    // A size of 0 has no room even for the terminator, so nothing is written then.
    if (buffer && size) buffer[0] = 0;
}

const HostSavestateNeighbours kNeutral = {
    .savestate_title_blocked = no,
    .savestate_set_title_blocked = ignore_int,
    .savestate_slot_exists = no_int,
    .savestate_request_save = no_int,
    .savestate_request_load = no_int,
    .savestate_status = no_status,
    .savestate_status_json = empty_text,
};

const HostSavestateNeighbours* s_row = &kNeutral;

} // namespace

const HostSavestateNeighbours* host_savestate_neighbours(void) { return s_row; }
void host_savestate_neighbours_set(const HostSavestateNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_savestate_neighbours_reset(void) { s_row = &kNeutral; }
const HostSavestateNeighbours* host_savestate_neighbours_neutral(void) { return &kNeutral; }
