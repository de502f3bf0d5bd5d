// The inspection server's mod commands: run a native mod's text command,
// and the named usage counters.
#pragma once

#include "diagnostics/debug_commands.h"

extern "C" {

extern const DebugCommandRow g_mod_debug_commands[];

}  // extern "C"
