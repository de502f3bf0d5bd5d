// The OpenGL renderer's render-pass entries, its pass costs in the host
// ledger and the stereo pairs' counters in the performance counters.
#include "host/present/host_gl_render_pass_wiring.h"

#include "gpu/gl_interp.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/render_transaction.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/probes/host_perf_neighbours.h"

namespace {

HostGlStatsNeighbours s_stats;
HostPerfNeighbours s_perf;
void (*s_perf_inner)(HostPerfCounters* out);

// Temporal blending's waits, the passes' cost and the blended presents.
void host_ledger(uint64_t out[HOST_LEDGER_COUNT])
{
    for (int i = 0; i < HOST_LEDGER_COUNT; ++i) out[i] = 0;
    out[HOST_LEDGER_INTERP_WAIT] = g_gli.idle_ticks;
    out[HOST_LEDGER_PASS_COST] = g_glpgen.pass_total;
    out[HOST_LEDGER_INTERP_EXTRA] = g_gli.present_ticks;
    out[HOST_LEDGER_INTERP_PRESENTS] = g_gli.swaps;
}

// The stereo pairs' counters beside what the row in force gathers.
void perf_counters(HostPerfCounters* out)
{
    s_perf_inner(out);
    RenderStereoStats st{};
    render_stereo_get_stats(&st);
    RenderPassStats ps{};
    render_pass_get_stats(&ps);
    out->vr_active = st.attempts > 0;
    out->vr_pairs = st.pairs;
    out->vr_shed = st.shed;
    out->vr_empty = st.stale_frames;
    out->vr_failures = st.failed;
    out->vr_verify = ps.verify_checks;
    out->vr_mismatch = ps.verify_mismatch;
    out->vr_avg_pair_ms = st.avg_pair_ms;
    out->vr_last_pair_ms = st.last_pair_ms;
}

} // namespace

void host_gl_render_pass_wiring_install(void)
{
    render_pass_renderer_row_set(gl_render_pass_row());
    s_stats = *host_gl_stats_neighbours();
    s_stats.gl_host_ledger = host_ledger;
    host_gl_stats_neighbours_set(&s_stats);
    if (host_perf_neighbours()->perf_counters != perf_counters) {
        s_perf = *host_perf_neighbours();
        s_perf_inner = s_perf.perf_counters;
        s_perf.perf_counters = perf_counters;
        host_perf_neighbours_set(&s_perf);
    }
}
