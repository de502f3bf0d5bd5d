// The bindings glue of the console profiles other than the PlayStation
// one: which store each profile opens, the rows it fills, what a captured
// key or pad input, a field edit and a player reset do, the SNES and N64
// pad profiles, the NES camera keys and light-gun switches. The glue's
// entry points (launcher_binds.h) hand every profile but "psx" here. Only
// a host of another console reaches it. Launcher thread only.
#pragma once
#include <stdint.h>

#include "launcher/launcher_model.h"
#include "launcher/launcher_psx_pads.h"

// The profile's id, "" without one.
const char* launcher_binds_profile_id(const LauncherModel* m);

void launcher_binds_other_load(LauncherModel* m);
void launcher_binds_other_reload_player(LauncherModel* m, int index);
void launcher_binds_other_set_button_slot(LauncherModel* m, int player, int button, int slot, int32_t code);
void launcher_binds_other_set_pad_button(LauncherModel* m, int player, int row, int kind, int code, int direction);
void launcher_binds_other_reset_player(LauncherModel* m, int player);

// N64: one slot of input.cfg (kinds of n64_binds.h); other profiles: nothing.
void launcher_binds_set_field(LauncherModel* m, int player, int input, int slot, int kind, int value);

// NES camera keys (action 0..11; a mouse button is 512 + n) and light gun.
void launcher_binds_set_camera(LauncherModel* m, int action, int32_t code);
void launcher_binds_reset_camera(LauncherModel* m);
void launcher_binds_refresh_camera(LauncherModel* m);
void launcher_binds_set_zapper(LauncherModel* m, int mouse, int crosshair);

// SNES pad profiles in config.ini (players 1..2).
void launcher_binds_save_snes_gamepad(LauncherModel* m, int player);
void launcher_binds_rename_snes_gamepad(LauncherModel* m, int player, const char* name);
void launcher_binds_delete_snes_gamepad(LauncherModel* m, int player);
void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int player);
void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherConnectedPad* pads, int count);
int launcher_binds_snes_profile_exists(const char* guid);

// N64 pad profiles in the input.ini beside input.cfg (players 1..8).
void launcher_binds_save_n64_gamepad(LauncherModel* m, int player);
void launcher_binds_rename_n64_gamepad(LauncherModel* m, int player, const char* name);
void launcher_binds_delete_n64_gamepad(LauncherModel* m, int player);
