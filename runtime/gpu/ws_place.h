// X-squash placement of the packet GP0 is drawing: vertices and sizes
// rewritten in place (see ws_place.cpp). Emulation thread only.
#pragma once
#include <stdint.h>

#include "gpu/ws_prepass.h"

#ifdef __cplusplus
extern "C" {
#endif

const WsUiItem* ws_auto_ui_item(void);
void ws_auto_ui_transform_part(int32_t* xs, int32_t* ys);
void ws_auto_ui_transform_quad(int32_t* xs, int32_t* ys);
int ws_auto_ui_transform_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
// A new width, 0 when the sprite is left as drawn.
int32_t ws_sprt_fixed_transform(int32_t* x, int32_t* y, int32_t size, int32_t* h);
void ws_screen_transform_quad(int32_t* xs);
// Shift that turns a centre-squashed element into one squashed about base.
int32_t ws_projected_hud_shift(int32_t base);

#ifdef __cplusplus
}
#endif
