// What the VBlank frame, the present step, the software presenter, the
// present ring and the mods' setters ask of the widescreen layer: the
// projection refresh, whether this picture shows native 4:3, the native
// widescreen mode with its extra width, the display width, the debug
// record the present ring keeps, and the automatic proportional UI. The
// neutral row answers as a build without the widescreen layer: nothing
// wide, no extra width, an empty debug record; the projection refresh is
// built (the display aspect's widescreen step) and the neutral row calls
// it. The widescreen layer installs its own row.
#pragma once
#include <stdint.h>

// The widescreen layer's debug record as the present ring stores it.
typedef struct HostWsDebug {
    uint8_t game_mode;
    uint8_t native_43;
    uint8_t last_flag;
    uint64_t tag_stamp; // frame of the last tag
    uint32_t gte_prev_verts;
    uint32_t ovh_prev;
} HostWsDebug;

typedef struct HostWidescreenNeighbours {
    void (*ws_refresh_projection)(void);
    int (*ws_present_native_43)(void);
    int (*ws_native_wide_active)(void);
    int (*ws_nw_extra)(void);
    int (*ws_display_width)(void);
    void (*ws_debug_record)(HostWsDebug* out);
    void (*ws_set_auto_ui_proportional)(int mode);
} HostWidescreenNeighbours;

// The row in force (never null).
const HostWidescreenNeighbours* host_widescreen_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_widescreen_neighbours_set(const HostWidescreenNeighbours* row);
void host_widescreen_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostWidescreenNeighbours* host_widescreen_neighbours_neutral(void);
