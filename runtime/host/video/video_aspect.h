// Display aspect and widescreen projection: the aspect mods and the
// inspection server select (fixed, or following the window up to a bound),
// the native-wide switch, and the once-per-frame choice of the projection
// mode that the geometry coprocessor and the widescreen layer are
// configured with. Emulation thread.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 1 when num:den (each 1..99) is not narrower than 4:3.
int psx_display_aspect_valid(uint32_t num, uint32_t den);
// 1 when taken; refusals print a line on standard error.
int psx_mod_set_fixed_display_aspect(uint32_t num, uint32_t den);
// (0, 0): the adaptive view without an upper bound.
int psx_mod_set_adaptive_display_aspect(uint32_t num, uint32_t den);
// The fixed form also applies the aspect to the presenters at once.
int psx_debug_display_aspect(uint32_t num, uint32_t den, int adaptive);
// Resizes the window when both sides lie in 64..16384.
int psx_debug_window_size(int width, int height);

void psx_ws_set_native_wide(int flag);
int psx_ws_get_native_wide(void);

// When a netplay session starts: the widescreen layer's local viewport and
// the aspect of the chosen split-screen look.
void apply_netplay_local_viewport_aspect(int flag);
// Every VBlank while widescreen is engaged, and after aspect changes.
void refresh_widescreen_projection(void);

#ifdef __cplusplus
}
#endif
