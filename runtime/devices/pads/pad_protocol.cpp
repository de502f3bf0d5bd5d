// What a controller answers byte by byte once the guest addressed it with
// 0x01: the digital pad, the analog pad with configuration mode, analog lock
// and two motors, the JogCon, the NeGcon and the mouse, all on one state.
#include <cstring>

#include "devices/pads/pad_internal.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio_internal.h"
#include "psx_guest_clock.h"

// Guest bytes drive a three-step state machine in pad_process_byte: an idle byte latches the port,
// a command byte builds the answer in pad_response and sends its ID, and later bytes send the rest
// one at a time. Each later byte also carries a guest parameter, applied before the reply at that
// index goes out. Host requests wait in pad_type_req and settle at an idle byte, before the next
// ID is chosen. Host-side setters and getters share these variables; the arrays are indexed by
// port, and pad_connected holds one bit per port.
uint8_t pad_connected;
// 0 digital, 1 analog, 2 JogCon, 3 NeGcon, 4 mouse. kTypeId has entries for 0 to 2 only, so
// command_byte has to route types 3 and 4 away from command_pad.
uint8_t pad_analog[kPadPorts];
// The type, 1 or 2, that command 0x44 restores when the guest asks for analog mode; going digital
// leaves it alone, so a JogCon comes back as a JogCon.
uint8_t pad_analog_device[kPadPorts];
int8_t pad_type_req[kPadPorts];
uint8_t pad_supports_config[kPadPorts];
uint8_t pad_in_config[kPadPorts];
uint8_t analog_mode_locked[kPadPorts];
uint16_t pad_buttons[kPadPorts];
uint8_t pad_stick[kPadPorts][4];
uint8_t pad_negcon_analog[kPadPorts][3];
// Entry n says what the parameter at response index n + 2 of a read drives: 0 the small motor (the
// JogCon motor on type 2), 1 the large motor, other values nothing.
uint8_t pad_rumble_map[kPadPorts][6];
uint8_t pad_rumble_small[kPadPorts], pad_rumble_large[kPadPorts];
int8_t pad_jogcon_last_steering[kPadPorts];
uint8_t pad_jogcon_motor_command[kPadPorts], pad_jogcon_motor_strength[kPadPorts];
int16_t pad_mouse_dx[kPadPorts], pad_mouse_dy[kPadPorts];
// pad_mouse_btn collects presses since the last poll, so a click shorter than the polling interval
// is still reported; pad_mouse_held is the latest host state. Bit 0 is left, bit 1 right.
uint8_t pad_mouse_btn[kPadPorts], pad_mouse_held[kPadPorts];
uint64_t pad_mouse_clear_ref[kPadPorts];
uint8_t g_pad_legacy_cfg;

// 0 idle, 1 addressed and waiting for the command, 2 sending the answer.
uint32_t pad_state;
uint32_t pad_active_logical;
uint8_t pad_current_cmd;
uint8_t pad_response[8];
uint8_t pad_response_len;
uint8_t pad_response_idx;

