// What the frame-loop units (frame input, pad sampling, load acceleration),
// start-up and the launcher bridge ask of the controller port and of what
// drives it: the port's pad slots, rumble, analog and JogCon state, the
// multitap, and the per-frame sampling, overrides, held pads and the mods'
// controller sources and pad modes. The neutral row answers as a build
// without the port's wiring: no rumble, digital pads, no multitap, nothing
// sampled or overridden, no mod pad mode. The input wiring
// (host_input_install) installs its entries over a copy of the row in
// force and puts the previous row back when it is uninstalled.
#pragma once
#include <stdint.h>

typedef struct HostPortNeighbours {
    // controller port
    void (*sio_set_pad_state_slot)(int port, int word);
    uint8_t (*sio_get_pad_rumble)(int port, uint8_t* small, uint8_t* large);
    int (*sio_get_pad_analog)(int port);
    int (*sio_get_pad_jogcon_motor)(int port, uint8_t* command, uint8_t* strength);
    void (*sio_set_multitap)(int on);
    int (*sio_get_multitap)(void);
    int (*sio_pad_on_multitap)(int port);
    int (*sio_get_multitap_analog)(void);
    void (*sio_set_pad_config_capable)(int port, int capable);
    void (*sio_set_pad_analog)(int port, int mode, int lx, int ly, int rx, int ry);
    // what drives the port each frame
    void (*sample_pad_into_sio)(void);
    // drives port 1 with a pad word; 1 when port 2 was driven as well
    int (*apply_input_override_to_sio)(uint16_t word);
    void (*env_pad_hold_apply)(void);
    void (*mod_controller_source_begin_frame)(void);
    // a mod's pad mode for a port, -1 none
    int (*mod_controller_mode_override)(int port);
} HostPortNeighbours;

// The row in force (never null).
const HostPortNeighbours* host_port_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_port_neighbours_set(const HostPortNeighbours* row);
void host_port_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostPortNeighbours* host_port_neighbours_neutral(void);
