// The settings operations the display and audio panels need beyond the
// settings model's table: integer scaling, the HD texture pack and its
// folder, the audio output device, MSU-1 music and its folder. Like the
// rest, an operation of a feature the host does not offer does nothing.
#pragma once
#include "launcher/launcher_model.h"

void launcher_model_toggle_integer_scale(LauncherModel* m);
void launcher_model_toggle_hdpack(LauncherModel* m);
void launcher_model_set_hdpack_dir(LauncherModel* m, const char* folder);
// The chosen device's name, "(system default)" when none is chosen.
const char* launcher_model_audio_device_label(const LauncherModel* m);
// null or "": the system default.
void launcher_model_set_audio_device(LauncherModel* m, const char* name);
void launcher_model_toggle_msu1(LauncherModel* m);
void launcher_model_set_msu1_dir(LauncherModel* m, const char* folder);
