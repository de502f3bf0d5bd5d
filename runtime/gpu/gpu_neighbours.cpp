// The neighbour rows the GPU core holds, their neutral rows (no mod hook, no
// text translation, wide-picture steps that leave every primitive as the
// console draws it) and the console's polygon size limit.
#include "gpu/gpu_neighbours.h"

namespace {

void nothing() {}
const GpuModHooks kNoMod = {nothing};

void no_upload_note(int, int, int, int) {}
const GpuTextHooks kNoText = {no_upload_note};

void no_prestep(uint32_t, const uint32_t*, uint32_t) {}
int once(uint32_t) { return 0; }
void no_copy(int) {}
int drop_oversized(const int32_t*, const int32_t*, int, int) { return 0; }
void no_vertex_shift(int32_t*, int) {}
int32_t no_shift(int32_t, int32_t) { return 0; }
int32_t no_transform(int32_t*, int32_t*, int32_t, int32_t*) { return 0; }
int no_backdrop() { return 0; }
const GpuWsHooks kNoWs = {
    .packet_prestep = no_prestep,
    .dispatch_twice = once,
    .set_shared_ui_copy = no_copy,
    .nw_sync_target = nothing,
    .reset_scene_state = nothing,
    .keep_oversized_triangle = drop_oversized,
    .nw_hud_shift_vertices = no_vertex_shift,
    .nw_hud_shift = no_shift,
    .sprt_fixed_transform = no_transform,
    .prim_in_backdrop = no_backdrop,
};

} // namespace

extern "C" {

const GpuModHooks* g_gpu_mod = &kNoMod;
const GpuTextHooks* g_gpu_text = &kNoText;
const GpuWsHooks* g_gpu_ws = &kNoWs;

void gpu_set_mod_hooks(const GpuModHooks* hooks) { g_gpu_mod = hooks ? hooks : &kNoMod; }
void gpu_set_text_hooks(const GpuTextHooks* hooks) { g_gpu_text = hooks ? hooks : &kNoText; }
void gpu_set_ws_hooks(const GpuWsHooks* hooks) { g_gpu_ws = hooks ? hooks : &kNoWs; }
void gpu_reset_neighbour_hooks(void)
{
    g_gpu_mod = &kNoMod;
    g_gpu_text = &kNoText;
    g_gpu_ws = &kNoWs;
}
const GpuWsHooks* gpu_ws_hooks_neutral(void) { return &kNoWs; }

int gpu_triangle_rejected(const int32_t* xs, const int32_t* ys, int a, int b)
{
    const int idx[3] = {a, 1, b};
    int32_t minx = xs[idx[0]], maxx = minx, miny = ys[idx[0]], maxy = miny;
    for (int k = 1; k < 3; ++k) {
        const int32_t x = xs[idx[k]], y = ys[idx[k]];
        if (x < minx) minx = x;
        if (x > maxx) maxx = x;
        if (y < miny) miny = y;
        if (y > maxy) maxy = y;
    }
    if ((maxx - minx) <= 1023 && (maxy - miny) <= 511)
        return 0;
    return g_gpu_ws->keep_oversized_triangle(xs, ys, a, b) ? 0 : 1;
}

} // extern "C"
