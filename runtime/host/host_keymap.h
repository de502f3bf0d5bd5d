// The host hotkey map with its default bindings only (F8 rewind, F7 the
// save-state menu, ...): which key events trigger the eleven host actions
// and the label of an action's key. Reading config.ini is not part of this
// build.
#pragma once
#include <stddef.h>
#include <stdint.h>

int host_keymap_match_event(int action, int key, int scancode, int mods);
// Whether one of the action's keys is held in a keyboard state (by scancode).
int host_keymap_down(int action, const uint8_t* keys, int mods);
// The label of the action's first key ("F8", "Ctrl+L"); empty for none.
const char* host_keymap_label(int action, char* buffer, size_t size);
