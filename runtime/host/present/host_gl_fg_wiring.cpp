// Frame generation's entries in the host's rows (host_gl_fg_wiring.h).
#include "host/present/host_gl_fg_wiring.h"

#include "devices/gte/gte_precision.h"
#include "gpu/gl_fg.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"

namespace {

HostGlCadenceNeighbours s_cadence;
HostGlStatsNeighbours s_stats;

void costs(uint64_t* generated, double* cost_s)
{
    uint64_t measured = 0, ns = 0;
    gl_renderer_frame_gen_costs(nullptr, &measured, &ns);
    // the per-frame cost is the total over the frames it was measured on
    if (generated) *generated = measured;
    if (cost_s) *cost_s = (double)ns * 1e-9;
}

void hold(int kind, double seconds) { gl_renderer_frame_gen_hold(kind, seconds); }

// the coprocessor keeps the 3D source of each screen point while frame
// generation may ask for it
void set_enabled(int on)
{
    gl_renderer_set_frame_generation(on);
    gte_fg_source_set(gl_renderer_frame_generation());
}

} // namespace

void host_gl_fg_wiring_install(void)
{
    s_cadence = *host_gl_cadence_neighbours();
    s_cadence.gl_frame_gen_set_method = gl_renderer_set_frame_generation_method;
    s_cadence.gl_frame_gen_set_enabled = set_enabled;
    s_cadence.gl_frame_gen_configure = gl_renderer_frame_gen_configure;
    host_gl_cadence_neighbours_set(&s_cadence);

    s_stats = *host_gl_stats_neighbours();
    s_stats.gl_frame_gen_costs = costs;
    s_stats.gl_frame_gen_counts = gl_renderer_frame_gen_counts;
    s_stats.gl_frame_gen_hold = hold;
    host_gl_stats_neighbours_set(&s_stats);
}
