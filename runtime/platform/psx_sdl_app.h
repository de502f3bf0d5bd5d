// The whole-SDL calls of a program that owns its own window (the launcher):
// start-up of the video, controller and sensor subsystems together, the
// full shut-down, the runtime's version, window border sizes and the
// display scale of a window. SDL3-shaped over SDL2. Main thread only.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_video.h"

#ifdef __cplusplus
extern "C" {
#endif

// Marks main as ready and starts video, game controllers and sensors; 1 on
// success, else 0 with the reason from psx_sdl_get_error.
int psx_sdl_init_app(void);
// Shuts every SDL subsystem down.
void psx_sdl_quit(void);
// 1 while SDL's video subsystem runs.
int psx_sdl_video_running(void);
// The linked runtime's version as SDL3 numbers it: major * 1000000 +
// minor * 1000 + patch; and its source revision ("" when unknown).
int psx_sdl_get_version(void);
const char* psx_sdl_get_revision(void);
// Depth-buffer bits of the next GL context.
int psx_sdl_gl_set_depth_size(int bits);
// The decoration around a window; 0 (all four set to 0) when unknown.
int psx_sdl_get_window_borders_size(PsxSdlWindow* window, int* top, int* left, int* bottom, int* right);
// Pixels per window unit (SDL2 has no display scale of its own: the
// drawable-to-window ratio); 0 when unknown.
float psx_sdl_get_window_display_scale(PsxSdlWindow* window);
// Centres the window on its display.
int psx_sdl_center_window(PsxSdlWindow* window);

#ifdef __cplusplus
}
#endif
