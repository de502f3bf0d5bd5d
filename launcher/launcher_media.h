// The model's game medium: loading a media path (launcher_model_set_rom),
// its size and the host's disc verdict, the headline built from them, and
// writing the remembered choices (rom.cfg, disc.cfg, bios.cfg, or the
// host's persist callbacks). Every route that changes the media ends in
// launcher_model_set_rom; the pages only read the results.
#pragma once
#include <stddef.h>

#include "launcher/launcher_model.h"

// Loads and judges a media path; null or "" clears the media.
void launcher_model_set_rom(LauncherModel* model, const char* path);
const char* launcher_model_rom_path(const LauncherModel* model);
// The path handed to the game: a prepared patched copy, else the media.
const char* launcher_model_effective_rom_path(const LauncherModel* model);
int launcher_model_rom_verified(const LauncherModel* model);
int launcher_model_rom_has_fingerprint(const LauncherModel* model);
int launcher_model_rom_headline(const LauncherModel* model, char* buf, size_t size);
// Writes the remembered choices (unless the host keeps them) and tells the
// host's persist callbacks.
void lm_persist_setup_sidecars(LauncherModel* model);
// At commit: a cartridge ROM the game accepts is remembered under the
// host's sidecar name (never for a disc profile or a set-up build).
void lm_persist_cart_rom(const LauncherModel* model);
// The remembered media at start-up: the sidecars in the order the model
// looks them up; true with `out` set when one names a readable file.
bool lm_find_remembered_media(const LauncherModel* model, char* out, size_t size);
// Media is loaded and its size could be read.
bool lm_media_sized(const LauncherModel* model);
