// Plug-in activation at session start, the per-VBlank and save-state-load
// calls into plug-ins, and the save-state content scope that keeps states
// of different mod plans apart.
#pragma once
#include <string>

namespace KelvaniteV4 {

// The scope text for the save-state layer; false with a sentence.
bool mod_runtime_savestate_scope(std::string& scope, std::string* error);

} // namespace KelvaniteV4

extern "C" {
void mod_runtime_activate_plugins(void);
// The arming failure of the last activation, or null.
const char* mod_runtime_activation_error(void);
void mod_runtime_on_vblank(void);
void mod_runtime_on_savestate_loaded(void);
int psx_mod_game_started(void);
// Sets the GPU's VBlank row to mod_runtime_on_vblank.
void mod_activation_install(void);
}
