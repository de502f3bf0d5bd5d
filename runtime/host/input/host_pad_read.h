// Reading host gamepads through a map: the console button word in the
// analog style (buttons and triggers only) or the digital style (stick
// directions too, the left stick driving the d-pad), the stick bytes of a
// port's gamepad, the mapped d-pad test, and the walk over every connected
// gamepad that developer input and the input guard make (gamepads SDL has
// not opened yet are opened and stay open). Emulation thread only.
#pragma once
#include <stdint.h>

#include "host/input/host_players.h"

enum class PadStyle { analog, digital };

// Active-low console buttons; 0xFFFF without a gamepad. A button source
// whose bit is set in `exclude` never counts.
uint16_t controller_pad_buttons(const PsxButtonMapArray& map, PsxSdlGamepad* gamepad, int32_t threshold,
                                uint32_t exclude, PadStyle style);
// The four stick bytes of the player's open gamepad (left analog through
// the stick conversion while ls_* hold their default sources, else driven
// digitally by them; the same for the right stick).
void pad_sticks_for(const PlayerInput& player, uint8_t sticks[4]);
// Any d-pad entry pressed by a button or trigger source.
bool controller_mapped_dpad_active(const PsxButtonMapArray& map, PsxSdlGamepad* gamepad, int32_t threshold);
double left_stick_length(PsxSdlGamepad* gamepad);

// Calls fn for every connected gamepad in SDL's order; stops early when fn
// returns true, and then returns true.
template <class Fn>
bool for_each_connected_gamepad(Fn&& fn);
PsxSdlGamepad* host_gamepad_at(int index); // the index-th joystick as an open gamepad, or null
int host_joystick_count(void);

// Every connected gamepad's converted sticks over `sticks` (later ones win;
// a centred stick writes nothing).
void dev_any_controller_sticks(uint8_t sticks[4]);
// Any button 0..25 of any connected gamepad held.
int host_any_gamepad_button_held(void);
// Closes the gamepads opened on demand (shut-down, tests).
void host_pad_read_close_on_demand(void);

template <class Fn>
bool for_each_connected_gamepad(Fn&& fn)
{
    const int n = host_joystick_count();
    for (int i = 0; i < n; ++i) {
        PsxSdlGamepad* g = host_gamepad_at(i);
        if (g && psx_sdl_gamepad_connected(g) && fn(g)) return true;
    }
    return false;
}
