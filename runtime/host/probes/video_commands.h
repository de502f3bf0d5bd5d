// The inspection server's video commands: the resolution and scale in
// force, the live change of internal resolution and supersampling (saved
// into settings.toml as the in-game menu's changes are), display timing,
// display aspect and window size, dynamic resolution (status, force, and a
// check that steps the scale and compares VRAM), frame generation and the
// render thread. The host registers the table when it installs.
#pragma once

#include <stdint.h>

#include "diagnostics/debug_commands.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const DebugCommandRow g_host_video_commands[];
void video_commands_install(void);

// The 64-bit byte hash of the whole of VRAM the check compares (each
// pixel's low byte then high byte, rows top down).
uint64_t video_vram_hash(void);

#ifdef __cplusplus
}
#endif
