/* The platform settings INI of a host whose console title is "SUPER
   NINTENDO": part of its settings live in its own config.ini, read before
   the launcher's model is built and written back, key by key, only where
   the player changed a value. Every other title (the PlayStation host
   included) gets no read and no write. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "deduzo_launcher_c.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The file is the game info's `config_path` ("config.ini" when null or
   empty); its keys are the settings block's fields, the optional ones
   offered by the game info's flags. */

/* 1 when the game info's title is "SUPER NINTENDO" in any case. */
int launcher_settings_supported(const DeduzoLauncherCGameInfo* game_info);
/* Reads the file into `settings`; a missing file, a bad line or a value
   out of range leaves the fields as they were. */
void launcher_settings_load(DeduzoLauncherCSettings* settings, const DeduzoLauncherCGameInfo* game_info);
/* Writes each offered key whose value in `current` differs from
   `run_start` (and lies in range; texts without line breaks). */
void launcher_settings_save(const DeduzoLauncherCSettings* current, const DeduzoLauncherCSettings* run_start,
                            const DeduzoLauncherCGameInfo* game_info);
/* The same reading over a file's text already in memory. */
void launcher_settings_parse(DeduzoLauncherCSettings* settings, const DeduzoLauncherCGameInfo* game_info,
                             const char* text, size_t size);

#ifdef __cplusplus
}
#endif
