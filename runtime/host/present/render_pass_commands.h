// The inspection server's commands over render passes, stereo pairs and the
// VR interface: the transaction's and the OpenGL renderer's statistics, the
// refuse switch, generation and stereo dumps (bare folder names under the
// renderer's dumps folder), and the VR interface's resting state. The host
// registers the table when it installs (the renderer is not cross-built).
#pragma once

#include "diagnostics/debug_commands.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const DebugCommandRow g_host_render_pass_commands[];
void render_pass_commands_install(void);

#ifdef __cplusplus
}
#endif
