// The runtime-UI software renderer: draws a menu model (and its toast) into
// a caller's 32-bit ARGB buffer with integer fills, blends and a built-in
// 5 x 7 font, so any presenter that can show an image can show the menu.
// Scaled by the buffer height (one step per 224 lines); the caller clears
// the buffer, the menu blends over it.
#pragma once
#include <stdint.h>

#include "host/menu/runtime_ui.h"

#ifdef __cplusplus
extern "C" {
#endif

// Pixels 0xAARRGGBB in rows of stride bytes (at least 4 x width); nothing
// is drawn otherwise. Counts down the model's status by one drawn frame.
void deduzo_runtime_ui_render_argb8888(DeduzoRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride);

#ifdef __cplusplus
}
#endif
