/* The inspection server's save-state, rewind and netplay commands. */
#pragma once

#include "diagnostics/debug_commands.h"

extern "C" {

extern const DebugCommandRow g_state_debug_commands[];

}  // extern "C"
