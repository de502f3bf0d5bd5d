// What the frame-loop units (the VBlank frame, pauses, hotkeys, frame
// input) ask of the mice: the local mouse (live, begin, events, reset,
// installed) and the console mouse (begin, events, release, enabled, input
// reset). The neutral row answers as a build without either: not live,
// not installed or enabled, every event left to others.
#pragma once

#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_video.h"

typedef struct HostMouseNeighbours {
    // the local mouse
    int (*local_mouse_live)(void);
    void (*local_mouse_begin)(PsxSdlWindow* window, int live);
    int (*local_mouse_event)(const PsxEvent* event);
    void (*local_mouse_reset)(void);
    int (*local_mouse_installed)(void);
    // the console mouse
    void (*ps_mouse_begin)(PsxSdlWindow* window, int live);
    int (*ps_mouse_event)(const PsxEvent* event);
    void (*ps_mouse_release)(void);
    int (*ps_mouse_enabled)(void);
    void (*ps_mouse_input_reset)(void);
} HostMouseNeighbours;

// The row in force (never null).
const HostMouseNeighbours* host_mouse_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_mouse_neighbours_set(const HostMouseNeighbours* row);
void host_mouse_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostMouseNeighbours* host_mouse_neighbours_neutral(void);
