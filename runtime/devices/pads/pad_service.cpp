// The host's side of the pads: plugging, applying a frame's PsxNetPad
// sample (buttons, sticks, NeGcon values, mouse motion, type request), the
// immediate setters start-up uses, and reading back the sample.
#include <cstring>

#include "devices/pads/pad_internal.h"
#include "devices/pads/pad_port.h"
#include "psx_guest_clock.h"

namespace {

// Motion older than a quarter of a second that the guest never polled is dropped.
constexpr uint64_t kMouseWindowCycles = PSX_CYCLES_PER_SECOND / 4;
// Both limits are thirty polls' worth of motion (30 * -128 and 30 * 127), so a full backlog drains
// in thirty mouse reads and fits the int16_t fields.
constexpr int32_t kMouseMin = -3840;
constexpr int32_t kMouseMax = 3810;

constexpr PsxNetPad kNeutral = {0xFFFF, {0x80, 0x80, 0x80, 0x80}, 0, 0};
// Written by psx_pad_apply_to_sio alone: the immediate setters change the live pad without
// changing what sio_pad_get_sample returns.
PsxNetPad s_last_sample[kPadPorts] = {kNeutral, kNeutral};

// The motor map stays, so the next read command can set levels again.
void stop_motors(uint32_t port)
{
    pad_rumble_small[port] = pad_rumble_large[port] = 0;
}

void clear_jogcon(uint32_t port)
{
    pad_jogcon_last_steering[port] = 0;
    pad_jogcon_motor_command[port] = pad_jogcon_motor_strength[port] = 0;
}

void set_sticks(uint32_t port, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry)
{
    pad_stick[port][0] = lx;
    pad_stick[port][1] = ly;
    pad_stick[port][2] = rx;
    pad_stick[port][3] = ry;
}

void set_negcon(uint32_t port, uint8_t a0, uint8_t a1, uint8_t a2)
{
    pad_negcon_analog[port][0] = a0;
    pad_negcon_analog[port][1] = a1;
    pad_negcon_analog[port][2] = a2;
}

void request_type(uint32_t port, uint32_t type)
{
    if (type > 4) type = 0;
    // Configuration support comes on at once, before the type itself settles.
    if (type == 2) pad_supports_config[port] = 1;
    if (type == 1 && pad_supports_config[port] && !g_pad_legacy_cfg) {
        // A DualShock's mode is its program's to switch (command 0x44), as on
        // a console: the host's analog request names the pad, not the mode.
        // Another kind of pad before it becomes one in digital mode.
        pad_analog_device[port] = 1;
        // Types 0 and 1 need no change, so an older request is cancelled; a JogCon, NeGcon or
        // mouse is asked to become digital first, and 0x44 can then raise it to analog.
        pad_type_req[port] = pad_analog[port] <= 1 ? (int8_t)-1 : (int8_t)0;
        return;
    }
    // Asking for the current type also withdraws an older request.
    pad_type_req[port] = type == pad_analog[port] ? (int8_t)-1 : (int8_t)type;
}

int16_t clamp_motion(int64_t v) { return (int16_t)(v < kMouseMin ? kMouseMin : v > kMouseMax ? kMouseMax : v); }

void add_mouse(uint32_t port, int32_t dx, int32_t dy, uint16_t buttons)
{
    // The current type counts here, not the requested one, so a sample that asks for a mouse has
    // its motion dropped until the request settles at an idle byte.
    if (pad_analog[port] != 4) return;
    const uint64_t now = psx_get_cycle_count();
    // 64-bit sums: the caller's motion is unbounded before the clamp
    int64_t x = dx, y = dy;
    // The window starts at the last guest poll or the last expiry, and further motion does not
    // extend it. Motion arriving 0.1 s after the start adds to the backlog; at 0.3 s it replaces
    // it.
    if (now - pad_mouse_clear_ref[port] < kMouseWindowCycles) {
        x += pad_mouse_dx[port];
        y += pad_mouse_dy[port];
    } else {
        pad_mouse_btn[port] = 0;
        pad_mouse_clear_ref[port] = now;
    }
    // The button bits are active low: 0xFBFF has bit 10 clear and gives 1, left held.
    const uint8_t held = (uint8_t)(((buttons & (1u << 10)) ? 0 : 1) | ((buttons & (1u << 11)) ? 0 : 2));
    pad_mouse_dx[port] = clamp_motion(x);
    pad_mouse_dy[port] = clamp_motion(y);
    pad_mouse_btn[port] |= held;
    pad_mouse_held[port] = held;
}

}  // namespace

