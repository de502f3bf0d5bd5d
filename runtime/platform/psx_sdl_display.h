// Displays, display modes, window placement, the mouse cursor and OpenGL
// context attributes in the shape of SDL3's calls, built on SDL2: what the
// live video settings use to switch fullscreen modes, size the window and
// measure the display. Display ids are SDL3-like: 0 means none. Functions
// that SDL3 gives a bool result return 1 on success and 0 on failure.
// Emulation thread, like SDL's video calls.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_video.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t PsxDisplayId;

typedef struct PsxDisplayMode {
    PsxDisplayId display;
    int w, h;
    float pixel_density; // 1 where SDL2 cannot tell
    float refresh_rate;  // Hz, 0 unknown
} PsxDisplayMode;

PsxDisplayId psx_sdl_get_primary_display(void);
PsxDisplayId psx_sdl_get_display_for_window(PsxSdlWindow* window);
int psx_sdl_get_display_bounds(PsxDisplayId display, PsxRect* out);
int psx_sdl_get_display_usable_bounds(PsxDisplayId display, PsxRect* out);
int psx_sdl_get_desktop_display_mode(PsxDisplayId display, PsxDisplayMode* out);
int psx_sdl_get_current_display_mode(PsxDisplayId display, PsxDisplayMode* out);
// The fullscreen mode nearest to w x h at refresh_rate (0 = any).
int psx_sdl_get_closest_fullscreen_display_mode(PsxDisplayId display, int w, int h, float refresh_rate,
                                                int include_high_density, PsxDisplayMode* out);

// The mode exclusive fullscreen uses; null means borderless desktop
// fullscreen. Taken by the next psx_sdl_set_window_fullscreen(window, 1).
int psx_sdl_set_window_fullscreen_mode(PsxSdlWindow* window, const PsxDisplayMode* mode);
int psx_sdl_set_window_fullscreen(PsxSdlWindow* window, int fullscreen);
int psx_sdl_restore_window(PsxSdlWindow* window);
int psx_sdl_maximize_window(PsxSdlWindow* window);
// Waits for pending window changes to take effect (nothing to wait for on SDL2).
int psx_sdl_sync_window(PsxSdlWindow* window);
int psx_sdl_set_window_bordered(PsxSdlWindow* window, int bordered);
int psx_sdl_set_window_resizable(PsxSdlWindow* window, int resizable);
int psx_sdl_set_window_position(PsxSdlWindow* window, int x, int y);
int psx_sdl_get_window_position(PsxSdlWindow* window, int* x, int* y);
int psx_sdl_set_window_size(PsxSdlWindow* window, int w, int h);
int psx_sdl_get_window_size_in_pixels(PsxSdlWindow* window, int* w, int* h);

int psx_sdl_cursor_visible(void);
int psx_sdl_show_cursor(void);
int psx_sdl_hide_cursor(void);

// OpenGL context attributes requested before a window is created.
enum {
    PSX_GL_DOUBLEBUFFER = 0,
    PSX_GL_STENCIL_SIZE,
    PSX_GL_CONTEXT_MAJOR_VERSION,
    PSX_GL_CONTEXT_MINOR_VERSION,
    PSX_GL_CONTEXT_PROFILE_MASK,
};
#define PSX_GL_CONTEXT_PROFILE_CORE 0x0001
int psx_sdl_gl_set_attribute(int attribute, int value);
int psx_sdl_gl_get_attribute(int attribute, int* value);

// An OpenGL context on a window made with PSX_WINDOW_OPENGL. Null (and
// the reason in psx_sdl_get_error) when it cannot be made.
typedef struct PsxGlContext PsxGlContext;
PsxGlContext* psx_sdl_gl_create_context(PsxSdlWindow* window);
void psx_sdl_gl_delete_context(PsxGlContext* context);
// A second context on the window sharing objects with the current one
// (the attribute is set for the creation only); null with the reason in
// psx_sdl_get_error.
PsxGlContext* psx_sdl_gl_create_shared_context(PsxSdlWindow* window);
// Sets an SDL hint by name; 1 when SDL took it.
int psx_sdl_set_hint(const char* name, const char* value);
// context null releases the current one.
int psx_sdl_gl_make_current(PsxSdlWindow* window, PsxGlContext* context);
// May be non-null for names the driver lacks (GLX): the caller checks the
// context's version or extensions.
void* psx_sdl_gl_get_proc_address(const char* name);
// 0 off, 1 on, -1 adaptive.
int psx_sdl_gl_set_swap_interval(int interval);
int psx_sdl_gl_get_swap_interval(int* interval);
void psx_sdl_gl_swap_window(PsxSdlWindow* window);

#ifdef __cplusplus
}
#endif
