// The launcher's own list of connected gamepads: each listed device is kept
// open (at most 8), those that left are closed, and the list carries id,
// name, GUID text and, on request, the gyroscope's rate. The run loop pumps
// the events; this only reads.
#pragma once
#include <stdint.h>

struct LauncherGamepad {
    uint32_t id;
    char name[64];
    char guid[40];
    int32_t has_gyro;
    float gyro_rate;
};
static_assert(sizeof(LauncherGamepad) == 116, "one listed gamepad is 116 bytes");

constexpr int kLauncherGamepadSlots = 8;

// Fills at most min(capacity, 8) records; the count listed.
int launcher_input_poll(LauncherGamepad* list, int capacity, int want_gyro);
// 1 when the open gamepad holds no button and every axis is within
// +-7999, or when no open gamepad has the id.
int launcher_input_gamepad_at_rest(uint32_t id);
// Bit b for each held button b in 0..25 of the open gamepad.
uint32_t launcher_input_gamepad_button_mask(uint32_t id);
void launcher_input_shutdown(void);