extern "C" {

// Unplugging keeps the type, configuration mode, lock and motor map, so the pad still has them
// when it is plugged in again.
void sio_set_pad_connected(uint32_t port, int connected)
{
    if (port >= kPadPorts) return;
    if (connected) {
        pad_connected |= (uint8_t)(1u << port);
        return;
    }
    pad_connected &= (uint8_t)~(1u << port);
    stop_motors(port);
    clear_jogcon(port);
    pad_clear_mouse(port);
}

void sio_connect_pad(uint32_t port)
{
    if (port < kPadPorts) pad_connected |= (uint8_t)(1u << port);
}

int sio_get_pad_connected(uint32_t port) { return pad_port_connected(port) ? 1 : 0; }

void sio_set_pad_config_capable(uint32_t port, int capable)
{
    if (port >= kPadPorts) return;
    pad_supports_config[port] = capable ? 1 : 0;
    if (!capable) {
        pad_in_config[port] = 0;
        stop_motors(port);
    }
}

void psx_pad_apply_to_sio(uint32_t port, const PsxNetPad* sample)
{
    if (!sample || port >= kPadPorts) return;
    if (sio_pad_on_multitap(port) && !sio_get_multitap_analog()) sio_set_pad_config_capable(port, 0);
    s_last_sample[port] = *sample;
    const uint8_t* a = sample->axes;
    pad_buttons[port] = sample->buttons;
    switch (sample->type) {
    case 4:
        set_sticks(port, 0x80, 0x80, 0x80, 0x80);
        set_negcon(port, 0, 0, 0);
        request_type(port, 4);
        // The axis bytes are signed deltas here: 0xFF moves by -1.
        add_mouse(port, (int8_t)a[0], (int8_t)a[1], sample->buttons);
        break;
    case 3:
        set_sticks(port, a[0], 0x80, 0x80, 0x80);
        // Stored in the order command_negcon sends them after the steering byte, which it takes
        // from stick byte 0; axis 1 goes last.
        set_negcon(port, a[2], a[3], a[1]);
        request_type(port, 3);
        break;
    default:
        set_sticks(port, a[0], a[1], a[2], a[3]);
        set_negcon(port, 0, 0, 0);
        // Type 4 was handled above, so this turns 5 and up into digital.
        request_type(port, sample->type > 3 ? 0 : sample->type);
        break;
    }
}

int sio_pad_get_sample(uint32_t port, PsxNetPad* out)
{
    if (!out || port >= kPadPorts) return 0;
    *out = s_last_sample[port];
    return 1;
}

void sio_set_pad_type(uint32_t port, uint32_t type, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry)
{
    if (port >= kPadPorts) return;
    if (type > 4) type = 0;
    if (type == 2) pad_supports_config[port] = 1;
    // Takes effect even while the lock or configuration mode would hold back a request.
    pad_commit_type(port, type);
    pad_type_req[port] = -1;
    set_sticks(port, lx, ly, rx, ry);
}

// Does not go through pad_commit_type: a JogCon turned analog keeps its steering and motor values,
// though sio_get_pad_jogcon_motor then reads zeros because the type is no longer 2.
void sio_set_pad_analog(uint32_t port, int analog, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry)
{
    if (port >= kPadPorts) return;
    const uint8_t old = pad_analog[port];
    const uint8_t type = analog ? 1 : 0;
    // only a change between digital and anything else resets the pad
    if ((old == 0) != (type == 0)) {
        clear_jogcon(port);
        if (pad_type_is_negcon_or_mouse(old)) {
            pad_in_config[port] = 0;
            analog_mode_locked[port] = 0;
            std::memset(pad_rumble_map[port], 0xFF, 6);
            stop_motors(port);
            pad_clear_mouse(port);
        }
    }
    if (analog) pad_analog_device[port] = 1;
    pad_analog[port] = type;
    pad_type_req[port] = -1;
    set_sticks(port, lx, ly, rx, ry);
}

void sio_request_pad_type(uint32_t port, uint32_t type)
{
    if (port < kPadPorts) request_type(port, type);
}

void sio_set_pad_state(uint16_t buttons) { pad_buttons[0] = buttons; }

void sio_set_pad_state_slot(uint32_t port, uint16_t buttons)
{
    if (port < kPadPorts) pad_buttons[port] = buttons;
}

void sio_set_pad_sticks(uint32_t port, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry)
{
    if (port < kPadPorts) set_sticks(port, lx, ly, rx, ry);
}

void sio_set_pad_negcon(uint32_t port, uint8_t a0, uint8_t a1, uint8_t a2)
{
    if (port < kPadPorts) set_negcon(port, a0, a1, a2);
}

void sio_set_pad_mouse(uint32_t port, int32_t dx, int32_t dy, uint16_t buttons)
{
    if (port < kPadPorts) add_mouse(port, dx, dy, buttons);
}

}  // extern "C"
