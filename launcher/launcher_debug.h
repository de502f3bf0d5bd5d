// Runs the UI test script (LNG_SCRIPT, see launcher_script.h) one command
// per frame against the launcher window and model: views, captures,
// synthetic keyboard, mouse, text and gamepad events pushed into the event
// queue, waits and PNG shots. When the script ends the launcher closes as
// if its window had been closed. Without LNG_SCRIPT nothing here acts.
#pragma once
#include "launcher/launcher_model.h"
#include "launcher/launcher_platform.h"

// Reads LNG_SCRIPT once per run of the interface loop.
void launcher_debug_init();
int launcher_debug_active();
// After drawing a frame: counts a wait down or runs the next command;
// the script's end sets the model's launch action to 2 (closed). Nothing
// once the model has a launch action.
void launcher_debug_step(LauncherPlatform* platform, LauncherModel* model);
// The same while a long operation blocks the pages: commands that need
// the model wait their turn. 1 when the script has ended.
int launcher_debug_step_pending(LauncherPlatform* platform);
