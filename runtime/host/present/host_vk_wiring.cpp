// The Vulkan renderer's entries in the presenter's row: the VRAM restage
// after a save state is loaded and the present mode the next swapchain
// takes. The presenting entries stay neutral until the Vulkan presenter
// exists.
#include "host/present/host_vk_wiring.h"

#include "gpu/vk_renderer.h"
#include "host/present/host_vk_neighbours.h"

namespace {

HostVkNeighbours s_row;

void restage() { vk_renderer_restage_vram_after_savestate(); }
void present_mode(int interval) { vk_renderer_set_present_mode(interval); }

} // namespace

void host_vk_wiring_install(void)
{
    s_row = *host_vk_neighbours();
    s_row.vk_restage_vram_after_savestate = restage;
    s_row.vk_set_present_mode = present_mode;
    host_vk_neighbours_set(&s_row);
}
