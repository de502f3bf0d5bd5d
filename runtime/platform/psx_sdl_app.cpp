// SDL3-shaped whole-program SDL calls over SDL2.
#include "platform/psx_sdl_app.h"

#include <SDL.h>

namespace {

// Passes a program's start-up, version and window calls on to SDL2, turning SDL2's 0-for-success
// into 1 for success and 0 for failure. Nothing is stored here: the opaque window pointer is cast
// back to SDL's type for each call.
SDL_Window* win(PsxSdlWindow* w) { return reinterpret_cast<SDL_Window*>(w); }

} // namespace

extern "C" {

int psx_sdl_init_app(void)
{
    SDL_SetMainReady();
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0 ? 1 : 0;
}

void psx_sdl_quit(void) { SDL_Quit(); }

int psx_sdl_video_running(void) { return SDL_WasInit(SDL_INIT_VIDEO) ? 1 : 0; }

int psx_sdl_get_version(void)
{
    SDL_version v;
    SDL_GetVersion(&v);
    // 2.30.1 becomes 2030001, so versions compare as plain integers.
    return v.major * 1000000 + v.minor * 1000 + v.patch;
}

const char* psx_sdl_get_revision(void)
{
    const char* r = SDL_GetRevision();
    return r ? r : "";
}

int psx_sdl_gl_set_depth_size(int bits) { return SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, bits) == 0 ? 1 : 0; }

int psx_sdl_get_window_borders_size(PsxSdlWindow* window, int* top, int* left, int* bottom, int* right)
{
    int t = 0, l = 0, b = 0, r = 0;
    const int ok = window && SDL_GetWindowBordersSize(win(window), &t, &l, &b, &r) == 0;
    // Clears anything a failed call may have written, so callers get four zeros.
    if (!ok) t = l = b = r = 0;
    if (top) *top = t;
    if (left) *left = l;
    if (bottom) *bottom = b;
    if (right) *right = r;
    return ok ? 1 : 0;
}

float psx_sdl_get_window_display_scale(PsxSdlWindow* window)
{
    if (!window) return 0.0f;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(win(window), &w, &h);
    SDL_GL_GetDrawableSize(win(window), &pw, &ph);
    if (w <= 0 || pw <= 0) return 0.0f;
    // A 1280-unit window with a 2560-pixel drawable gives 2.0. Only widths are compared.
    return (float)pw / (float)w;
}

int psx_sdl_center_window(PsxSdlWindow* window)
{
    if (!window) return 0;
    const int d = SDL_GetWindowDisplayIndex(win(window));
    // SDL returns a negative index on failure; the first display is used then.
    const int pos = SDL_WINDOWPOS_CENTERED_DISPLAY(d >= 0 ? d : 0);
    SDL_SetWindowPosition(win(window), pos, pos);
    return 1;
}

} // extern "C"
