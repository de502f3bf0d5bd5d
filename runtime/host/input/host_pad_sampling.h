// Once per VBlank, the host devices of both ports become one PsxNetPad per
// port in the emulated controller port: the capture of a port from its
// gamepad, keyboard or PlayStation Mouse, the mods' presentation policies
// and controller sources, developer input (every connected gamepad on
// port 1), the self-check's button override and the PSX_HOLD_PADS hold.
// Emulation thread only.
#pragma once
#include <stdint.h>

#include "psx_net_pad.h"

// The per-frame entry.
void sample_pad_into_sio(void);
// One port from its own device (with developer input on port 0);
// `suppress` gives a neutral pad of the right type, `raw` reports sticks and
// buttons as for an analog pad whatever the mode. True when the port
// produced a pad.
bool capture_pad_slot_view(int port, PsxNetPad* pad, bool suppress, bool raw);
// The port's own device only, for the netplay admission step; `seat` is
// the port's seat for the multitap rule.
bool capture_pad_slot_exclusive(int port, PsxNetPad* pad, int seat);
// A self-check button word on port 1; 0 (port 2 is never driven).
int apply_input_override_to_sio(uint16_t buttons);
void env_pad_hold_apply(void);
// PSX_DEV_INPUT: on for "1", "true", "yes", "on" (trimmed, any case).
bool dev_any_input_enabled(void);

// Policies, overrides, the local mouse and the gamepads developer input
// opened, back to a game start's state.
void host_pad_sampling_reset(void);
