// The runtime menu the frame loop drives: the menu model its owner hands
// in (the fallback game menu of a title with several discs), opened by the
// menu hotkey and pad chord, fed the pause loop's inputs, and drawn by the
// software renderer into a 640 x 480 image that the presenters stretch
// over the output. Without a model, or once the in-game menu provider has
// taken over (fallback disabled), nothing opens. Emulation thread.
#pragma once
#include <stdint.h>

#include "host/menu/runtime_ui.h"

#ifdef __cplusplus
extern "C" {
#endif

// The model the menu runs on (kept, not owned; null: none). Closes the
// menu that was open.
void psx_runtime_menu_set_model(DeduzoRuntimeUi* model);
DeduzoRuntimeUi* psx_runtime_menu_model(void);
// 1 when opened: refused without a model, with the fallback disabled and
// during netplay. Opens at the section list with the status cleared.
int psx_runtime_menu_open(void);
void psx_runtime_menu_close(void);
int psx_runtime_menu_is_open(void);
// Inputs 0..6 of the model (toggle, back, up, down, left, right, accept);
// others are ignored.
void psx_runtime_menu_input(int kind, int repeat);
// Disabling also closes the menu.
void psx_runtime_menu_set_fallback_enabled(int on);
// 1 with the 640 x 480 image while open; 0 (outputs untouched) when closed.
int psx_runtime_menu_overlay_image(const uint32_t** pixels, int* width, int* height);
// What the presenters draw over the whole output: the runtime menu's
// image while it is open, else the save-state panel's answer.
int psx_host_menu_overlay_image(const uint32_t** pixels, int* width, int* height);

#ifdef __cplusplus
}
#endif
