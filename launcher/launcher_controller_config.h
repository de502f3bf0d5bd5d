// The controller page (view 2): one player's input source and saved
// gamepad, deadzone, mouse, motion sensor, the binding table (PlayStation
// gamepad or keyboard table, or the other consoles' grid with its auto
// map), the zapper and the host shortcut block with the fast-forward
// speed. Clicking a binding starts a capture in the model; try_capture
// binds what arrives. UI thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

// Registry entry "controller_config".
void panel_controller_config_draw(LauncherModel* m, const LauncherTheme& th);
void draw_controller_config_view(LauncherModel* m, const LauncherTheme& th);

// The deadzone slider's top: 50 while the value is 50 or less, else 100.
int config_deadzone_max(int value);
// What a PlayStation key slot button shows for player p (0-based) and
// whether it is drawn as a duplicate (a bound text that occurs more than
// once among the player's 48 key texts).
const char* config_key_slot_text(const LauncherModel* m, int p, int row, int slot, bool* duplicate);
// The other buttons that share a slot's text, joined by ", " (159
// characters; a name that does not fit ends the list).
void config_key_slot_also(const LauncherModel* m, int p, int row, int slot, char* out, size_t size);
// The fast-forward speed an entered multiple gives: clamped to the host's
// range and rounded half away from zero in speed units.
int32_t config_fast_forward_speed(double value, int32_t min, int32_t max, int32_t scale);
// The motion meter's output for a gyro rate: -128 x rate x sensitivity,
// held to +-1536.
float config_gyro_output(float rate, float sensitivity);
