// The OpenGL renderer's entries in the frame row: the VRAM restage and the
// present invalidation after a save state or rollback load.
#include "host/host_gl_wiring.h"

#include "gpu/gl_renderer.h"
#include "host/host_frame_neighbours.h"

namespace {

HostFrameNeighbours s_row;

void restage() { gl_renderer_restage_vram_after_savestate(); }

} // namespace

void host_gl_wiring_install(void)
{
    s_row = *host_frame_neighbours();
    s_row.gl_restage_vram_after_savestate = restage;
    s_row.gl_invalidate_present = gl_renderer_invalidate_present;
    host_frame_neighbours_set(&s_row);
}
