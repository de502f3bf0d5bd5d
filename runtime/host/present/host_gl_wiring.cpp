// The OpenGL renderer's entries in the presenter's row (the VRAM restage and the
// present invalidation after a save state or rollback load, the wide-aspect
// fit), the internal-scale and dynamic-resolution entries of the statistics
// and live-video rows, and the title's PGXP depth and texture footprint
// settings.
#include "host/present/host_gl_wiring.h"

#include "gpu/gl_dynres.h"
#include "gpu/gl_pgxp.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_renderer.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/video/video_neighbours.h"
#include "host/video/video_resolution.h"
#include "host/startup/startup_state.h"

namespace {

HostGlPresentNeighbours s_row;
HostGlStatsNeighbours s_stats_row;
HostVideoNeighbours s_video_row;

void restage() { gl_renderer_restage_vram_after_savestate(); }

void dynres_stats(HostGlDynresStats* out)
{
    if (!out) return;
    GlDynresStats s{};
    gl_renderer_dynres_stats(&s);
    *out = HostGlDynresStats{s.scale,    s.ceiling,  s.applied,  s.deferred, s.from,          s.to,
                             s.total_ms, s.drain_ms, s.copy_ms,  s.rects_ms, s.wide_ms,       s.reallocs,
                             s.wide_reallocs};
}

// Dynamic resolution's ceiling, the live scale, its steps and statistics.
void install_scale_rows()
{
    gl_renderer_set_dynamic_resolution(psx_video_dynres_wanted());
    s_stats_row = *host_gl_stats_neighbours();
    s_stats_row.gl_scale_live_capable = gl_renderer_internal_scale_live_capable;
    s_stats_row.gl_dynres_ceiling = gl_renderer_dynamic_resolution_ceiling;
    s_stats_row.gl_step_internal_scale_now = gl_renderer_step_internal_scale_now;
    s_stats_row.gl_dynres_stats = dynres_stats;
    host_gl_stats_neighbours_set(&s_stats_row);
    s_video_row = *host_video_neighbours();
    s_video_row.gl_set_internal_scale_live = gl_renderer_set_internal_scale_live;
    host_video_neighbours_set(&s_video_row);
}

} // namespace

void host_gl_wiring_install(const StartupSession& s)
{
    if (s.has_title) {
        const KelvaniteV4::RuntimeConfig& rc = s.title.runtime;
        gl_renderer_set_pgxp_depth(rc.pgxp_depth_buffer ? 1 : 0);
        gl_renderer_set_pgxp_depth_threshold((float)rc.pgxp_depth_threshold);
        gl_renderer_set_pgxp_seam(rc.pgxp_seam);
        gl_renderer_set_pgxp_cpersp(rc.pgxp_color_correction ? 1 : 0);
        gl_renderer_set_texture_lod(rc.texture_lod, rc.anisotropic_filtering);
    }
    s_row = *host_gl_present_neighbours();
    s_row.gl_restage_vram_after_savestate = restage;
    s_row.gl_invalidate_present = gl_renderer_invalidate_present;
    s_row.gl_fit_wide_aspect = gl_renderer_fit_wide_aspect;
    host_gl_present_neighbours_set(&s_row);
    install_scale_rows();
}
