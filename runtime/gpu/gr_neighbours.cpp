// First definitions of the neighbour services in gr_neighbours.h. They are
// weak: when the texture-replacement, OpenGL, Vulkan or widescreen units
// join the program their strong definitions take over without an edit here.
// Until then: no texture pack loaded, no hardware renderer built, no
// backdrop tagged.
#include "gpu/gr_neighbours.h"

#define GR_WEAK __attribute__((weak))

extern "C" {

GR_WEAK int gpu_hd_textures_active(void) { return 0; }
GR_WEAK int gpu_hd_textures_dump_enabled(void) { return 0; }
GR_WEAK void gpu_hd_textures_set_vram(uint16_t*) {}
GR_WEAK void gpu_hd_textures_invalidate(int, int, int, int) {}
GR_WEAK void gpu_hd_textures_begin_upload(int, int, int, int) {}
GR_WEAK void gpu_hd_textures_track_upload(int, int, int, int) {}
GR_WEAK void gpu_hd_textures_begin_copy(int, int, int, int, int, int) {}
GR_WEAK void gpu_hd_textures_end_copy(void) {}
GR_WEAK void gpu_hd_textures_observe_draw(int, int, int, const GpuHdTexelBounds*, uint32_t, int) {}

GR_WEAK const RenderBackend* gl_backend_get(void) { return nullptr; }
GR_WEAK const RenderBackend* vk_backend_get(void) { return nullptr; }

GR_WEAK int psx_ws_prim_in_backdrop(void) { return 0; }
GR_WEAK int32_t g_ws_bd_stretch_on = 1;
GR_WEAK int32_t g_ws_bd_stretch_pct = 0;

}  // extern "C"
