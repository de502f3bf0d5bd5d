// The host side of the two controller ports: which host device feeds each
// port (none, keyboard, an SDL gamepad, the PlayStation Mouse), which
// gamepad each port holds (reclaiming its own after an unplug), and how a
// port is announced to the emulated controller port. Ports are 0 and 1;
// messages call them slot 1 and 2. Emulation thread only.
#pragma once
#include <stdint.h>

#include <string>

#include "host/input/host_input_map.h"
#include "platform/psx_sdl_gamepad.h"

enum { HOST_DEVICE_NONE = 0, HOST_DEVICE_KEYBOARD = 1, HOST_DEVICE_GAMEPAD = 2, HOST_DEVICE_PS_MOUSE = 3 };
enum { HOST_MODE_ANALOG = 1, HOST_MODE_DIGITAL = 2 };

// JogCon force feedback on a port's gamepad.
struct PlayerFfb {
    PsxSdlHaptic* haptic = nullptr;
    int32_t constant_id = -1;
    int32_t spring_id = -1;
    int16_t last_constant = 0;
    int16_t last_spring = 0;
    int32_t playing = 0;
    uint8_t open_attempted = 0;
};

struct PlayerInput {
    int32_t kind = HOST_DEVICE_NONE;
    char guid[40] = {}; // of the open gamepad, or the one the device setting asked for
    int32_t mode = HOST_MODE_ANALOG;
    int32_t deadzone = 3277; // below 1: controller_deadzone applies
    PsxSdlGamepad* gamepad = nullptr;
    int32_t instance_id = -1;
    int32_t preferred_instance = -1; // reclaimed first; kept when the gamepad closes
    uint8_t rumble_small = 0, rumble_large = 0, rumble_sent = 0, rumble_error_logged = 0;
    uint8_t wheel = 0; // a steering wheel: the port presents a JogCon
    PlayerFfb ffb;
};

extern PlayerInput g_players[2];
extern int32_t g_offline_pad_count; // ports the sampler drives

// The map a player's gamepad uses.
const PsxButtonMapArray& controller_map_for(const PlayerInput& player);

// Kind from the device text of the settings ("keyboard", "none", "mouse",
// "auto", a GUID, ...); clears the GUID unless the text is one.
void set_player_device(PlayerInput& player, const std::string& device, int mode);
// (Re)assigns gamepads to both ports and announces both to the port.
void refresh_player_devices(void);
// Stops force feedback and rumble and closes the gamepad; kind, GUID, mode
// and preferred instance stay.
void close_player(PlayerInput& player);
// Announces connection and configuration support; the mode to present.
int assert_sio_pad_profile(int port, bool force_connected);
int effective_player_mode_for_sio(const PlayerInput& player, int port);
// The joystick id at an index of SDL's list, 0 when there is none.
int32_t psx_sdl_joystick_id_for_index(int index);
int16_t p1_host_axis_value(void* context, int axis);

bool psx_controller_name_is_wheel(const char* name);

// Back to the initial records (tests, a new session); closes gamepads.
void host_players_reset(void);
