// The game-side binding tables shared by the file and rebinding unit
// (keybinds.cpp) and the per-frame queries (keybinds_input.cpp).
#pragma once
#include <stdint.h>

#include "config/keybinds_ini.h"

extern int32_t s_binds[kKeybindPlayers][kKeybindInputs];
extern int32_t s_alt_binds[kKeybindPlayers][kKeybindInputs];
extern int32_t s_session_binds[kKeybindPlayers][kKeybindInputs];
extern bool s_session_active[kKeybindPlayers];

inline bool keybinds_player_ok(int player) { return player >= 1 && player <= kKeybindPlayers; }
inline bool keybinds_index_ok(int index) { return index >= 0 && index < kKeybindInputs; }
