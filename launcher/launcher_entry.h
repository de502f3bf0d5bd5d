// The launcher's entry, which the host reaches through its session row:
// one call runs the launcher (or a netplay hand-off without a window) and
// answers with a DEDUZO_LAUNCHER_* result; beside it the preserve-SDL
// switch, the program to start again after a rebuild, and the window-size
// file's reader.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "deduzo_launcher_c.h"

int deduzo_launcher_run_window(const char* title, DeduzoLauncherCSettings* settings,
                               const DeduzoLauncherCGameInfo* game_info, void* reserved, const char* media_path,
                               char* out_path, int out_size);
// Non-zero keeps SDL running when the launcher window closes.
void deduzo_launcher_set_preserve_sdl(int preserve);
// The program a relaunch (result 3) asked for; 0 when there is none.
int deduzo_launcher_relaunch_exe(char* buffer, int size);

// The launcher's texts: always English, untranslated.
const char* launcher_i18n_language(void);
const char* launcher_i18n_text(const char* text);

// A window dimension from launcher-window.ini: a decimal number in
// 200..16384 followed only by white space; 0 for anything else.
int launcher_window_dimension(const char* text);
// The window file beside the game's config path ("" when too long or no
// config path); 1 when a path was formed.
int launcher_window_file_path(const char* config_path, char* out, int out_size);
// The logical size the window file holds; 1100 x 880 when it holds none.
void launcher_window_file_read(const char* path, int32_t* w, int32_t* h);
void launcher_window_file_parse(const char* text, size_t size, int32_t* w, int32_t* h);
// Rewrites the file with the size when both lie in 200..16384.
void launcher_window_file_write(const char* path, int32_t w, int32_t h);
