// Save states, rewind and the rollback self-check in a real run: the rows
// the state area and the frame loop call each other through, the start-up
// step that configures them for the title, and the rewind strip on the SDL
// software presenter.
#pragma once
#include "host/startup/startup_state.h"

// Installs the state area's row of front-end answers and the save-state,
// rewind and self-check entries of the frame and input rows, with the
// default hotkey map that opens rewind and the save-state menu.
void host_state_rows_install(void);
// For a title with an entry PC: the slot folder, rewind and a PSX_LOAD_SLOT
// request; then the self-check (PSX_RB_SELFCHECK) on the session's CPU.
void startup_arm_save_states(StartupSession& s, CPUState& cpu);
