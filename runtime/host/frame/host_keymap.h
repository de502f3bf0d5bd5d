// The host hotkey map: up to four keys for each of the eleven host actions
// (HostKeymapAction in host_events.h), read once at start-up from the
// [keymap] section of config.ini, with the defaults (F8 rewind, F7 the
// save-state menu, ...) for every action the file does not name. Answers
// which key events trigger an action, whether an action's key is held, and
// the label menus show for it. Keys are SDL key codes and scancodes;
// left and right modifier keys count alike, GUI and lock keys not at all.
// Empty until loaded. Emulation thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Rebuilds the map from the file; null, "" or a file that cannot be opened
// gives the defaults only. A key name SDL does not know is reported on
// standard error and skipped.
void host_keymap_load(const char* path);
// The same from the file's bytes.
void host_keymap_load_text(const char* data, size_t size);

int host_keymap_match_event(int action, int key, int scancode, int mods);
// By key code alone.
int host_keymap_match(int action, int key, int mods);
// Whether one of the action's keys is held in a keyboard state (by scancode).
int host_keymap_down(int action, const uint8_t* keys, int mods);
// The label of the action's first key ("F8", "Ctrl+L", "EQUAL"); empty for none.
const char* host_keymap_label(int action, char* buffer, size_t size);
