// What the GPU core calls in units above it or not built yet, as rows
// their owners install: the mod runtime's VBlank hook, the text
// translation's upload note and the widescreen layer's steps of GP0
// execution. The neutral rows are the console's behaviour: nothing widened
// or moved, no mod, no translation.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuModHooks {
    void (*on_vblank)(void);
} GpuModHooks;

typedef struct GpuTextHooks {
    // A CPU-to-VRAM upload finished.
    void (*vram_upload)(int x, int y, int w, int h);
} GpuTextHooks;

// A complete row: every entry set.
typedef struct GpuWsHooks {
    // Before dispatch of every packet (scene stamps, view, census, backdrop).
    void (*packet_prestep)(uint32_t cmd, const uint32_t* words, uint32_t source);
    // 1 when a quad or rectangle is dispatched twice (split-screen shared UI).
    int (*dispatch_twice)(uint32_t cmd);
    void (*set_shared_ui_copy)(int copy);
    // After 0xE3/0xE4 changed the draw area.
    void (*nw_sync_target)(void);
    // Per-scene state cleared at a GPU reset and a snapshot load.
    void (*reset_scene_state)(void);
    // 1 keeps a triangle the console's size limit drops (vertices a, 1, b),
    // for precise native-wide geometry.
    int (*keep_oversized_triangle)(const int32_t* xs, const int32_t* ys, int a, int b);
    // X shift of HUD primitives (vertices in place; rectangles get the result).
    void (*nw_hud_shift_vertices)(int32_t* xs, int n);
    int32_t (*nw_hud_shift)(int32_t x, int32_t w);
    // May move a fixed-size sprite; returns a new width or 0.
    int32_t (*sprt_fixed_transform)(int32_t* x, int32_t* y, int32_t size, int32_t* h);
    // Is the current primitive part of a 2D backdrop?
    int (*prim_in_backdrop)(void);
} GpuWsHooks;

// Never null.
extern const GpuModHooks* g_gpu_mod;
extern const GpuTextHooks* g_gpu_text;
extern const GpuWsHooks* g_gpu_ws;
// Each installs a complete row; null puts the neutral row back.
void gpu_set_mod_hooks(const GpuModHooks* hooks);
void gpu_set_text_hooks(const GpuTextHooks* hooks);
void gpu_set_ws_hooks(const GpuWsHooks* hooks);
void gpu_reset_neighbour_hooks(void);
// The neutral widescreen row, to start a partial row from.
const GpuWsHooks* gpu_ws_hooks_neutral(void);

// The console's polygon size limit: 1 when the triangle of the vertices a,
// 1, b spans more than 1023 in x or 511 in y and the widescreen row does not
// keep it.
int gpu_triangle_rejected(const int32_t* xs, const int32_t* ys, int a, int b);

#ifdef __cplusplus
}
#endif
