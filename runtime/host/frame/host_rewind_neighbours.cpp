// The neutral row of rewind's and the self-check's neighbour table.
#include "host/frame/host_rewind_neighbours.h"

namespace {

int no() { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_u64(uint64_t) {}
// Returns 0 without touching the word, so the caller's own input word stays as it was.
int no_override(uint16_t*) { return 0; }
void ignore_nav(int, int, int, int, uint64_t) {}

// Fills every entry, so a copy of this table with a few entries replaced is still complete.
const HostRewindNeighbours kNeutral = {
    .selfcheck_resimulating = no,
    .selfcheck_flush_load = nothing,
    .selfcheck_replay_input = no,
    .selfcheck_mash_override = no_override,
    .selfcheck_input_locked = no,
    .selfcheck_finish_frame = ignore_int,
    .rewind_enabled = no,
    .rewind_title_blocked = no,
    .rewind_set_title_blocked = ignore_int,
    .rewind_is_open = no,
    .rewind_toggle = nothing,
    .rewind_note_frame = nothing,
    .rewind_present_tick = ignore_u64,
    .rewind_nav_held = ignore_nav,
};

// Static and unlocked: set and reset swap a plain pointer, so they belong on the thread that reads
// the row.
const HostRewindNeighbours* s_row = &kNeutral;

} // namespace

const HostRewindNeighbours* host_rewind_neighbours(void) { return s_row; }
void host_rewind_neighbours_set(const HostRewindNeighbours* row) { s_row = row ? row : &kNeutral; }
// Has the same effect as a set with null; an installed row is dropped, not freed, and stays its
// owner's.
void host_rewind_neighbours_reset(void) { s_row = &kNeutral; }
const HostRewindNeighbours* host_rewind_neighbours_neutral(void) { return &kNeutral; }
