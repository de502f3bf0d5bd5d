// A hidden window with a core 3.3 context for the GL tests; nullptr when
// there is no display or no GL.
#pragma once

#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"

namespace psxtest {

inline PsxSdlWindow* open_gl_window(const char* title, int w, int h)
{
    char err[256] = {};
    if (!psx_sdl_video_init(err, sizeof err)) return nullptr;
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_PROFILE_MASK, PSX_GL_CONTEXT_PROFILE_CORE);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MAJOR_VERSION, 3);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MINOR_VERSION, 3);
    return psx_sdl_create_window(title, w, h, PSX_WINDOW_OPENGL | PSX_WINDOW_HIDDEN);
}

} // namespace psxtest
