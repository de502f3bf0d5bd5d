// SDL3-shaped display, window-placement, cursor and GL attribute calls over
// SDL2. SDL2 numbers displays from 0; the ids here are that index plus 1.
#include "platform/psx_sdl_display.h"

#include <SDL.h>

namespace {

// Forwards display, window, cursor and OpenGL calls to SDL2 and turns its answers (0 for success,
// indexes from 0) into 1 for success and ids from 1. The opaque handles are SDL's own pointers
// under another type, so casts are enough and no wrapper object has to be freed. Display queries
// pass through index_of, and those that yield a mode finish in to_mode. Fullscreen takes two
// steps: psx_sdl_set_window_fullscreen_mode leaves the choice on the window as data under
// kExclusiveKey, and psx_sdl_set_window_fullscreen reads it to pick the flag.
SDL_Window* win(PsxSdlWindow* w) { return reinterpret_cast<SDL_Window*>(w); }

int ok(int sdl2_result) { return sdl2_result == 0 ? 1 : 0; }

// The display index of an id, -1 when there is no such display.
int index_of(PsxDisplayId id)
{
    // The count is asked anew on each call, so an id stops resolving once fewer displays are
    // attached. With two displays, ids 1 and 2 give 0 and 1, while 0 and 3 give -1.
    const int n = SDL_GetNumVideoDisplays();
    return id >= 1 && (int)id <= n ? (int)id - 1 : -1;
}

// Fills all fields, so out needs no preparation. SDL2's pixel format and driver data are dropped,
// and an unknown refresh rate of 0 stays 0.
void to_mode(PsxDisplayId id, const SDL_DisplayMode& m, PsxDisplayMode* out)
{
    out->display = id;
    out->w = m.w;
    out->h = m.h;
    out->pixel_density = 1.0f;
    out->refresh_rate = (float)m.refresh_rate;
}

// SDL3 keeps "no fullscreen mode" (desktop fullscreen) apart from a chosen
// exclusive mode; SDL2 has only the flag, so the choice lives on the window.
const char* const kExclusiveKey = "psx_exclusive_mode";

// Leaves out untouched and returns 0 for an attribute outside the list, so callers must test the
// result before they use it.
int to_sdl2_gl_attr(int a, SDL_GLattr* out)
{
    switch (a) {
    case PSX_GL_DOUBLEBUFFER: *out = SDL_GL_DOUBLEBUFFER; return 1;
    case PSX_GL_STENCIL_SIZE: *out = SDL_GL_STENCIL_SIZE; return 1;
    case PSX_GL_CONTEXT_MAJOR_VERSION: *out = SDL_GL_CONTEXT_MAJOR_VERSION; return 1;
    case PSX_GL_CONTEXT_MINOR_VERSION: *out = SDL_GL_CONTEXT_MINOR_VERSION; return 1;
    case PSX_GL_CONTEXT_PROFILE_MASK: *out = SDL_GL_CONTEXT_PROFILE_MASK; return 1;
    default: return 0;
    }
}

} // namespace

