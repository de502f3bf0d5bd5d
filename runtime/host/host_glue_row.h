// What the launcher bridge, the menu host, the load probes and dynamic
// resolution use of the host's own frame-side units: the host pause depth,
// the live video settings with their boot record and applied values, the
// window (its SDL handle, GL context, pixel size, display height and
// title), whether presentation fast-forwards, the internal-resolution
// request and its dynamic-resolution settings, and the orderly shut-down.
// The neutral row answers as a run without a window whose settings are the
// defaults; the frame units install theirs.
#pragma once
#include <stdint.h>

#include "psx_menu_host.h"

struct SDL_Window;

typedef struct HostGlueRow {
    int (*pause_depth)(void);
    void (*video_current)(PsxHostVideoSettings* out);
    void (*video_boot)(PsxHostVideoSettings* out);
    // taken under the applied-resolution lock
    void (*video_applied)(int32_t* internal_resolution, int32_t* supersample_milli);
    struct SDL_Window* (*window)(void);
    void* (*gl_context)(void);
    // 0 without a window
    int (*window_pixel_size)(int* width, int* height);
    int (*display_pixel_height)(void); // 0 unknown
    const char* (*window_title)(void);
    void (*set_window_title)(const char* title);
    int (*presentation_fast_forward)(void);
    int (*effective_internal_resolution)(void); // -2 reported as -1
    int (*reference_lines)(void);
    int (*match_max_lines)(void);
    int (*dynres_wanted)(void);    // PSX_DYNRES when set, else the configuration
    int (*dynres_min_lines)(void); // PSX_DYNRES_MIN when set, else the configuration
    void (*shutdown_runtime)(void);
} HostGlueRow;

const HostGlueRow* host_glue_row(void);
void host_glue_row_set(const HostGlueRow* row); // null restores the neutral row
const HostGlueRow* host_glue_row_neutral(void);
