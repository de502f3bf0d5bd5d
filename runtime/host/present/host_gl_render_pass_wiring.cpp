// The OpenGL renderer's render-pass entries (see header).
#include "host/present/host_gl_render_pass_wiring.h"

#include "gpu/gl_interp.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_render_pass_gen.h"
#include "gpu/render_transaction.h"
#include "host/present/host_gl_stats_neighbours.h"

namespace {

HostGlStatsNeighbours s_stats;

// Temporal blending's waits, the passes' cost and the blended presents.
void host_ledger(uint64_t out[HOST_LEDGER_COUNT])
{
    for (int i = 0; i < HOST_LEDGER_COUNT; ++i) out[i] = 0;
    out[HOST_LEDGER_INTERP_WAIT] = g_gli.idle_ticks;
    out[HOST_LEDGER_PASS_COST] = g_glpgen.pass_total;
    out[HOST_LEDGER_INTERP_EXTRA] = g_gli.present_ticks;
    out[HOST_LEDGER_INTERP_PRESENTS] = g_gli.swaps;
}

} // namespace

void host_gl_render_pass_wiring_install(void)
{
    render_pass_renderer_row_set(gl_render_pass_row());
    s_stats = *host_gl_stats_neighbours();
    s_stats.gl_host_ledger = host_ledger;
    host_gl_stats_neighbours_set(&s_stats);
}
