// Gamepad shortcuts on port 1's gamepad (rewind, save-state menu, fast
// forward, fast-forward toggle), the local stick read for mods, and the
// synthetic key, gamepad-button and mouse events the inspection server
// injects. Emulation thread only.
#pragma once
#include <stdint.h>

// Shortcut codes: 0 or below and 1000 none; 1..99 button (code - 1) with
// Back; 100..999 axis (code / 2 - 50) beyond +16000 (odd) or -16000 (even)
// with Back; above 1000 a chord, the mask (code - 1000) of buttons 0..25.
// `index`: 0 rewind, 1 save-state menu, 2 fast forward, 3 toggle.
bool hotkey_shortcut_down(int index, int32_t code);

// 1 when the event was queued.
int psx_debug_push_host_key(const char* name, int down);
int psx_debug_push_host_button(const char* name, int down);
// Motion to (x, y), then a wheel step of `value`, or a left click for 0.
int psx_debug_push_host_mouse(int x, int y, int value);
