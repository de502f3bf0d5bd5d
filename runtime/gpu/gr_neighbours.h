// What the render back-end table and the software back end call in other
// subsystems: the texture-replacement layer, the OpenGL and Vulkan table
// getters and the widescreen layer's backdrop query and stretch settings.
// gr_neighbours.cpp holds weak first definitions that answer "not present"
// until the owning subsystem's units arrive and replace them.
#pragma once
#include <stdint.h>

#include "gpu/render_backend.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Inclusive texel bounds of one textured draw, for texture dumping. */
typedef struct GpuHdTexelBounds {
    int32_t u_min, v_min, u_max, v_max;
} GpuHdTexelBounds;

/* Texture replacement. */
int gpu_hd_textures_active(void);
int gpu_hd_textures_dump_enabled(void);
void gpu_hd_textures_set_vram(uint16_t* vram);
void gpu_hd_textures_invalidate(int x, int y, int w, int h);
void gpu_hd_textures_begin_upload(int x, int y, int w, int h);
void gpu_hd_textures_track_upload(int x, int y, int w, int h);
void gpu_hd_textures_begin_copy(int sx, int sy, int dx, int dy, int w, int h);
void gpu_hd_textures_end_copy(void);
void gpu_hd_textures_observe_draw(int texpage, int clut_x, int clut_y,
                                  const GpuHdTexelBounds* bounds, uint32_t texture_window,
                                  int semi);

/* Hardware back ends: their table, or null when the renderer is not in the build. */
const RenderBackend* gl_backend_get(void);
const RenderBackend* vk_backend_get(void);

/* Widescreen: is the current primitive part of a 2D backdrop? */
int psx_ws_prim_in_backdrop(void);
/* Backdrop stretching on wide surfaces: switch (1 at start) and percentage
   (0 at start: the factor follows the wide width and margin). */
extern int32_t g_ws_bd_stretch_on;
extern int32_t g_ws_bd_stretch_pct;

#ifdef __cplusplus
}
#endif
