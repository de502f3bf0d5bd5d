// The launcher's bindings glue: loads the bindings of the active console
// profile into the model as ready-to-draw rows, sends every rebinding the
// controller page and the capture loop ask for to its binding file
// (keybinds.ini through the keyboard store, input.ini through the pad
// store), resets players and keeps the host hotkeys in config.ini's
// [KeyMap]. The PlayStation profile ("psx") is served here; every other
// profile goes to launcher_binds_other.h. Players are 1..8. Launcher thread only.
#pragma once
#include <stdint.h>

#include "launcher/launcher_model.h"

extern const char* const kLauncherHotkeyKeys[18];

// Remembers both paths (null or empty: the bare file names), opens the
// stores, fills every row and the hotkey texts. 0.
int launcher_binds_load(LauncherModel* m, const char* config_path, const char* keybinds_path);
void launcher_binds_refresh(LauncherModel* m);
void launcher_binds_set_button_slot(LauncherModel* m, int player, int button, int slot, int32_t code);
void launcher_binds_set_button(LauncherModel* m, int player, int button, int32_t code);
void launcher_binds_save_psx_keyboard(LauncherModel* m, int player);
// The pad's mapping when the player has a pad identifier, else the keys.
void launcher_binds_reset_player(LauncherModel* m, int player);
// SDL key code and modifier mask; key 0 unbinds.
void launcher_binds_set_hotkey(LauncherModel* m, int row, int32_t keycode, uint32_t mods);

// The text a key code shows: "(unbound)", "Mouse1".."Mouse5" (513..517) or
// SDL's scancode name; at most 31 characters.
void launcher_binds_key_display_name(int32_t code, char* out, size_t size);
// The remembered paths' files: keybinds.ini, config.ini and the input.ini
// beside keybinds.ini.
const char* launcher_binds_keybinds_path(void);
const char* launcher_binds_config_path(void);
// The keybinds path exactly as loaded ("" when none was given).
const char* launcher_binds_keybinds_path_given(void);
const char* launcher_binds_psx_pad_path(void);
// Rebuilds one player's key, alternate key and pad rows (index 0..7).
void launcher_binds_reload_player(LauncherModel* m, int index);
bool launcher_binds_is_psx(const LauncherModel* m);
