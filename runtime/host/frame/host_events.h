// The host's event drain, once per frame and once more in the low-latency
// input pass: mouse capture and the input sink take events first, then
// window close, gamepad hot-plugging and the keyboard hotkeys of the key
// map. Also the orderly exit on a window close, and the FPS readout state
// the DisplayPerf hotkey switches. Emulation thread.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_events.h"

#ifdef __cplusplus
extern "C" {
#endif

// Key-map actions.
enum HostKeymapAction {
    HOST_KEY_FULLSCREEN = 0,
    HOST_KEY_TURBO = 1,
    HOST_KEY_VOLUME_UP = 2,
    HOST_KEY_VOLUME_DOWN = 3,
    HOST_KEY_DISPLAY_PERF = 4,
    HOST_KEY_REWIND = 5,
    HOST_KEY_SAVE_STATE_MENU = 6,
    HOST_KEY_SCANLINES = 7,
    HOST_KEY_TURBO_TOGGLE = 8,
    HOST_KEY_CAPTURE_MARK = 9,
    HOST_KEY_OPEN_LAUNCHER = 10,
};

// True when the queue was drained; false when a netplay soft exit was
// started (the frame then ends without presenting).
int drain_host_events(void);
// 1 when the key event matches the key-map action.
int host_key_matches(int action, const PsxKeyboardEvent* key);

// Records why the process ends, runs the orderly shut-down and exits.
void host_exit_orderly(const char* origin, int code);

// FPS readout: -1 undecided, 0 off, 1 on; the baseline of the readout and
// the window title it replaced.
extern int32_t s_fps_telemetry_enabled;
extern uint64_t s_fps_last_time;
extern uint64_t s_fps_last_frame;
extern char s_fps_base_title[256];
void fps_readout_toggle(void);
// Clears the baseline and the remembered title (session reset).
void fps_readout_reset_title_state(void);

#ifdef __cplusplus
}
#endif
