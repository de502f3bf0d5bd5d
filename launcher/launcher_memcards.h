// The model's memory cards and player counts: each slot's card file,
// inserted switch and used-block mask (asked of the host's card
// inspection), new blank cards, the multitap and its analog switch, the
// virtual stylus, how many player panels show and how large a netplay
// room may be.
#pragma once
#include "launcher/launcher_model.h"

// Writes a new formatted 128 KiB card image at path; the file must not
// exist yet. 0 on success, -1 otherwise (nothing is left behind).
extern "C" int deduzoui_memcard_format_file(const char* path);

void launcher_model_set_memcard_path(LauncherModel* model, int slot, const char* path);
void launcher_model_new_memcard(LauncherModel* model, int slot, const char* path);
void launcher_model_toggle_memcard(LauncherModel* model, int slot);
// Asks the host about the slot's card (init and path changes do).
void launcher_model_inspect_memcard(LauncherModel* model, int slot);
// Bit i: save block i+1 of 15 is in use.
uint16_t launcher_model_memcard_blocks_used(const LauncherModel* model, int slot);

int launcher_model_multitap_available(const LauncherModel* model);
int launcher_model_multitap_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap(LauncherModel* model);
int launcher_model_multitap_analog_available(const LauncherModel* model);
int launcher_model_multitap_analog_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap_analog(LauncherModel* model);
int launcher_model_visible_player_count(const LauncherModel* model);
int launcher_model_netplay_room_max_players(const LauncherModel* model, int multitap);
int launcher_model_virtual_stylus_available(const LauncherModel* model);
int launcher_model_virtual_stylus_enabled(const LauncherModel* model);
void launcher_model_toggle_virtual_stylus(LauncherModel* model);
