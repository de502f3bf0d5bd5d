// What the host reads back from the pads: buttons, sticks, NeGcon values,
// unreported mouse motion, the analog lock, and the motor levels the guest
// sent for rumble and JogCon force feedback. A bad port reads as neutral.
#include <cstring>

#include "devices/pads/pad_internal.h"
#include "devices/pads/pad_port.h"

extern "C" {

int sio_get_pad_analog(uint32_t port) { return port < kPadPorts ? pad_analog[port] : 0; }

uint32_t sio_get_pad_buttons(void) { return pad_buttons[0]; }

uint32_t sio_get_pad_buttons_slot(uint32_t port) { return port < kPadPorts ? pad_buttons[port] : 0xFFFFFFFFu; }

int sio_get_pad_mode_locked(uint32_t port) { return port < kPadPorts ? analog_mode_locked[port] : 0; }

void sio_get_pad_sticks(uint32_t port, uint8_t out[4])
{
    if (!out) return;
    if (port < kPadPorts) std::memcpy(out, pad_stick[port], 4);
    else std::memset(out, 0x80, 4);
}

void sio_get_pad_negcon(uint32_t port, uint8_t out[3])
{
    if (!out) return;
    if (port < kPadPorts) std::memcpy(out, pad_negcon_analog[port], 3);
    else std::memset(out, 0, 3);
}

void sio_get_pad_mouse(uint32_t port, int32_t* dx, int32_t* dy)
{
    const bool ok = port < kPadPorts;
    if (dx) *dx = ok ? pad_mouse_dx[port] : 0;
    if (dy) *dy = ok ? pad_mouse_dy[port] : 0;
}

void sio_get_pad_rumble(uint32_t port, uint8_t* small_motor, uint8_t* large_motor)
{
    const bool on = pad_port_connected(port);
    if (small_motor) *small_motor = on ? pad_rumble_small[port] : 0;
    if (large_motor) *large_motor = on ? pad_rumble_large[port] : 0;
}

void sio_get_pad_jogcon_motor(uint32_t port, uint8_t* command, uint8_t* strength)
{
    const bool on = pad_port_connected(port) && pad_analog[port] == 2;
    if (command) *command = on ? pad_jogcon_motor_command[port] : 0;
    if (strength) *strength = on ? pad_jogcon_motor_strength[port] : 0;
}

}  // extern "C"
