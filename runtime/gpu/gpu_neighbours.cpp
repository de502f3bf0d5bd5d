// Weak neutral definitions of gpu_neighbours.h: no mod hooks, no text
// translation, and wide-picture steps that leave every primitive as the
// console draws it.
#include "gpu/gpu_neighbours.h"

#define GPU_WEAK __attribute__((weak))

extern "C" {

GPU_WEAK void mod_runtime_on_vblank(void) {}
GPU_WEAK void text_xlate_vram_upload(int, int, int, int) {}

GPU_WEAK void gpu_ws_packet_prestep(uint32_t, const uint32_t*, uint32_t) {}
GPU_WEAK int gpu_ws_dispatch_twice(uint32_t) { return 0; }
GPU_WEAK void gpu_ws_set_shared_ui_copy(int) {}
GPU_WEAK void ws_nw_sync_target(void) {}
GPU_WEAK void gpu_ws_reset_scene_state(void) {}

GPU_WEAK int gpu_triangle_rejected(const int32_t* xs, const int32_t* ys, int a, int b) {
    const int idx[3] = {a, 1, b};
    int32_t minx = xs[idx[0]], maxx = minx, miny = ys[idx[0]], maxy = miny;
    for (int k = 1; k < 3; ++k) {
        const int32_t x = xs[idx[k]], y = ys[idx[k]];
        if (x < minx) minx = x;
        if (x > maxx) maxx = x;
        if (y < miny) miny = y;
        if (y > maxy) maxy = y;
    }
    return (maxx - minx) > 1023 || (maxy - miny) > 511;
}

GPU_WEAK void ws_nw_hud_shift_vertices(int32_t*, int) {}
GPU_WEAK int32_t ws_nw_hud_shift(int32_t, int32_t) { return 0; }
GPU_WEAK int32_t ws_sprt_fixed_transform(int32_t*, int32_t*, int32_t, int32_t*) { return 0; }
GPU_WEAK int gte_geometry_correction_enabled(void) { return 0; }

}  // extern "C"
