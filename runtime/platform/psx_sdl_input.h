// The few SDL keyboard and mouse queries the bindings make, in the shape the
// rest of the program speaks (SDL scancodes as plain integers, mouse buttons
// 1..5), built on SDL2. None of them needs SDL to be initialised.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Number of entries in SDL's keyboard state (scancodes 0..511). */
#define PSX_SDL_SCANCODES 512

/* The scancode SDL knows by this key name (case as SDL accepts it); 0 for
   none. */
int32_t psx_sdl_scancode_from_name(const char* name);
/* SDL's name of the scancode; "" when it has none. */
const char* psx_sdl_scancode_name(int32_t scancode);
/* Whether mouse button 1..5 (left, middle, right, first and second side
   button) is down in SDL's current mouse state. */
int psx_sdl_mouse_button_down(int32_t button);

#ifdef __cplusplus
}
#endif
