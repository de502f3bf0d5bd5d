// The host's side of plug-ins: the row through which they reach host
// services, the save-state-load call, and the session steps around the
// activation of the committed plan's plug-ins.
#pragma once

#include "host/startup/startup_state.h"

// Installs the host rows plug-ins call through.
void host_mod_plugin_rows_install(void);
// Before activation: hands the title's clamp and immediate sites over
// (once) and resets the per-session mod switches.
void host_mod_session_prepare(const StartupSession& s, bool netplay);
// After activation: false (with the reason printed) when the session must
// not start; sets the save-state content scope.
bool host_mod_session_check(void);
