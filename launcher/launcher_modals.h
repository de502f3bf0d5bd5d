// The launcher's modal dialogs, drawn after the footer each frame while no
// launch commit runs: the setup wizard, the two BIOS questions, the two
// movie-playback rebuild confirmations, the built-in browser's own modal,
// "Skip the launcher on boot?", the netplay modals and "Restore default
// settings?". Each is open while its model flag is set and closes in the
// first frame it is found clear; the model operations behind its buttons
// clear the flags.
#pragma once
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void draw_launcher_modals(LauncherModel* model, const LauncherTheme& th);
// Places the next window at the main viewport's centre (pivot 0.5, 0.5).
void launcher_center_next_window(int imgui_cond);
// The disabled generate button's hover text in the BIOS questions.
const char* bios_generate_unavailable_text(const LauncherModel* model);
