// SDL2 under the keyboard and mouse queries of psx_sdl_input.h.
#include "platform/psx_sdl_input.h"

#include <SDL.h>

extern "C" {

int32_t psx_sdl_scancode_from_name(const char* name)
{
    if (!name || !*name) return 0;
    return (int32_t)SDL_GetScancodeFromName(name);
}

const char* psx_sdl_scancode_name(int32_t scancode)
{
    if (scancode <= 0 || scancode >= PSX_SDL_SCANCODES) return "";
    const char* n = SDL_GetScancodeName((SDL_Scancode)scancode);
    return n ? n : "";
}

int psx_sdl_mouse_button_down(int32_t button)
{
    if (button < 1 || button > 5) return 0;
    return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON((uint32_t)button)) != 0;
}

}  // extern "C"
