// The Vulkan renderer's entries in the presenter's row: whether it
// presents, the four ways a frame reaches the window, the display aspect,
// the present mode the next swapchain takes and the VRAM restage after a
// save state is loaded.
#include "host/present/host_vk_wiring.h"

#include "gpu/vk_renderer.h"
#include "host/present/host_vk_neighbours.h"

namespace {

HostVkNeighbours s_row;

int active() { return vk_renderer_ready(); }
void restage() { vk_renderer_restage_vram_after_savestate(); }
void present_mode(int interval) { vk_renderer_set_present_mode(interval); }
void present_cpu(const uint32_t* pixels, int w, int h, int linear, int fit_4_3)
{
    vk_renderer_present_cpu(pixels, w, h, linear, fit_4_3);
}
int present_wide(int key, int y, int h, int linear) { return vk_renderer_present_wide(key, y, h, linear); }
void present_vram(int x, int y, int w, int h, int linear, int fit_4_3)
{
    vk_renderer_present_vram(x, y, w, h, linear, fit_4_3);
}
void present_blank() { vk_renderer_present_blank(); }
void display_aspect(int num, int den) { vk_renderer_set_display_aspect(num, den); }

} // namespace

void host_vk_wiring_install(void)
{
    s_row = *host_vk_neighbours();
    s_row.vk_active = active;
    s_row.vk_restage_vram_after_savestate = restage;
    s_row.vk_set_present_mode = present_mode;
    s_row.vk_present_cpu = present_cpu;
    s_row.vk_present_wide = present_wide;
    s_row.vk_present_vram = present_vram;
    s_row.vk_present_blank = present_blank;
    s_row.vk_set_display_aspect = display_aspect;
    host_vk_neighbours_set(&s_row);
}
