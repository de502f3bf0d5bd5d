// The host's inspection commands: injected gamepad, key and mouse events,
// host pauses, the debug keys, the in-game menu host's status and the
// fallback runtime menu, the audio output's figures, the turbo audio sink,
// the movie-skip state and the text translation's views.
#pragma once

#include "diagnostics/debug_commands.h"

extern "C" {

extern const DebugCommandRow g_host_debug_commands[];
// Registers the table with the inspection server.
void host_debug_commands_install(void);

}  // extern "C"
