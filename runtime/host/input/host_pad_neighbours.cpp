// The neutral row of the host pads' neighbour table.
#include "host/input/host_pad_neighbours.h"

#include "host/menu/host_services.h"

namespace {

// Supplies fallback answers for a table of function pointers and holds the pointer to the table in
// force. Callers go through host_pad_neighbours(), so swapping that one pointer redirects them at
// once, and a reset points it back at the constant row.
int no() { return 0; }
int no_int(int) { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_text(const char*) {}
int32_t no_instance(int) { return -1; }
uint32_t no_buttons(int) { return 0; }
int centred(int, int) { return 0; }
int rumble_refused(int, uint16_t, uint16_t, uint32_t) { return -1; }
// Pad words are active-low, so set bits mean released; returning 0 here would read as sixteen held
// buttons.
uint16_t nothing_pressed(int) { return 0xFFFF; }
int no_shortcut(int, int) { return 0; }
uint16_t nothing_bound(const uint8_t*, int) { return 0xFFFF; }

const HostPadNeighbours kNeutral = {
    .refresh_player_devices = nothing,
    .close_player = ignore_int,
    .player_device_kind = no_int,
    .player_gamepad_open = no_int,
    .player_gamepad_connected = no_int,
    .player_gamepad_instance = no_instance,
    .player_gamepad_buttons = no_buttons,
    .player_gamepad_axis = centred,
    .player_gamepad_rumble = rumble_refused,
    .player_mapped_pad_word = nothing_pressed,
    .any_gamepad_button_held = no,
    .offline_pad_count = no,
    .hotkey_shortcut_down = no_shortcut,
    .keybinds_pad_word = nothing_bound,
    .keybinds_init = ignore_text,
    .load_input_config = ignore_text,
    .input_sink_dispatch = psx_host_input_sink_dispatch,
    .set_ui_capture = psx_host_set_ui_capture,
};

// Starts at the neutral row and is set back to it when a null is installed, so callers can use the
// pointer unchecked.
const HostPadNeighbours* s_row = &kNeutral;

} // namespace

const HostPadNeighbours* host_pad_neighbours(void) { return s_row; }
void host_pad_neighbours_set(const HostPadNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_pad_neighbours_reset(void) { s_row = &kNeutral; }
const HostPadNeighbours* host_pad_neighbours_neutral(void) { return &kNeutral; }