extern "C" {

// SDL2 treats index 0 as the primary display, hence id 1; 0 when there is none or the count fails.
PsxDisplayId psx_sdl_get_primary_display(void) { return SDL_GetNumVideoDisplays() > 0 ? 1u : 0u; }

PsxDisplayId psx_sdl_get_display_for_window(PsxSdlWindow* window)
{
    if (!window) return 0;
    // A negative index is SDL's error answer and becomes 0, the id for no display.
    const int i = SDL_GetWindowDisplayIndex(win(window));
    return i >= 0 ? (PsxDisplayId)(i + 1) : 0u;
}

int psx_sdl_get_display_bounds(PsxDisplayId display, PsxRect* out)
{
    const int i = index_of(display);
    SDL_Rect r;
    // The tests run left to right: SDL is asked only with a valid index and a place for the
    // answer, and out is written only on success.
    if (i < 0 || !out || SDL_GetDisplayBounds(i, &r) != 0) return 0;
    *out = PsxRect{r.x, r.y, r.w, r.h};
    return 1;
}

int psx_sdl_get_display_usable_bounds(PsxDisplayId display, PsxRect* out)
{
    const int i = index_of(display);
    SDL_Rect r;
    if (i < 0 || !out || SDL_GetDisplayUsableBounds(i, &r) != 0) return 0;
    *out = PsxRect{r.x, r.y, r.w, r.h};
    return 1;
}

int psx_sdl_get_desktop_display_mode(PsxDisplayId display, PsxDisplayMode* out)
{
    const int i = index_of(display);
    SDL_DisplayMode m;
    if (i < 0 || !out || SDL_GetDesktopDisplayMode(i, &m) != 0) return 0;
    to_mode(display, m, out);
    return 1;
}

int psx_sdl_get_current_display_mode(PsxDisplayId display, PsxDisplayMode* out)
{
    const int i = index_of(display);
    SDL_DisplayMode m;
    if (i < 0 || !out || SDL_GetCurrentDisplayMode(i, &m) != 0) return 0;
    to_mode(display, m, out);
    return 1;
}

// Returns what SDL finds as the nearest mode and fails when no mode is large enough. The unnamed
// int is accepted and ignored.
int psx_sdl_get_closest_fullscreen_display_mode(PsxDisplayId display, int w, int h, float refresh_rate, int,
                                                PsxDisplayMode* out)
{
    const int i = index_of(display);
    if (i < 0 || !out) return 0;
    SDL_DisplayMode want{};
    want.w = w;
    want.h = h;
    // SDL2 takes whole hertz, so the rate is rounded: 59.94 + 0.5 truncates to 60. Plain
    // truncation would ask for 59. Zero leaves the rate open.
    want.refresh_rate = refresh_rate > 0 ? (int)(refresh_rate + 0.5f) : 0;
    SDL_DisplayMode got;
    if (!SDL_GetClosestDisplayMode(i, &want, &got)) return 0;
    to_mode(display, got, out);
    return 1;
}

int psx_sdl_set_window_fullscreen_mode(PsxSdlWindow* window, const PsxDisplayMode* mode)
{
    if (!window) return 0;
    if (!mode) {
        // Clearing the marker is all that desktop fullscreen needs; a display mode set earlier
        // stays on the window but is not used by that flag.
        SDL_SetWindowData(win(window), kExclusiveKey, nullptr);
        return 1;
    }
    // Zeroed first because the format and driver data are not part of PsxDisplayMode. The mode's
    // display field is not read here.
    SDL_DisplayMode m{};
    m.w = mode->w;
    m.h = mode->h;
    m.refresh_rate = (int)(mode->refresh_rate + 0.5f);
    // On failure the marker keeps its earlier state, so the window does not switch to exclusive
    // fullscreen for a mode SDL refused.
    if (SDL_SetWindowDisplayMode(win(window), &m) != 0) return 0;
    // any non-null marker: the pointer is never followed
    SDL_SetWindowData(win(window), kExclusiveKey, (void*)kExclusiveKey);
    return 1;
}

int psx_sdl_set_window_fullscreen(PsxSdlWindow* window, int fullscreen)
{
    if (!window) return 0;
    // Flag 0 is SDL2's way back to a windowed state, so the marker matters only on entry and
    // survives leaving fullscreen.
    Uint32 flag = 0;
    if (fullscreen)
        flag = SDL_GetWindowData(win(window), kExclusiveKey) ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    return ok(SDL_SetWindowFullscreen(win(window), flag));
}

int psx_sdl_restore_window(PsxSdlWindow* window)
{
    if (!window) return 0;
    SDL_RestoreWindow(win(window));
    return 1;
}

int psx_sdl_maximize_window(PsxSdlWindow* window)
{
    if (!window) return 0;
    SDL_MaximizeWindow(win(window));
    return 1;
}

int psx_sdl_sync_window(PsxSdlWindow* window) { return window ? 1 : 0; }

int psx_sdl_set_window_bordered(PsxSdlWindow* window, int bordered)
{
    if (!window) return 0;
    SDL_SetWindowBordered(win(window), bordered ? SDL_TRUE : SDL_FALSE);
    return 1;
}

int psx_sdl_set_window_resizable(PsxSdlWindow* window, int resizable)
{
    if (!window) return 0;
    SDL_SetWindowResizable(win(window), resizable ? SDL_TRUE : SDL_FALSE);
    return 1;
}

int psx_sdl_set_window_position(PsxSdlWindow* window, int x, int y)
{
    if (!window) return 0;
    SDL_SetWindowPosition(win(window), x, y);
    return 1;
}

int psx_sdl_get_window_position(PsxSdlWindow* window, int* x, int* y)
{
    // The locals start at 0 so that a null window gives 0, 0 along with the failure result; x and
    // y may each be null.
    int xx = 0, yy = 0;
    if (window) SDL_GetWindowPosition(win(window), &xx, &yy);
    if (x) *x = xx;
    if (y) *y = yy;
    return window ? 1 : 0;
}

int psx_sdl_set_window_size(PsxSdlWindow* window, int w, int h)
{
    // Sizes below 1 are refused here and the window is left as it is.
    if (!window || w < 1 || h < 1) return 0;
    SDL_SetWindowSize(win(window), w, h);
    return 1;
}

// Reports the drawable size in pixels, which on a high-density display can be larger than the size
// given to psx_sdl_set_window_size.
int psx_sdl_get_window_size_in_pixels(PsxSdlWindow* window, int* w, int* h)
{
    int ww = 0, hh = 0;
    if (window) SDL_GetWindowSizeInPixels(win(window), &ww, &hh);
    if (w) *w = ww;
    if (h) *h = hh;
    return window ? 1 : 0;
}

// SDL_QUERY reads the state without changing it. The two calls below get a state back from SDL,
// and just a negative value counts as failure.
int psx_sdl_cursor_visible(void) { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? 1 : 0; }
int psx_sdl_show_cursor(void) { return SDL_ShowCursor(SDL_ENABLE) >= 0 ? 1 : 0; }
int psx_sdl_hide_cursor(void) { return SDL_ShowCursor(SDL_DISABLE) >= 0 ? 1 : 0; }

int psx_sdl_gl_set_attribute(int attribute, int value)
{
    SDL_GLattr a;
    if (!to_sdl2_gl_attr(attribute, &a)) return 0;
    // The core profile constant is translated by name, so it need not share SDL's number; other
    // values pass through unchanged.
    if (attribute == PSX_GL_CONTEXT_PROFILE_MASK && value == PSX_GL_CONTEXT_PROFILE_CORE)
        value = SDL_GL_CONTEXT_PROFILE_CORE;
    return ok(SDL_GL_SetAttribute(a, value));
}

int psx_sdl_gl_get_attribute(int attribute, int* value)
{
    SDL_GLattr a;
    int v = 0;
    // SDL reads most attributes from the live context, so one should be current when this is
    // called.
    if (!to_sdl2_gl_attr(attribute, &a) || SDL_GL_GetAttribute(a, &v) != 0) return 0;
    if (attribute == PSX_GL_CONTEXT_PROFILE_MASK && v == SDL_GL_CONTEXT_PROFILE_CORE) v = PSX_GL_CONTEXT_PROFILE_CORE;
    if (value) *value = v;
    return 1;
}

PsxGlContext* psx_sdl_gl_create_context(PsxSdlWindow* window)
{
    if (!window) {
        SDL_SetError("no window");
        return nullptr;
    }
    return reinterpret_cast<PsxGlContext*>(SDL_GL_CreateContext(win(window)));
}

PsxGlContext* psx_sdl_gl_create_shared_context(PsxSdlWindow* window)
{
    if (!window) {
        SDL_SetError("no window");
        return nullptr;
    }
    // SDL takes the context current on this thread as the one to share with, so it must be made
    // current first. The new context is current afterwards.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext c = SDL_GL_CreateContext(win(window));
    // Switched off whether or not the creation worked; left on, later contexts would share objects
    // too.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    return reinterpret_cast<PsxGlContext*>(c);
}

int psx_sdl_set_hint(const char* name, const char* value)
{
    // SDL also refuses a value when an environment variable has already set the hint, which gives
    // 0 here.
    return name && value && SDL_SetHint(name, value) == SDL_TRUE ? 1 : 0;
}

void psx_sdl_gl_delete_context(PsxGlContext* context)
{
    if (context) SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(context));
}

int psx_sdl_gl_make_current(PsxSdlWindow* window, PsxGlContext* context)
{
    return ok(SDL_GL_MakeCurrent(win(window), reinterpret_cast<SDL_GLContext>(context)));
}

void* psx_sdl_gl_get_proc_address(const char* name) { return name ? SDL_GL_GetProcAddress(name) : nullptr; }

int psx_sdl_gl_set_swap_interval(int interval) { return ok(SDL_GL_SetSwapInterval(interval)); }

int psx_sdl_gl_get_swap_interval(int* interval)
{
    // SDL2 answers 0 also when it cannot tell; without a current context
    // there is nothing to ask
    if (!SDL_GL_GetCurrentContext()) return 0;
    // The interval belongs to the current context, and the result is 1 even when the caller passes
    // null.
    if (interval) *interval = SDL_GL_GetSwapInterval();
    return 1;
}

void psx_sdl_gl_swap_window(PsxSdlWindow* window)
{
    if (window) SDL_GL_SwapWindow(win(window));
}

} // extern "C"
