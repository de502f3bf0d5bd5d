// What the frame-loop units (the VBlank frame, pauses, hotkeys, frame
// input, pacing, the present step, audio output, the mice, the disc tray),
// the launcher settings and the in-game menu host ask of the in-game menus
// and on-screen messages: messages and the status line, the SDL drawer,
// volume, the key map, the runtime menu, the save-state panel and the
// built-in menu provider. The neutral row answers as a build without the
// menus: no messages, full volume, no bindings, nothing open, no provider.
// The menus' wiring (host_menu_rows_install) and the save-state wiring
// (host_state_rows_install) each install their entries over a copy of the
// row in force.
#pragma once
#include <stdint.h>

#include "psx_menu_host.h"
#include "platform/psx_sdl_video.h"

typedef struct HostMenuNeighbours {
    // on-screen messages
    void (*osd_push)(const char* text, int ms);
    void (*osd_set_status)(const char* text);
    void (*osd_draw_sdl)(PsxSdlRenderer* renderer);
    // volume
    int (*volume_get)(void);
    void (*volume_set)(int percent);
    void (*volume_adjust)(int delta);
    // the key map
    int (*keymap_match_event)(int action, int key, int scancode, int mods);
    int (*keymap_down)(int action, const uint8_t* keys, int mods);
    // the runtime menu and its built-in provider
    int (*runtime_menu_open)(void);
    int (*runtime_menu_is_open)(void);
    void (*runtime_menu_close)(void);
    void (*runtime_menu_input)(int code, int repeat);
    void (*runtime_menu_set_fallback_enabled)(int on);
    const PsxMenuProvider* (*menu_builtin_provider)(void);
    // the save-state panel
    void (*savestate_menu_set_state)(int open, int slot);
    void (*savestate_menu_note_slots_changed)(void);
} HostMenuNeighbours;

// The row in force (never null).
const HostMenuNeighbours* host_menu_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_menu_neighbours_set(const HostMenuNeighbours* row);
void host_menu_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostMenuNeighbours* host_menu_neighbours_neutral(void);
