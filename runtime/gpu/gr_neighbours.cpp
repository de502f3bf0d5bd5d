// The texture-replacement row, the registered hardware back ends and the
// widescreen backdrop settings the software back end reads. Until their
// owners arrive: no texture pack loaded, no hardware renderer built, no
// backdrop tagged, stretching on at the automatic factor.
#include "gpu/gr_neighbours.h"

#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"

namespace {

int no_pack() { return 0; }
void no_vram(uint16_t*) {}
void no_area(int, int, int, int) {}
void no_copy(int, int, int, int, int, int) {}
void no_end() {}
void no_draw(int, int, int, const GpuHdTexelBounds*, uint32_t, int) {}
int no_image(const GpuHdDrawQuery*, GpuHdImage*) { return 0; }
void no_release(GpuHdImage*) {}

const RenderBackend* s_gl_table;
const RenderBackend* s_vk_table;

} // namespace

extern "C" {

const GrTextureHooks gr_no_textures = {no_pack, no_pack, no_vram, no_area,  no_area,   no_area,
                                       no_copy, no_end,  no_draw, no_image, no_release, no_end};

int32_t g_ws_bd_stretch_on = 1;
int32_t g_ws_bd_stretch_pct = 0;

const GrTextureHooks* g_gr_textures = &gr_no_textures;

void gr_set_texture_hooks(const GrTextureHooks* hooks) {
    g_gr_textures = hooks ? hooks : &gr_no_textures;
    gr_texture_hooks_changed();
}

void gr_register_hardware_backend(int kind, const RenderBackend* table)
{
    if (kind == GR_BACKEND_OPENGL)
        s_gl_table = table;
    else if (kind == GR_BACKEND_VULKAN)
        s_vk_table = table;
}

const RenderBackend* gl_backend_get(void) { return s_gl_table; }
const RenderBackend* vk_backend_get(void) { return s_vk_table; }

int psx_ws_prim_in_backdrop(void) { return g_gpu_ws->prim_in_backdrop(); }

} // extern "C"
