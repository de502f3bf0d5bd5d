// The inspection server's resident cache commands, "resident_status" and
// "resident_events": a command table the mods area registers with the
// server at install.
#pragma once
#include "diagnostics/debug_commands.h"

extern "C" {
extern const DebugCommandRow g_mod_resident_commands[];
void handle_resident_status(int id, const char* request);
void handle_resident_events(int id, const char* request);
}
