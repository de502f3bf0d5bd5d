// The game window handle.
#include "host/video/host_window.h"

namespace {
// Stores the window pointer without ever destroying it; the focus query reports a missing window
// as focused.
PsxSdlWindow* s_window;
}

extern "C" {

PsxSdlWindow* host_window(void) { return s_window; }
void host_window_set(PsxSdlWindow* window) { s_window = window; }

int host_window_focused_or_absent(void)
{
    return !s_window || (psx_sdl_get_window_flags(s_window) & PSX_WINDOW_INPUT_FOCUS) != 0;
}

} // extern "C"
