// The hidden OpenGL window the GL benchmarks draw in: SDL video, a core
// 3.3 context request and a 64 x 64 hidden window; null (the reason
// printed with the benchmark's name) when there is none.
#pragma once
#include <stdio.h>

#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"

inline PsxSdlWindow* bench_gl_window(const char* bench)
{
    char err[256] = {};
    if (!psx_sdl_video_init(err, sizeof err)) {
        fprintf(stderr, "%s: no video: %s\n", bench, err);
        return nullptr;
    }
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_PROFILE_MASK, PSX_GL_CONTEXT_PROFILE_CORE);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MAJOR_VERSION, 3);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MINOR_VERSION, 3);
    PsxSdlWindow* window = psx_sdl_create_window("bench", 64, 64, PSX_WINDOW_OPENGL | PSX_WINDOW_HIDDEN);
    if (!window) fprintf(stderr, "%s: no OpenGL window: %s\n", bench, psx_sdl_get_error());
    return window;
}