namespace {

constexpr uint8_t kTypeId[3] = {0x41, 0x73, 0xE3}; // digital, analog, JogCon
constexpr uint8_t kConfigId = 0xF3;

void end_exchange()
{
    pad_state = 0;
    pad_response_len = 0;
    pad_response_idx = 0;
    pad_current_cmd = 0;
}

void no_answer()
{
    sio_reply(0xFF, false);
    end_exchange();
}

// Prefers the port latched at the address byte, so a slot change in mid-exchange does not redirect
// the answer.
uint32_t exchange_port() { return pad_active_logical < kPadPorts ? pad_active_logical : selected_slot; }

void set_response(const uint8_t* bytes, uint8_t len)
{
    std::memcpy(pad_response, bytes, len);
    pad_response_len = len;
}

// Settles a pending host type request unless configuration mode or the
// guest's analog lock holds the type (a locked pad may still become or stop
// being a NeGcon or mouse).
void settle_request(uint32_t port)
{
    const int8_t req = pad_type_req[port];
    if (req < 0 || pad_in_config[port]) return;
    if (analog_mode_locked[port]) {
        const uint8_t cur = pad_analog[port];
        // With analog (1) locked, request 3 commits, but request 0 stays pending and is tried
        // again at the next idle byte.
        const bool commit = pad_type_is_negcon_or_mouse(cur) ? (uint8_t)req != cur
                                                             : pad_type_is_negcon_or_mouse((uint8_t)req);
        if (!commit) return;
    }
    pad_commit_type(port, (uint8_t)req);
    pad_type_req[port] = -1;
}

// Reply of the read command 0x42 for types 0-2 (also the data of 0x43).
void fill_read(uint32_t port, uint8_t id)
{
    const uint16_t b = pad_buttons[port];
    uint8_t r[8] = {id, 0x5A, (uint8_t)b, (uint8_t)(b >> 8), 0, 0, 0, 0};
    const uint8_t* st = pad_stick[port];
    if (pad_analog[port] == 2) {
        // Steering is the left X axis around 0x80, sent sign-extended to 16 bits: 0x70 gives -16,
        // sent as 0xF0 and 0xFF.
        const int8_t s = (int8_t)(uint8_t)(st[0] - 0x80);
        const int8_t last = pad_jogcon_last_steering[port];
        r[4] = (uint8_t)s;
        r[5] = s < 0 ? 0xFF : 0x00;
        // The low nibble tells how steering moved since the previous read: 1 up, 2 down, 0
        // unchanged. Going from -16 to 5 with motor command 3 gives 0x31.
        r[6] = (uint8_t)((pad_jogcon_motor_command[port] << 4) | (s > last ? 1 : s < last ? 2 : 0));
        pad_jogcon_last_steering[port] = s;
        set_response(r, 8);
    } else if (pad_analog[port] == 1 || pad_in_config[port]) {
        // The reply carries the right stick first, while pad_stick stores the left one first. A
        // digital pad in configuration mode also takes this eight-byte form.
        r[4] = st[2];
        r[5] = st[3];
        r[6] = st[0];
        r[7] = st[1];
        set_response(r, 8);
    } else {
        set_response(r, 4);
    }
}

// Eight-byte answer of a configuration command; false when the command is
// not answered. With the legacy flag every type gets the pad column.
bool config_response(uint32_t port, uint8_t cmd, bool legacy, uint8_t r[8])
{
    const bool jogcon = !legacy && pad_analog[port] == 2;
    const uint8_t base[8] = {kConfigId, 0x5A, 0, 0, 0, 0, 0, 0};
    std::memcpy(r, base, 8);
    switch (cmd) {
    case 0x44:
    case 0x4F:
        return !legacy;
    case 0x45:
        if (jogcon) {
            const uint8_t j[6] = {0x01, 0x02, 0x01, 0x01, 0x01, 0x00};
            std::memcpy(r + 2, j, 6);
        } else { // model, mode count, LED (analog mode), actuators, ...
            const uint8_t p[6] = {0x03, 0x02, (uint8_t)(pad_analog[port] != 0), 0x02, 0x01, 0x00};
            std::memcpy(r + 2, p, 6);
        }
        return true;
    case 0x46:
        if (!jogcon) {
            const uint8_t p[4] = {0x01, 0x02, 0x00, 0x0A};
            std::memcpy(r + 4, p, 4);
        }
        return true;
    case 0x47: {
        const uint8_t p[4] = {0x02, 0x00, 0x01, 0x00};
        std::memcpy(r + 4, p, 4);
        return true;
    }
    case 0x4C:
        if (!jogcon) r[5] = 0x04;
        return true;
    case 0x4D:
        // The answer gets a copy of the old map, so the guest reads the previous mapping while
        // parameter_effects stores the new one during the same exchange.
        if (!legacy) std::memcpy(r + 2, pad_rumble_map[port], 6);
        return true;
    default:
        return false;
    }
}

void command_negcon(uint32_t port, uint8_t cmd)
{
    if (cmd != 0x42) {
        sio_reply(0x23, false);
        end_exchange();
        return;
    }
    const uint16_t b = pad_buttons[port];
    const uint8_t* a = pad_negcon_analog[port];
    const uint8_t r[8] = {0x23, 0x5A, (uint8_t)b, (uint8_t)(b >> 8), pad_stick[port][0], a[0], a[1], a[2]};
    set_response(r, 8);
    sio_reply(0x23, true);
}

// Hands out at most one signed byte of motion and keeps the remainder for later polls: 300 is
// reported as 127, 127 and 46.
int8_t take_mouse_motion(int16_t& rest)
{
    const int16_t v = rest < -128 ? -128 : rest > 127 ? 127 : rest;
    rest = (int16_t)(rest - v);
    return (int8_t)v;
}

void command_mouse(uint32_t port, uint8_t cmd)
{
    if (cmd != 0x42) {
        sio_reply(0x12, false);
        end_exchange();
        return;
    }
    const uint8_t pressed = (uint8_t)((pad_mouse_btn[port] | pad_mouse_held[port]) & 3u);
    // Buttons are active low in bits 2 and 3: left alone gives 0xF8, both give 0xF0, none gives
    // 0xFC.
    const uint8_t buttons = (uint8_t)(0xFCu ^ (pressed << 2));
    pad_mouse_btn[port] = 0;
    const int8_t x = take_mouse_motion(pad_mouse_dx[port]);
    const int8_t y = take_mouse_motion(pad_mouse_dy[port]);
    pad_mouse_clear_ref[port] = psx_get_cycle_count();
    const uint8_t r[6] = {0x12, 0x5A, 0xFF, buttons, (uint8_t)x, (uint8_t)y};
    set_response(r, 6);
    sio_reply(0x12, true);
}

void command_pad(uint32_t port, uint8_t cmd)
{
    const uint8_t type = pad_analog[port];
    const uint8_t id = pad_in_config[port] ? kConfigId : kTypeId[type];
    const bool legacy = g_pad_legacy_cfg != 0;
    if (cmd == 0x42) {
        fill_read(port, id);
        sio_reply(id, true);
        return;
    }
    if (!pad_supports_config[port]) {
        sio_reply(type == 0 ? id : 0xFF, false);
        end_exchange();
        return;
    }
    uint8_t r[8];
    if (cmd == 0x43) {
        if (legacy || pad_in_config[port]) { // legacy: answered, but the mode never changes
            const uint8_t z[8] = {kConfigId, 0x5A, 0, 0, 0, 0, 0, 0};
            set_response(z, 8);
            sio_reply(kConfigId, true);
        } else {
            // The answer is that of the mode before the switch: parameter_effects sets
            // pad_in_config at index 2, so the configuration ID first appears with the next
            // command.
            fill_read(port, id);
            sio_reply(id, true);
        }
        return;
    }
    if ((legacy || pad_in_config[port]) && config_response(port, cmd, legacy, r)) {
        set_response(r, 8);
        sio_reply(kConfigId, true);
        return;
    }
    no_answer();
}

// Effects of the byte at response index i (i-th byte after the command).
void parameter_effects(uint32_t port, uint32_t i, uint8_t byte)
{
    const uint8_t type = pad_analog[port];
    const bool legacy = g_pad_legacy_cfg != 0;
    switch (pad_current_cmd) {
    case 0x42:
        if (type <= 2 && i >= 2 && i <= 7) {
            const uint8_t motor = pad_rumble_map[port][i - 2];
            if (motor == 0) {
                if (type == 2) {
                    pad_jogcon_motor_command[port] = byte >> 4;
                    pad_jogcon_motor_strength[port] = byte & 0x0Fu;
                } else {
                    pad_rumble_small[port] = byte;
                }
            } else if (motor == 1) {
                pad_rumble_large[port] = byte;
            }
        }
        break;
    case 0x4D:
        if (i >= 2 && i <= 7) pad_rumble_map[port][i - 2] = byte;
        break;
    case 0x43:
        if (!legacy && i == 2) pad_in_config[port] = byte == 0x01;
        break;
    case 0x44:
        if (legacy) break;
        if (i == 2) {
            pad_commit_type(port, byte == 0x01 ? pad_analog_device[port] : 0);
            pad_type_req[port] = -1;
        } else if (i == 3) {
            if (byte == 0x03) analog_mode_locked[port] = 1;
            else if (byte == 0x02) analog_mode_locked[port] = 0;
        }
        break;
    case 0x46:
        if (i == 2 && type <= 2) {
            static const uint8_t k0[4] = {0x01, 0x02, 0x00, 0x0A}, k1[4] = {0x01, 0x01, 0x01, 0x14};
            // The answer already holds the pad's bytes for parameter 0, so a pad needs patching
            // for 1 only; a JogCon starts from zeros and needs both. Patching at index 2 is early
            // enough because bytes 4 to 7 have not been sent yet.
            if (byte == 0 && type == 2) std::memcpy(pad_response + 4, k0, 4);
            else if (byte == 1) std::memcpy(pad_response + 4, k1, 4);
        }
        break;
    case 0x47:
        if (i == 2 && type <= 2 && byte != 0) std::memset(pad_response + 4, 0, 4);
        break;
    case 0x4C:
        if (i == 2 && type == 2) {
            if (byte == 0) pad_response[5] = 0x04;
            else if (byte == 1) pad_response[4] = 0x03;
        } else if (i == 2 && type <= 1 && byte == 1) {
            pad_response[5] = 0x07;
        }
        break;
    default:
        break;
    }
}

void idle_byte(uint8_t byte)
{
    // Both ports settle before the address is examined, so the command byte that follows sees the
    // new type.
    settle_request(0);
    settle_request(1);
    pad_active_logical = selected_slot;
    if (byte == 0x01 && pad_port_connected(selected_slot)) {
        sio_reply(0xFF, true);
        pad_state = 1;
    } else {
        sio_reply(0xFF, false);
    }
}

void command_byte(uint8_t byte)
{
    // Index 0 is the ID, which the command handlers send themselves, so reply_byte starts at 1.
    pad_response_idx = 1;
    const uint32_t port = exchange_port();
    if (!pad_port_connected(port)) {
        no_answer();
        return;
    }
    pad_current_cmd = byte;
    pad_state = 2;
    switch (pad_analog[port]) {
    case 3:
        command_negcon(port, byte);
        break;
    case 4:
        command_mouse(port, byte);
        break;
    default:
        command_pad(port, byte);
        break;
    }
}

void reply_byte(uint8_t byte)
{
    const uint32_t port = exchange_port();
    const uint32_t i = pad_response_idx;
    // This has to run before end_exchange clears pad_current_cmd, or the parameter that arrives
    // with the last reply byte would be lost.
    if (port < kPadPorts) parameter_effects(port, i, byte);
    if (i >= pad_response_len) {
        no_answer();
        return;
    }
    const uint8_t v = pad_response[i];
    pad_response_idx = (uint8_t)(i + 1);
    if (pad_response_idx < pad_response_len) {
        sio_reply(v, true);
    } else { // the last reply byte is never acknowledged
        sio_reply(v, false);
        end_exchange();
    }
}

}  // namespace

