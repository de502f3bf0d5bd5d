// The model operations of the cartridge profiles' media features: the
// password store, the battery save and the ROM patch row. Each does
// nothing unless the host's game info offered the feature (its path or
// flag is set); the PlayStation host offers none of them.
#pragma once

#include "launcher/launcher_model.h"

// Shows the stored password again (empty when there is none).
void launcher_model_password_reload(LauncherModel* model);
// Stores a password (twelve digits 1..8 for a record file) and shows it.
void launcher_model_password_commit(LauncherModel* model, const char* text);
// Imports a battery save over the host's, or deletes it; both only after a
// backup of the old save was written and read back.
void launcher_model_import_sram(LauncherModel* model, const char* path);
void launcher_model_clear_sram(LauncherModel* model);
// The ROM patch row: choose, forget or switch the patch.
void launcher_model_set_rom_patch(LauncherModel* model, const char* path);
void launcher_model_clear_rom_patch(LauncherModel* model);
void launcher_model_toggle_rom_patch(LauncherModel* model);
// Answers the MSU-1 copy's offer without making the copy.
void launcher_model_skip_msu1_patch(LauncherModel* model);
// Makes the MSU-1 copy beside the ROM and selects it.
void launcher_model_apply_msu1_patch(LauncherModel* model);
// At Play: the patched copy of a verified ROM, when a patch is on; 1 when
// the game may start, 0 with the reason in rom_patch_status.
int launcher_model_prepare_rom_patch(LauncherModel* model);
