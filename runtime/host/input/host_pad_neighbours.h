// What the frame-loop units (frame input, pauses, hotkeys, the event pump),
// the in-game menu host and start-up ask of the host's pads and key
// bindings (players 0 and 1): the player devices, gamepad state and
// rumble, the mapped pad word, hotkey shortcuts, the bindings and the
// input configuration, and the host's input sink with the UI capture.
// The neutral row answers as a build without the pad wiring: no devices,
// nothing held or bound, rumble refused; the input sink and UI capture are
// built and asked themselves. The input wiring (host_input_install)
// installs its entries over a copy of the row in force and puts the
// previous row back when it is uninstalled.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_events.h"

typedef struct HostPadNeighbours {
    // player devices and gamepads
    void (*refresh_player_devices)(void);
    void (*close_player)(int player);
    int (*player_device_kind)(int player); // 0 none, 1 keyboard, 2 gamepad, 3 mouse
    int (*player_gamepad_open)(int player);
    int (*player_gamepad_connected)(int player);
    int32_t (*player_gamepad_instance)(int player);
    uint32_t (*player_gamepad_buttons)(int player); // bit n: gamepad button n held
    int (*player_gamepad_axis)(int player, int axis);
    // 0 on success
    int (*player_gamepad_rumble)(int player, uint16_t low, uint16_t high, uint32_t ms);
    uint16_t (*player_mapped_pad_word)(int player); // active-low, claimed buttons left out
    int (*any_gamepad_button_held)(void);
    int (*offline_pad_count)(void);
    // key bindings and the input configuration
    int (*hotkey_shortcut_down)(int which, int code);
    uint16_t (*keybinds_pad_word)(const uint8_t* keys, int pad);
    void (*keybinds_init)(const char* argv0);
    void (*load_input_config)(const char* argv0);
    // the host's input sink and the UI's capture of input
    int (*input_sink_dispatch)(const PsxEvent* event);
    void (*set_ui_capture)(int on);
} HostPadNeighbours;

// The row in force (never null).
const HostPadNeighbours* host_pad_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_pad_neighbours_set(const HostPadNeighbours* row);
void host_pad_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostPadNeighbours* host_pad_neighbours_neutral(void);
