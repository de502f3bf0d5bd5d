// The settings page's "input" panel (multitap and virtual-stylus switches)
// and "hotkeys" panel (the host hotkeys, each with a rebind button), and
// the labels every binding table shows for a gamepad binding code:
// 0 or less unbound, 1..99 a button (code - 1), 100..999 an axis
// direction (axis code / 2 - 50, odd codes positive), 1000 and above a
// chord (bit b of code - 1000 is button b). UI thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void panel_input_draw(LauncherModel* m, const LauncherTheme& th);
void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme& th);
// Registry availability of "input": any of its three switches offered.
int avail_input(const LauncherModel* m);

// Short text of an SDL gamepad button: SDL's mapping name with "back",
// the sticks and the shoulders renamed ("select", "l3", "r3", "l1", "r1");
// "button" when SDL has none. Static text.
const char* settings_pad_button_label(int button);
// The label of a binding code into out (always terminated).
void settings_pad_label(int32_t code, char* out, size_t size);

// The hotkeys the panel lists (bit i: hotkey i).
uint32_t settings_hotkey_mask(const LauncherModel* m);
// Hotkey table columns for a panel of this width: width / 280, 1..3.
int settings_hotkey_columns(float width);
