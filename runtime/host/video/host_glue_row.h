// What the menu host and dynamic resolution read of the live video
// settings and the internal resolution: the applied resolution (kept under
// the applied-resolution lock), the display's pixel height, and the
// internal-resolution request with its dynamic-resolution settings. The
// built-in row asks the video units; tests put their own answers in its
// place.
#pragma once
#include <stdint.h>

typedef struct HostGlueRow {
    // taken under the applied-resolution lock
    void (*video_applied)(int32_t* internal_resolution, int32_t* supersample_milli);
    int (*display_pixel_height)(void); // 0 unknown
    int (*effective_internal_resolution)(void); // -2 reported as -1
    int (*reference_lines)(void);
    int (*match_max_lines)(void);
    int (*dynres_wanted)(void);    // PSX_DYNRES when set, else the configuration
    int (*dynres_min_lines)(void); // PSX_DYNRES_MIN when set, else the configuration
} HostGlueRow;

const HostGlueRow* host_glue_row(void);
void host_glue_row_set(const HostGlueRow* row); // null restores the built-in row
// The built-in row, for tests that replace a few entries only.
const HostGlueRow* host_glue_row_neutral(void);
