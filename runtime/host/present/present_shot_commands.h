// The inspection server's screenshot commands (the displayed picture from
// VRAM, at internal resolution, native-wide, the wide surface, a VRAM band,
// the on-screen-display image and the presentation path's own shot), and
// the recorded-picture commands beside them (capture mark, present ring).
// All files land in the screenshots folder. The host registers the tables
// when it installs.
#pragma once

#include "diagnostics/debug_commands.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const DebugCommandRow g_host_present_shot_commands[];
extern const DebugCommandRow g_host_present_record_commands[];
// Registers both tables and lends the diagnostics the render-thread drain.
void present_shot_commands_install(void);
void present_record_commands_install(void);

// Renders the native-wide picture at the internal scale into path (inside
// the screenshots folder); null on success (with its size), else the
// reason.
const char* write_wide_png(const char* path, int* width, int* height);

// The capture mark: freezes the picture recorders and saves a wide shot;
// 1 without doing anything when already frozen.
int debug_server_capture_mark(void);
void debug_server_capture_release(void);

#ifdef __cplusplus
}
#endif
