// Wiring of the render passes into a real run (see header).
#include "host/video/host_render_pass_wiring.h"

#include "core/psx_state_hooks.h"
#include "gpu/render_transaction.h"
#include "host/frame/frame_interp_schedule.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/frame/vblank_frame.h"
#include "host/present/host_gl_present_neighbours.h"
#include "psx_mod_render.h"
#include "state/psx_netplay.h"

namespace {

// Connects the render passes to netplay, rewind, fast-forward and frame interpolation through a
// row of callbacks, and resets pass and projection state between sessions. Re-simulation is
// reported while netplay or the self-check replays frames and also while the rewind browser is
// open. The neighbour rows are looked up at each call, so rows replaced later still count.
int resimulating() {
    return host_netplay_neighbours()->netplay_resimulating() || host_rewind_neighbours()->selfcheck_resimulating() ||
           host_rewind_neighbours()->rewind_is_open();
}
int blend(int mode) { return psx_mod_set_frame_interpolation_blend((uint32_t)mode); }
int source(int s) { return psx_mod_set_frame_interpolation_source((uint32_t)s); }

RenderPassHostRow s_row;
HostGlPresentNeighbours s_present;

} // namespace

void host_render_pass_rows_install(void)
{
    // Starting from the neutral row leaves a working answer in any entry not filled in here.
    s_row = *render_pass_host_row_neutral();
    s_row.netplay_active = psx_netplay_active;
    s_row.resimulating = resimulating;
    s_row.fast_forward = psx_presentation_fast_forward;
    s_row.local_view_shed = psx_netplay_local_view_shed;
    s_row.local_view_clear = psx_netplay_local_view_clear;
    s_row.set_interpolation_blend = blend;
    s_row.set_interpolation_source = source;
    s_row.set_interpolation = psx_mod_set_frame_interpolation;
    render_pass_host_row_set(&s_row);
    // The host row is set before the passes are installed, so they find the real answers from the
    // start.
    render_pass_install();
    // a loaded save state empties the projection histories
    s_present = *host_gl_present_neighbours();
    // The row in force was copied first, so its other entries survive this change.
    s_present.projection_reset_session = psx_projection_reset_session;
    host_gl_present_neighbours_set(&s_present);
}

void host_render_pass_session_reset(void)
{
    render_pass_reset_session();
    psx_projection_reset_session();
}
