// The disc roster of a game on several discs: each slot's number, label,
// default and chosen path and readiness, the selected disc (whose path is
// the media path), and guessing the missing discs' paths from one located
// disc. A game with one disc has no roster and everything here is empty.
#pragma once
#include "launcher/launcher_model.h"

int launcher_model_disc_count(const LauncherModel* model);
int launcher_model_disc_selected(const LauncherModel* model);
int launcher_model_disc_number(const LauncherModel* model, int i);
const char* launcher_model_disc_label(LauncherModel* model, int i);
// The slot's chosen path, else its default path, else "".
const char* launcher_model_disc_path(const LauncherModel* model, int i);
const char* launcher_model_disc_suggested_name(const LauncherModel* model, int i);
int launcher_model_disc_ready(const LauncherModel* model, int i);
int launcher_model_discs_ready_count(const LauncherModel* model);
void launcher_model_select_disc(LauncherModel* model, int i);
void launcher_model_set_disc_path(LauncherModel* model, int i, const char* path);
// Fills the paths of missing discs guessed from the first located one;
// returns how many were filled.
int launcher_model_autofill_sibling_discs(LauncherModel* model);

// After a media load: selects the slot that holds the media path (same
// path or same stem), else makes it the selected slot's chosen path.
void lm_roster_follow_media(LauncherModel* model);
// Lower-cased (A-Z only) file name without its last extension, into a
// 128-byte buffer; returns its length.
int lm_path_stem(const char* path, char out[128]);
