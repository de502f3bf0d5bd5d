// The neutral row of the controller port's neighbour table.
#include "host/input/host_port_neighbours.h"

namespace {

// Inert handlers fill one constant row of function pointers, and a single file-level pointer says
// which row is in force. Callers fetch that pointer through the getter, so a newly installed row
// takes effect the next time they ask. The setter keeps the address without copying the row; null
// or a reset leads back to the constant row, so the getter has an answer before anything is
// installed.
int no() { return 0; }
int no_int(int) { return 0; }
void nothing() {}
void ignore_int(int) {}
void ignore_pad(int, int) {}
void ignore_analog(int, int, int, int, int, int) {}
uint8_t no_rumble(int, uint8_t* small, uint8_t* large)
{
    // The outputs are cleared as well as the result, so a caller that reads them without testing
    // the return sees motors at rest.
    if (small) *small = 0;
    if (large) *large = 0;
    return 0;
}
int no_jogcon(int, uint8_t* command, uint8_t* strength)
{
    if (command) *command = 0;
    if (strength) *strength = 0;
    return 0;
}
int override_port1_only(uint16_t) { return 0; }
int no_override_mode(int) { return -1; }

const HostPortNeighbours kNeutral = {
    .sio_set_pad_state_slot = ignore_pad,
    .sio_get_pad_rumble = no_rumble,
    .sio_get_pad_analog = no_int,
    .sio_get_pad_jogcon_motor = no_jogcon,
    .sio_set_multitap = ignore_int,
    .sio_get_multitap = no,
    .sio_pad_on_multitap = no_int,
    .sio_get_multitap_analog = no,
    .sio_set_pad_config_capable = ignore_pad,
    .sio_set_pad_analog = ignore_analog,
    .sample_pad_into_sio = nothing,
    .apply_input_override_to_sio = override_port1_only,
    .env_pad_hold_apply = nothing,
    .mod_controller_source_begin_frame = nothing,
    .mod_controller_mode_override = no_override_mode,
};

const HostPortNeighbours* s_row = &kNeutral;

} // namespace

const HostPortNeighbours* host_port_neighbours(void) { return s_row; }
void host_port_neighbours_set(const HostPortNeighbours* row) { s_row = row ? row : &kNeutral; }
void host_port_neighbours_reset(void) { s_row = &kNeutral; }
const HostPortNeighbours* host_port_neighbours_neutral(void) { return &kNeutral; }
