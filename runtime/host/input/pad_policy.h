// The mods' controller presentation policies (asked each frame whether a
// port presents an analog or a digital pad) and fixed mode overrides, one of
// each per port, and the resolution of a port's mode through its policy.
// Emulation thread only.
#pragma once
#include <stdint.h>

#include "host/input/host_players.h"
#include "psx_mod_input.h"

struct ModControllerPolicy {
    VUDIvoControllerPolicyFn fn;
    int32_t initial_mode;   // 1 or 2
    int32_t config_capable; // 0 or 1
};

extern ModControllerPolicy g_mod_controller_policy[2];
extern int32_t g_mod_controller_mode_override[2]; // -1 none, else 1 or 2

// What one resolution may consult.
struct PadSources {
    bool device;        // the port has a device
    bool keyboard;      // consult the keyboard d-pad
    bool every_gamepad; // developer input: every connected gamepad counts
};

// The mode (1 or 2) a port presents: `base_mode` without a policy, else the
// policy's answer when it is 1 or 2.
int controller_policy_resolve_mode(int port, int player_number, int base_mode, const PadSources& sources,
                                   const PlayerInput& player, uint16_t buttons, const uint8_t sticks[4]);
// Asks port's policy with a prepared query; `mode` when the answer is bad.
int controller_policy_ask(int port, const VUDIvoControllerPolicyQuery& query, int mode);

// Both policies {none, 1, 0} and both overrides -1 (every game start).
void mod_controller_policy_reset(void);
