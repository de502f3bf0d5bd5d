// The cartridge consoles' media features on the launcher model: the
// controller-pak ports with a Transfer Pak, the audio output device, the
// solar sensor, integer scaling, the HD pack and the light gun's switches.
// Each acts only when the host offers the feature; the PlayStation host
// offers none, so for this program they stay idle. Launcher thread only.
#pragma once

#include "launcher/launcher_model.h"

// Pak ports shown, 0..4: the visible players, limited by the host's port
// count unless the profile gives every player a port of its own.
int launcher_model_pak_ports(const LauncherModel* model);
// Asks the host for the port's Transfer Pak summary (cleared first).
void lm_inspect_tpak(LauncherModel* model, int port);
void launcher_model_set_tpak_rom(LauncherModel* model, int port, const char* path);
void launcher_model_set_tpak_save(LauncherModel* model, int port, const char* path);
void launcher_model_clear_tpak(LauncherModel* model, int port);
int launcher_model_tpak_enabled(const LauncherModel* model, int port);
void launcher_model_toggle_tpak(LauncherModel* model, int port);

void launcher_model_set_audio_device(LauncherModel* model, const char* name);
// The device's name, or "(system default)".
const char* launcher_model_audio_device_label(const LauncherModel* model);

void launcher_model_set_solar_zip(LauncherModel* model, const char* text);
void launcher_model_set_solar_country(LauncherModel* model, const char* text);
void launcher_model_set_solar_source(LauncherModel* model, int source);
void launcher_model_set_solar_manual_step(LauncherModel* model, int step);
void launcher_model_set_solar_full_sun(LauncherModel* model, int value);

void launcher_model_toggle_integer_scale(LauncherModel* model);
void launcher_model_toggle_hdpack(LauncherModel* model);
void launcher_model_set_hdpack_dir(LauncherModel* model, const char* path);

void launcher_model_toggle_zapper_mouse(LauncherModel* model);
void launcher_model_toggle_zapper_crosshair(LauncherModel* model);
