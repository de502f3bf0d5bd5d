// The OpenGL renderer's entries in the presenter's row (the VRAM restage and the
// present invalidation after a save state or rollback load) and the
// title's PGXP depth and texture footprint settings.
#include "host/present/host_gl_wiring.h"

#include "gpu/gl_pgxp.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_renderer.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/startup/startup_state.h"

namespace {

HostGlPresentNeighbours s_row;

void restage() { gl_renderer_restage_vram_after_savestate(); }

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
    host_gl_present_neighbours_set(&s_row);
}
