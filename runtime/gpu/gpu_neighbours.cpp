// The mod and text-translation rows the GPU core holds and their neutral
// rows (no mod hook, no text translation).
#include "gpu/gpu_neighbours.h"

namespace {

void nothing() {}
const GpuModHooks kNoMod = {nothing};

void no_upload_note(int, int, int, int) {}
const GpuTextHooks kNoText = {no_upload_note};

} // namespace

extern "C" {

const GpuModHooks* g_gpu_mod = &kNoMod;
const GpuTextHooks* g_gpu_text = &kNoText;

void gpu_set_mod_hooks(const GpuModHooks* hooks) { g_gpu_mod = hooks ? hooks : &kNoMod; }
void gpu_set_text_hooks(const GpuTextHooks* hooks) { g_gpu_text = hooks ? hooks : &kNoText; }
void gpu_reset_neighbour_hooks(void)
{
    g_gpu_mod = &kNoMod;
    g_gpu_text = &kNoText;
    gpu_set_ws_hooks(nullptr);
}

} // extern "C"
