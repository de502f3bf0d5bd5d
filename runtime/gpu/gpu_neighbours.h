// What the GPU core calls in units above it or not built yet, as rows
// their owners install: the mod runtime's VBlank hook and the text
// translation's upload note. The neutral rows are the console's behaviour:
// no mod, no translation. The widescreen layer's row is in gpu_ws_hooks.h.
#pragma once
#include <stdint.h>

#include "gpu/gpu_ws_hooks.h"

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

// Never null.
extern const GpuModHooks* g_gpu_mod;
extern const GpuTextHooks* g_gpu_text;
// Each installs a complete row; null puts the neutral row back.
void gpu_set_mod_hooks(const GpuModHooks* hooks);
void gpu_set_text_hooks(const GpuTextHooks* hooks);
void gpu_reset_neighbour_hooks(void);

// The console's polygon size limit: 1 when the triangle of the vertices a,
// 1, b spans more than 1023 in x or 511 in y and the widescreen row does not
// keep it.
int gpu_triangle_rejected(const int32_t* xs, const int32_t* ys, int a, int b);

#ifdef __cplusplus
}
#endif
