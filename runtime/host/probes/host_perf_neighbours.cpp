// The neutral row of the performance side's neighbour table.
#include "host/probes/host_perf_neighbours.h"

#include "host/dynres/dynres_glue.h"
#include "host/probes/load_probes.h"

namespace {

// Keeps the one pointer through which callers reach the performance side. It starts on the
// built-in row, moves to an installed one and returns on null or reset.
void hold_ms(uint32_t ms) { dynres_request_hold(double(ms) / 1000.0); }
template <typename T> void zero(T* out)
{
    if (out) *out = T{};
}

const HostPerfNeighbours kNeutral = {
    .dynres_setup = dynres_setup,
    .dynres_tick = dynres_tick,
    .dynres_hold = hold_ms,
    .perf_frame_tick = perf_frame_tick,
    .perf_frame_end = perf_frame_end,
    .perf_note_ticks = perf_note_ticks,
    .post_load_probe_on_vblank = post_load_probe_on_vblank,
    .post_load_probe_arm = post_load_probe_arm,
    .perf_counters = zero<HostPerfCounters>,
    .probe_counters = zero<HostProbeCounters>,
    .vr_stats = zero<HostVrStats>,
};

// Points at a static row from the start, so the getter works before any installation.
const HostPerfNeighbours* s_row = &kNeutral;

} // namespace

const HostPerfNeighbours* host_perf_neighbours(void) { return s_row; }
// Keeps the pointer, not a copy, so later changes to the installed row take effect at once.
void host_perf_neighbours_set(const HostPerfNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_perf_neighbours_reset(void) { s_row = &kNeutral; }
const HostPerfNeighbours* host_perf_neighbours_neutral(void) { return &kNeutral; }
