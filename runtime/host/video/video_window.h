// The game window's modes and size: fullscreen switching (windowed,
// borderless desktop, exclusive) with what windowed mode returns to, the
// default window size for an aspect, the display's pixel height that the
// resolution logic matches, and the OpenGL context attributes asked for
// before the window exists. Emulation thread.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_display.h"

#ifdef __cplusplus
extern "C" {
#endif

// The mode in force and what leaving fullscreen puts back.
typedef struct PsxWindowFullscreen {
    int32_t mode; // 0 windowed, 1 borderless desktop, 2 exclusive
    int32_t x, y, w, h;
    uint8_t was_maximised, bordered, resizable, cursor_visible;
} PsxWindowFullscreen;

const PsxWindowFullscreen* psx_window_fullscreen_state(void);
int psx_window_fullscreen_mode(void);
// Forgets the mode (windowed) and the remembered placement.
void psx_window_fullscreen_reset(void);
// 0 on success (also when the mode is already in force), -1 on failure,
// without a window or for a mode above 2; a failure keeps the mode.
int psx_window_fullscreen_set(PsxSdlWindow* window, int mode);

// 1 when `candidate` may replace the desktop mode for an exclusive
// fullscreen at `hz`: same size as the desktop, refresh within 0.2 %.
int psx_exclusive_mode_accepts(const PsxDisplayMode* desktop, double hz, const PsxDisplayMode* candidate);
// PSX_EXCLUSIVE_REFRESH_HZ when it holds a number from 30 to 1000, else 0.
double psx_exclusive_refresh_hz(void);

// Default window size for num:den on a usable area of uw x uh (either 0
// when unknown): *w below 1 means "not configured". Returns the height.
int psx_window_size_for_bounds(int* w, int num, int den, int uw, int uh);
// The same on the primary display's usable area; *h takes the height too.
int clamp_window_aspect(int* w, int* h, int num, int den);

// Pixel height of the window's display (the primary one without a
// window), 0 when unknown.
int psx_sdl_display_pixel_height(PsxSdlWindow* window);

// OpenGL 3.3 core profile, double buffered, 8 stencil bits.
void configure_core_gl_context_attributes(void);

#ifdef __cplusplus
}
#endif
