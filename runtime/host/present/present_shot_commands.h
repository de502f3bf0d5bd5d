// The inspection server's commands over the presentation path's
// screenshot: "present_shot" asks the next present to save its picture
// (inside the screenshots folder), "present_shot_seq" tells whether and
// how it completed. The host registers its table when it installs.
#pragma once

#include "diagnostics/debug_commands.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const DebugCommandRow g_host_present_shot_commands[];
void present_shot_commands_install(void);

#ifdef __cplusplus
}
#endif
