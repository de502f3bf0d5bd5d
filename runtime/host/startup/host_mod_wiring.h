// The mod runtime in a real run: its entries in the frame loop's and the
// video units' rows (live options, the launcher's provider, the enhancement
// requests), the host services the built-in plug-ins call, the live
// appliers, and each session's activation of the committed plan.
#pragma once
#include "host/startup/startup_state.h"

// Copies the rows in force and fills the mod runtime's entries.
void host_mod_rows_install(void);
// Initialises the mod runtime on the mods folder beside the program once
// per process; false (with the message printed) when it cannot start.
bool host_mod_runtime_ready(StartupSession& s);
// Clears the enhancement requests, runs the committed plan's plug-in
// activations and takes the internal resolution they asked for.
void host_mod_session_activate(void);
