// The SDL keyboard, mouse and window-input calls the bindings and the mice
// make, in the shape the rest of the program speaks (SDL scancodes as plain
// integers, mouse buttons 1..5, SDL3's per-window relative mouse mode),
// built on SDL2. The name lookups do not need SDL to be initialised; the
// rest needs the video subsystem.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_video.h"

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
/* The key code SDL knows by this key name ("F11", "Keypad +", "="); 0 for
   none. */
int32_t psx_sdl_key_from_name(const char* name);
/* SDL's name of a key code ("Return", "F7", "="); "" when it has none. */
const char* psx_sdl_key_name(int32_t key);
/* Whether mouse button 1..5 (left, middle, right, first and second side
   button) is down in SDL's current mouse state. */
int psx_sdl_mouse_button_down(int32_t button);
/* Mouse buttons down (bit n-1 for button n) as the window's events left
   them, and as the system sees them now. */
uint32_t psx_sdl_mouse_buttons(void);
uint32_t psx_sdl_global_mouse_buttons(void);
/* SDL's key code of a scancode (no modifiers). */
int32_t psx_sdl_key_from_scancode(int32_t scancode);

/* The window with the keyboard focus, null when none. */
PsxSdlWindow* psx_sdl_get_keyboard_focus(void);
/* The id window events carry; 0 without a window. */
uint32_t psx_sdl_window_id(PsxSdlWindow* window);
/* Moves the mouse to (x, y) in the window's units; nothing without one. */
void psx_sdl_warp_mouse_in_window(PsxSdlWindow* window, float x, float y);
/* The mouse's position on the desktop. */
void psx_sdl_get_global_mouse_position(float* x, float* y);
/* Holds the mouse in the window and reports relative motion (SDL2 has one
   relative mode for the whole program). 1 on success; 0 without a window. */
int psx_sdl_set_window_relative_mouse_mode(PsxSdlWindow* window, int on);

#ifdef __cplusplus
}
#endif
