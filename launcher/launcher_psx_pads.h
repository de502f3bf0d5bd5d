// PlayStation gamepads in the launcher: the layout record of input.ini
// (kPsxPadSpec), the thin facade that opens the pad store with it, and
// the operations that keep the model's players and the remembered pads in
// step: names, profiles, renames, forgetting, one-input binds, the
// per-frame match of players with the connected pads and the hand-over
// before the game starts. Model operations act only on the "psx" profile.
// Launcher thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_model.h"
#include "launcher/launcher_pad_store.h"

extern const RuiPadSpec kPsxPadSpec;

// One connected pad as the launcher's pad listing gives it.
struct LauncherConnectedPad {
    int32_t id;
    char name[64]; // "Gamepad" when SDL gives none
    char guid[40];
};

// A pad name worth showing (not empty, not SDL's bare "Gamepad").
bool launcher_pad_name_given(const char* name);
// The player (0..7) plays on a gamepad known by its GUID.
bool launcher_player_pad_known(const LauncherModel* m, int player_index);
// The name a pad profile is saved under: the player's pad name when one
// is given, else the one made up from the GUID.
void launcher_pad_profile_name(const LauncherModel* m, int player_index, char* out, size_t size);

void rui_psx_pad_binds_init(const char* path);
void rui_psx_pad_binds_label(const char* path, const char* guid, int row, char* out, size_t size);
int rui_psx_pad_binds_set(const char* path, const char* guid, int row, int kind, int code, int direction);
int rui_psx_pad_binds_reset(const char* path, const char* guid);
int rui_psx_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone);
int rui_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
int rui_psx_pad_binds_rename(const char* path, const char* guid, const char* name);
void rui_psx_pad_binds_delete(const char* path, const char* guid);
int rui_psx_pad_binds_known_count(const char* path);
int rui_psx_pad_binds_known_at(const char* path, int index, char* guid, size_t guid_size, char* name,
                               size_t name_size);
void rui_psx_pad_binds_name(const char* path, const char* guid, char* out, size_t size);
int rui_psx_pad_binds_name_is_custom(const char* path, const char* guid);
int rui_psx_pad_binds_deadzone(const char* path, const char* guid);

void launcher_binds_hydrate_psx_pad_names(LauncherModel* m);
void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherConnectedPad* pads, int count);
void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int index);
void launcher_binds_save_psx_gamepad(LauncherModel* m, int player);
void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name);
void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player);
int launcher_binds_psx_known_count(void);
int launcher_binds_psx_known_at(int index, char* guid, size_t guid_size, char* name, size_t name_size);
int launcher_binds_psx_name_is_custom(const char* guid);
void launcher_binds_set_pad_button(LauncherModel* m, int player, int row, int kind, int code, int direction);
void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherConnectedPad* pads, int count);
