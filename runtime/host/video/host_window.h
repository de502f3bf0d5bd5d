// The game window the start-up sequence opened (null when headless or not
// yet open), as the frame, the presenters and the pause loops see it.
#pragma once
#include "platform/psx_sdl_video.h"

#ifdef __cplusplus
extern "C" {
#endif

PsxSdlWindow* host_window(void);
// Start-up hands the window over; null forgets it (shut-down).
void host_window_set(PsxSdlWindow* window);
// True while the window has the keyboard focus, or when there is none.
int host_window_focused_or_absent(void);

#ifdef __cplusplus
}
#endif
