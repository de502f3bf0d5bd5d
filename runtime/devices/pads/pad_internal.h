// Per-port pad state shared by the pad protocol (the guest's side) and the
// pad service (the host's side).
#pragma once
#include <stdint.h>

constexpr uint32_t kPadPorts = 2;

extern uint8_t pad_connected; // bit per port
extern uint8_t pad_analog[kPadPorts];        // current type
extern uint8_t pad_analog_device[kPadPorts]; // analog type 0x44 switches back to
extern int8_t pad_type_req[kPadPorts];       // pending host request, -1 none
extern uint8_t pad_supports_config[kPadPorts];
extern uint8_t pad_in_config[kPadPorts];
extern uint8_t analog_mode_locked[kPadPorts];
extern uint16_t pad_buttons[kPadPorts];
extern uint8_t pad_stick[kPadPorts][4]; // LX, LY, RX, RY
extern uint8_t pad_negcon_analog[kPadPorts][3];
extern uint8_t pad_rumble_map[kPadPorts][6];
extern uint8_t pad_rumble_small[kPadPorts], pad_rumble_large[kPadPorts];
extern int8_t pad_jogcon_last_steering[kPadPorts];
extern uint8_t pad_jogcon_motor_command[kPadPorts], pad_jogcon_motor_strength[kPadPorts];
extern int16_t pad_mouse_dx[kPadPorts], pad_mouse_dy[kPadPorts];
extern uint8_t pad_mouse_btn[kPadPorts], pad_mouse_held[kPadPorts];
extern uint64_t pad_mouse_clear_ref[kPadPorts];
extern uint8_t g_pad_legacy_cfg;

inline bool pad_port_connected(uint32_t port) { return port < kPadPorts && (pad_connected & (1u << port)); }
inline bool pad_type_is_negcon_or_mouse(uint32_t type) { return type == 3 || type == 4; }
// Clears the unreported mouse motion and buttons and its reference cycle.
void pad_clear_mouse(uint32_t port);
