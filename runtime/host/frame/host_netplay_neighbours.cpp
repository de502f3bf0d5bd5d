// The neutral row of netplay's neighbour table.
#include "host/frame/host_netplay_neighbours.h"

namespace {

int no() { return 0; }
uint32_t zero32() { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_text(const char*) {}
// Leaves both outputs unwritten, so a caller must test the result before it reads port or
// vertical.
int no_viewport(int*, int*) { return 0; }

const HostNetplayNeighbours kNeutral = {
    .netplay_resimulating = no,
    .netplay_soft_exit = ignore_text,
    .netplay_barrier_admit = ignore_int,
    .netplay_rb_flush_resume = nothing,
    .netplay_rb_tip_holding = no,
    .netplay_rb_fmv_media_active = no,
    .netplay_rb_confirmed_remaining = zero32,
    .netplay_rb_episode_target = zero32,
    .netplay_catchup_budget = no,
    .netplay_catchup_consume_frame = nothing,
    .netplay_finish_frame = nothing,
    .netplay_sim_tick = zero32,
    .netplay_hold_last_present_tick = nothing,
    .netplay_note_present = nothing,
    .netplay_is_host = no,
    .netplay_request_save = no,
    .netplay_request_load = no,
    .netplay_presentation_locked = no,
    .netplay_local_viewport = no_viewport,
};

// Points at a complete table from the start, so a call made before the first set still lands in a
// real function.
const HostNetplayNeighbours* s_row = &kNeutral;

} // namespace

const HostNetplayNeighbours* host_netplay_neighbours(void) { return s_row; }
// Later calls of host_netplay_neighbours see the new row, but a row pointer fetched earlier still
// leads to the old one. Callers here therefore fetch the row at each use instead of storing it.
void host_netplay_neighbours_set(const HostNetplayNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_netplay_neighbours_reset(void) { s_row = &kNeutral; }
const HostNetplayNeighbours* host_netplay_neighbours_neutral(void) { return &kNeutral; }