void pad_process_byte(uint8_t byte)
{
    switch (pad_state) {
    case 0:
        idle_byte(byte);
        break;
    case 1:
        command_byte(byte);
        break;
    default:
        reply_byte(byte);
        break;
    }
}

void pad_reset_exchange() { end_exchange(); }

void pad_clear_mouse(uint32_t port)
{
    pad_mouse_dx[port] = pad_mouse_dy[port] = 0;
    pad_mouse_btn[port] = pad_mouse_held[port] = 0;
    pad_mouse_clear_ref[port] = 0;
}

void pad_power_on()
{
    pad_connected = 0;
    for (uint32_t p = 0; p < kPadPorts; ++p) {
        pad_analog[p] = 0;
        pad_analog_device[p] = 1;
        pad_type_req[p] = -1;
        pad_supports_config[p] = 1;
        pad_in_config[p] = 0;
        analog_mode_locked[p] = 0;
        pad_buttons[p] = 0xFFFF;
        std::memset(pad_stick[p], 0x80, 4);
        std::memset(pad_negcon_analog[p], 0, 3);
        // 0xFF drives no motor, so read parameters cause no rumble until the guest sends a map
        // with 0x4D.
        std::memset(pad_rumble_map[p], 0xFF, 6);
        pad_rumble_small[p] = pad_rumble_large[p] = 0;
        pad_jogcon_last_steering[p] = 0;
        pad_jogcon_motor_command[p] = pad_jogcon_motor_strength[p] = 0;
        pad_clear_mouse(p);
    }
    pad_active_logical = 0;
    std::memset(pad_response, 0, sizeof pad_response);
    end_exchange();
}

