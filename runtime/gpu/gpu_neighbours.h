// What the GPU core calls in neighbours that are not part of this build yet:
// the mod runtime's VBlank hook, the text-translation upload note and the
// wide-picture steps of GP0 execution. gpu_neighbours.cpp gives weak neutral definitions (the
// console's behaviour, nothing widened or moved); the owning units replace
// them with strong ones.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void mod_runtime_on_vblank(void);
void text_xlate_vram_upload(int x, int y, int w, int h);

/* Wide-picture steps. */
/* Before dispatch of every packet (scene stamps, view, census, backdrop). */
void gpu_ws_packet_prestep(uint32_t cmd, const uint32_t* words, uint32_t source);
/* 1 when a quad or rectangle is dispatched twice (split-screen shared UI). */
int gpu_ws_dispatch_twice(uint32_t cmd);
void gpu_ws_set_shared_ui_copy(int copy);
/* After 0xE3/0xE4 changed the draw area. */
void ws_nw_sync_target(void);
/* Per-scene state cleared at a GPU reset and a snapshot load. */
void gpu_ws_reset_scene_state(void);
/* Polygon size limit; the widescreen layer may keep precise triangles. */
int gpu_triangle_rejected(const int32_t* xs, const int32_t* ys, int a, int b);
/* X shift of HUD primitives (vertices in place; rectangles get the result). */
void ws_nw_hud_shift_vertices(int32_t* xs, int n);
int32_t ws_nw_hud_shift(int32_t x, int32_t w);
/* May move a fixed-size sprite; returns a new width or 0. */
int32_t ws_sprt_fixed_transform(int32_t* x, int32_t* y, int32_t size, int32_t* h);
/* Geometry coprocessor's precision layer switch. */
int gte_geometry_correction_enabled(void);

#ifdef __cplusplus
}
#endif
