// What a key, mouse or gamepad event does while a binding, hotkey or camera
// capture runs, and the once-per-frame capture poll. The run loop hands
// every event to try_capture while a capture is active (the event never
// reaches the pages) and calls the poll after it refreshed the gamepad
// list. Captured values go to the model (hosts that keep bindings in the
// settings block, other than the PlayStation profile, and the host
// shortcut rows) or to the binding store through a table of calls, so a
// test can record them. Players are the model's config player. UI thread.
#pragma once
#include <stdint.h>

#include "launcher/launcher_gamepads.h"
#include "launcher/launcher_model.h"
#include "platform/psx_sdl_events.h"

// The binding store as the capture writes it (players 1..8); a null entry
// is a store this build has not, and the value is dropped.
struct LauncherCaptureStore {
    void (*set_button_slot)(LauncherModel* m, int player, int row, int slot, int32_t code);
    void (*set_button)(LauncherModel* m, int player, int row, int32_t code);
    // two-slot stores of other consoles: kind 1 a key, 0 unbind (-1)
    void (*set_field)(LauncherModel* m, int player, int row, int slot, int kind, int32_t code);
    // kind 0 unbind, 1 button, 2 axis with direction -1/1
    void (*set_pad_button)(LauncherModel* m, int player, int row, int kind, int code, int direction);
    void (*set_hotkey)(LauncherModel* m, int row, int32_t keycode, uint32_t mods);
    void (*set_camera)(LauncherModel* m, int row, int32_t scancode);
};

// The connected gamepads and what is held on them now.
struct LauncherCapturePads {
    const LauncherGamepad* list;
    int count;
    uint32_t (*button_mask)(uint32_t id);
    int (*at_rest)(uint32_t id);
};

struct LauncherCaptureContext {
    const LauncherCaptureStore* store;
    LauncherCapturePads pads;
};

// The launcher's own: the binding store of launcher_binds.h and the run
// loop's gamepad list (launcher_pads_list).
LauncherCaptureContext launcher_capture_default_context(void);

// 1 when a binding, hotkey or camera capture is running.
int launcher_capture_running(const LauncherModel* m);

// Consumes one event of a running capture.
void try_capture(LauncherModel* m, const PsxEvent* event);
void try_capture_with(LauncherModel* m, const PsxEvent* event, const LauncherCaptureContext& ctx);
// Ends a wait for release once the player's gamepad rests, and binds a
// held D-pad button to the PlayStation D-pad rows without an event.
void launcher_capture_poll(LauncherModel* m);
void launcher_capture_poll_with(LauncherModel* m, const LauncherCaptureContext& ctx);

// The SDL id of the config player's gamepad: its live id, else the
// connected pad with its GUID; 0 when not known.
uint32_t launcher_capture_player_pad(const LauncherModel* m, const LauncherCapturePads& pads);

// The run loop's gamepad list: refreshed once per frame (launcher_input_poll
// with the gyroscope), read by the pages.
void launcher_pads_refresh(void);
const LauncherGamepad* launcher_pads_list(int* count);
// The same list in the binding store's form (at most 8); the count.
struct LauncherConnectedPad;
int launcher_pads_connected(LauncherConnectedPad* out, int capacity);
