// The launcher's window: SDL start-up, the one window with its OpenGL 3.3
// core context fitted to the display's usable area, the window's metrics
// (logical size, drawable pixels, UI scale, window-to-logical factor),
// presenting, the icon and closing. Main thread only.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_display.h"

struct LauncherPlatform {
    PsxSdlWindow* window;
    PsxGlContext* gl_context;
    int32_t logical_w, logical_h;
    int32_t pixel_w, pixel_h;
    float ui_scale;
    float coord_scale;
    uint8_t close_requested;
};

// Whether closing (or a failed open) shuts SDL down; on until told off.
void launcher_platform_set_quit_sdl(int quit);
// Opens the window (title null: "Launcher") sized for a logical w x h
// fitted to the usable area; w or h of 0 or less takes them as they are,
// without fitting or placement. Non-zero on success; on failure the record
// holds neither window nor context.
int launcher_platform_open(LauncherPlatform* p, const char* title, int32_t w, int32_t h);
void launcher_platform_refresh_metrics(LauncherPlatform* p);
void launcher_platform_present(LauncherPlatform* p);
void launcher_platform_close(LauncherPlatform* p);
// The window icon from an image file; nothing when it does not load.
void launcher_platform_set_icon(LauncherPlatform* p, const char* image_path);

// The initial window size for a request on a usable area (0 x 0: unknown),
// the fit of the window's creation.
struct LauncherSize {
    int32_t w, h;
};
LauncherSize launcher_platform_fit(int32_t req_w, int32_t req_h, int32_t usable_w, int32_t usable_h);
// "WxH" with both positive; 0 otherwise.
int launcher_platform_parse_bounds(const char* text, int32_t* w, int32_t* h);
