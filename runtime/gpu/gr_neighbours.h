// What the render back-end table and the software back end call in other
// subsystems: the texture-replacement layer (a row it installs; neutral: no
// pack loaded), the OpenGL and Vulkan tables (registered by their
// renderers; none until then) and the widescreen layer's backdrop query and
// stretch settings.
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

/* One GL textured draw, asking for its replacement image. */
typedef struct GpuHdDrawQuery {
    int texpage, clut_x, clut_y;
    int32_t u_min, v_min, u_max, v_max;
    uint32_t texture_window;
    int semi;
} GpuHdDrawQuery;

/* A decoded replacement image: RGBA8 rows, its two key words, the texel
   box it replaces and the shader's mode (0 none). Valid until released. */
typedef struct GpuHdImage {
    const uint8_t* pixels;
    int width, height, stride;
    uint64_t key_a, key_b;
    float src_x, src_y, src_w, src_h;
    int mode;
    void* owner;
    /* the renderer's report, read on release: it drew with the image, it
       uploaded it to its cache now, and how many cached images that evicted */
    int drawn, uploaded, evicted;
} GpuHdImage;

/* Texture replacement; a complete row: every entry set. */
typedef struct GrTextureHooks {
    int (*active)(void);
    int (*dump_enabled)(void);
    void (*set_vram)(uint16_t* vram);
    void (*invalidate)(int x, int y, int w, int h);
    void (*begin_upload)(int x, int y, int w, int h);
    void (*track_upload)(int x, int y, int w, int h);
    void (*begin_copy)(int sx, int sy, int dx, int dy, int w, int h);
    void (*end_copy)(void);
    void (*observe_draw)(int texpage, int clut_x, int clut_y, const GpuHdTexelBounds* bounds,
                         uint32_t texture_window, int semi);
    /* the decoded image for a GL draw: 1 and the image, or 0 (neutral) */
    int (*acquire_gl_image)(const GpuHdDrawQuery* query, GpuHdImage* out);
    void (*release_gl_image)(GpuHdImage* image);
    /* VRAM was restored from a save state: rebuild what can be tracked */
    void (*restage)(void);
} GrTextureHooks;

/* Never null. */
extern const GrTextureHooks* g_gr_textures;
/* The neutral row, no pack loaded: active() is 0. */
extern const GrTextureHooks gr_no_textures;
/* Installs a complete row; null puts the neutral row back. */
void gr_set_texture_hooks(const GrTextureHooks* hooks);
/* The render dispatch's note that the hooks changed (gr_set_texture_hooks
   calls it). */
void gr_texture_hooks_changed(void);

/* Hardware back ends: each renderer registers its table (null withdraws it);
   the getters answer null for a renderer that is not in the build. */
void gr_register_hardware_backend(int kind, const RenderBackend* table);
const RenderBackend* gl_backend_get(void);
const RenderBackend* vk_backend_get(void);

/* Widescreen: is the current primitive part of a 2D backdrop? (the
   widescreen row of gpu/gpu_neighbours.h) */
int psx_ws_prim_in_backdrop(void);
/* Backdrop stretching on wide surfaces: switch (1 at start) and percentage
   (0 at start: the factor follows the wide width and margin). */
extern int32_t g_ws_bd_stretch_on;
extern int32_t g_ws_bd_stretch_pct;

#ifdef __cplusplus
}
#endif
