// The host's side of the mod runtime: the row through which plug-ins reach
// host services, the save-state-load call, and the session start that
// activates the committed plan's plug-ins.
#pragma once

#include "host/startup/startup_state.h"

// Installs the host rows the mod runtime and plug-ins call through.
void host_mod_rows_install(void);
// Hands the title's clamp and immediate sites over (once), resets the
// per-session mod switches, activates the plug-ins and sets the save-state
// content scope. False (with the reason printed) when the session must not
// start.
bool host_mod_session_start(const StartupSession& s, bool netplay);
