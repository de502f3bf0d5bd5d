// Live video settings: the settings the renderer was started with (the
// boot record), what can change at once (fullscreen mode, frame
// generation, internal resolution and supersampling when the OpenGL
// renderer rescales live) and what waits for the next launch (renderer,
// internal scale, render and present threads), the resolution last
// applied to the renderer, and writing the live choices into the user's
// settings file. Emulation thread, except the applied values (any thread,
// under the applied-resolution lock; the in-game menu's lock, when also
// held, is taken first) and the two flags (atomic).
#pragma once
#include <stdint.h>

#include "psx_menu_host.h"

#ifdef __cplusplus
#include <string>
// settings.toml the live choices are written into; empty = none
extern std::string g_overlay_settings_path;
extern "C" {
#endif

// psx_video_apply_live: refused while netplay runs (only fullscreen applies).
#define PSX_VIDEO_APPLY_NETPLAY 0x8u

// A new session: no boot record, nothing applied (resolution 0,
// supersampling 1000), the last live change did not fail.
void psx_video_session_reset(void);
// The settings in force (null does nothing); the first call after a
// session reset also records the boot record and the applied values.
void psx_video_current(PsxHostVideoSettings* out);
// The boot record (the current settings when none was recorded yet).
void psx_video_boot(PsxHostVideoSettings* out);
// Applies what can change now; the restart bits of the rest, with
// PSX_VIDEO_APPLY_NETPLAY when netplay refused part of it. Null gives 0.
uint32_t psx_video_apply_live(const PsxHostVideoSettings* requested);
// Writes the settings in force with the given fullscreen mode (renderer,
// frame generation, the threads) into settings.toml, as a live change
// does: for the fullscreen hotkey's choice.
void psx_video_persist_fullscreen(int mode);

// The internal resolution and supersampling last applied to the renderer.
void psx_video_applied_get(int32_t* resolution, int32_t* ss_milli);
void psx_video_applied_set(int32_t resolution, int32_t ss_milli);
// Recomputes whether the renderer can change its scale live, stores it
// and returns it.
int psx_video_live_capable_refresh(void);
int psx_video_live_capable(void);
int psx_video_live_failed(void);
void psx_video_live_failed_set(int failed);

#ifdef __cplusplus
}
#endif
