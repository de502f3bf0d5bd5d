// The settings operations the audio card needs beyond the settings
// model's and the media features' tables: MSU-1 music and its folder.
// Like the rest, they do nothing when the host does not offer MSU-1.
#pragma once
#include "launcher/launcher_model.h"

void launcher_model_toggle_msu1(LauncherModel* m);
void launcher_model_set_msu1_dir(LauncherModel* m, const char* folder);
