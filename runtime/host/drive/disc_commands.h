// The inspection server's disc and load commands the host owns: the disc
// roster with disc change and reinsertion, the disc tray's log, turbo during
// loads and the load-transition ring. A command table the host registers
// with the server's command index when it installs.
#pragma once

#include "diagnostics/debug_commands.h"

extern "C" {

extern const DebugCommandRow g_host_disc_commands[];
void host_disc_commands_install(void);

void handle_disc_select(int id, const char* request);
void handle_cd_reinsert(int id, const char* request);
void handle_disc_tray_log(int id, const char* request);
void handle_turbo_loads(int id, const char* request);
void handle_load_transitions(int id, const char* request);

} // extern "C"