extern "C" {

// Checks neither the lock nor configuration mode: settle_request does that for host requests,
// while 0x44 and sio_set_pad_type come here directly. Callers clear pad_type_req themselves.
void pad_commit_type(uint32_t port, uint32_t type)
{
    if (port >= kPadPorts) return;
    if (type > 4) type = 0;
    const uint8_t cur = pad_analog[port];
    if (type == cur && pad_type_is_negcon_or_mouse(type)) return;
    if (type != cur) {
        pad_jogcon_last_steering[port] = 0;
        pad_jogcon_motor_command[port] = pad_jogcon_motor_strength[port] = 0;
        // Changes among types 0 to 2 keep configuration mode, lock and motor map, because 0x44
        // makes them from inside configuration mode and the guest still has further commands to
        // send there.
        if (pad_type_is_negcon_or_mouse(cur) || pad_type_is_negcon_or_mouse(type)) {
            pad_in_config[port] = 0;
            analog_mode_locked[port] = 0;
            std::memset(pad_rumble_map[port], 0xFF, 6);
            pad_rumble_small[port] = pad_rumble_large[port] = 0;
            pad_clear_mouse(port);
        }
    }
    if (type == 1 || type == 2) pad_analog_device[port] = (uint8_t)type;
    pad_analog[port] = (uint8_t)type;
}

void sio_set_legacy_cfg(int flag)
{
    g_pad_legacy_cfg = flag != 0;
    pad_in_config[0] = pad_in_config[1] = 0;
}

int sio_get_legacy_cfg(void) { return g_pad_legacy_cfg; }

}  // extern "C"
