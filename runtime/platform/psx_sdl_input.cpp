// SDL2 under the keyboard and mouse queries of psx_sdl_input.h.
#include "platform/psx_sdl_input.h"

#include <SDL.h>

extern "C" {

// Answers keyboard and mouse questions by forwarding them to SDL2, converting between SDL's types
// and plain integers or opaque window pointers. Null, empty or out-of-range arguments are mostly
// screened first and give 0, an empty string or no action. Nothing is stored here: the state
// belongs to SDL, and the non-global button queries change only as SDL processes events.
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

int32_t psx_sdl_key_from_name(const char* name)
{
    if (!name || !*name) return 0;
    return (int32_t)SDL_GetKeyFromName(name);
}

const char* psx_sdl_key_name(int32_t key)
{
    if (!key) return "";
    const char* n = SDL_GetKeyName((SDL_Keycode)key);
    return n ? n : "";
}

int psx_sdl_mouse_button_down(int32_t button)
{
    if (button < 1 || button > 5) return 0;
    // SDL_BUTTON(n) is bit n-1, so button 3 tests mask 4; the range check above keeps the shift
    // valid.
    return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON((uint32_t)button)) != 0;
}

uint32_t psx_sdl_mouse_buttons(void) { return SDL_GetMouseState(nullptr, nullptr) & 0x1Fu; }

// The mask keeps bits 0 to 4, one for each of buttons 1 to 5.
uint32_t psx_sdl_global_mouse_buttons(void) { return SDL_GetGlobalMouseState(nullptr, nullptr) & 0x1Fu; }

int32_t psx_sdl_key_from_scancode(int32_t scancode)
{
    if (scancode <= 0 || scancode >= PSX_SDL_SCANCODES) return 0;
    return (int32_t)SDL_GetKeyFromScancode((SDL_Scancode)scancode);
}

PsxSdlWindow* psx_sdl_get_keyboard_focus(void) { return reinterpret_cast<PsxSdlWindow*>(SDL_GetKeyboardFocus()); }

uint32_t psx_sdl_window_id(PsxSdlWindow* window)
{
    return window ? SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window)) : 0;
}

void psx_sdl_warp_mouse_in_window(PsxSdlWindow* window, float x, float y)
{
    if (window) SDL_WarpMouseInWindow(reinterpret_cast<SDL_Window*>(window), (int)x, (int)y);
}

void psx_sdl_get_global_mouse_position(float* x, float* y)
{
    int gx = 0, gy = 0;
    // Locals take the result, so either output pointer may be null.
    SDL_GetGlobalMouseState(&gx, &gy);
    if (x) *x = (float)gx;
    if (y) *y = (float)gy;
}

int psx_sdl_set_window_relative_mouse_mode(PsxSdlWindow* window, int on)
{
    if (!window) return 0;
    return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0 ? 1 : 0;
}

}  // extern "C"
