// The key-name and mouse calls the bindings make, where this build has no
// SDL (the Windows cross build): no key name is known, so binding files
// keep their defaults and every key a file names is unknown, and no mouse
// button is ever down.
#include "platform/psx_sdl_input.h"

extern "C" {

int32_t psx_sdl_scancode_from_name(const char* name) { return 0; }
const char* psx_sdl_scancode_name(int32_t scancode) { return ""; }
int32_t psx_sdl_key_from_name(const char* name) { return 0; }
const char* psx_sdl_key_name(int32_t key) { return ""; }
int psx_sdl_mouse_button_down(int32_t button) { return 0; }
uint32_t psx_sdl_mouse_buttons(void) { return 0; }
uint32_t psx_sdl_global_mouse_buttons(void) { return 0; }
int32_t psx_sdl_key_from_scancode(int32_t scancode) { return 0; }

} // extern "C"
