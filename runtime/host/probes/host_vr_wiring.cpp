// Wiring of the VR interface's statistics into the performance row: a copy
// of the row in force with its vr_stats entry filled in, so the order the
// host installs its rows in does not matter.
#include "host/probes/host_vr_wiring.h"

#include "gpu/vr_openxr.h"

namespace {

HostPerfNeighbours s_perf_row;

} // namespace

void host_vr_stats(HostVrStats* out)
{
    if (!out) return;
    PsxOpenXrStats st{};
    psx_openxr_stats(&st);
    *out = HostVrStats{};
    out->session_generation = st.session_generation;
    out->submitted_session_generation = st.submitted_session_generation;
    out->running = st.running;
    out->tracking = st.tracking;
    out->submitted = st.submitted;
    out->empty = st.empty;
    out->failures = st.failures;
}

void host_vr_rows_install(void)
{
    s_perf_row = *host_perf_neighbours();
    s_perf_row.vr_stats = host_vr_stats;
    host_perf_neighbours_set(&s_perf_row);
}
