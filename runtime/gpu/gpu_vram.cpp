// Storage of the emulated VRAM (static, never freed).
#include "gpu/gpu_vram.h"

extern "C" {
alignas(64) uint16_t vram[PSX_VRAM_WIDTH * PSX_VRAM_HEIGHT];
}
