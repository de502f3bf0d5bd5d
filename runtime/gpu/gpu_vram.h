// The emulated VRAM: 1024 x 512 pixels of 16 bits (red bits 0-4, green 5-9,
// blue 10-14, mask bit 15), row-major. The GPU core owns it and binds it to
// the active render back end at gr_init.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_VRAM_WIDTH = 1024, PSX_VRAM_HEIGHT = 512 };

extern uint16_t vram[PSX_VRAM_WIDTH * PSX_VRAM_HEIGHT];

#ifdef __cplusplus
}
#endif
