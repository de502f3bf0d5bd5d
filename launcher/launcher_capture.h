// Where each player's input comes from (nothing, keyboard, gamepad, the
// mouse) and the capture state that says what the next key or gamepad
// press is bound to: binding rows, assist rows, hotkeys and camera rows,
// one at a time, plus the map-all walk over every row. The event loop
// reads the state, stores the captured value through these operations and
// ends or advances the capture. Also the fixed name tables the pages show.
// Players are clamped to 0..7. UI thread only.
#pragma once
#include <stdint.h>

#include "launcher/launcher_model.h"

const char* launcher_button_name(int i);
const char* launcher_hotkey_name(int i);
const char* launcher_view_name(int i);

void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode);
int launcher_model_active_button_count(const LauncherModel* m, int player);
int launcher_model_cycle_player_src(LauncherModel* m, int player);
void launcher_model_set_source(LauncherModel* m, int player, int source, int device_index, const char* device_name,
                               const char* device_id);
void launcher_model_set_deadzone(LauncherModel* m, int player, int percent);
void launcher_model_deadzone_delta(LauncherModel* m, int player, int delta);
void launcher_model_set_mouse_source(LauncherModel* m, int on);
float launcher_model_set_mouse_sensitivity(LauncherModel* m, float value);
int launcher_model_toggle_mouse_invert_x(LauncherModel* m);
int launcher_model_toggle_mouse_invert_y(LauncherModel* m);
void launcher_model_set_mouse_bind(LauncherModel* m, int row, int button);
void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value);
int launcher_model_request_skip_toggle(LauncherModel* m);
void launcher_model_skip_confirm(LauncherModel* m);
void launcher_model_skip_cancel(LauncherModel* m);

// 1 when started, else the row limit.
int launcher_model_begin_capture(LauncherModel* m, int row);
int launcher_model_begin_capture_slot(LauncherModel* m, int row, int slot);
int launcher_model_begin_pad_capture(LauncherModel* m, int row);
void launcher_model_begin_map_all(LauncherModel* m);
void launcher_model_map_all_advance(LauncherModel* m);
void launcher_model_begin_assist_capture(LauncherModel* m, int row, int from_gamepad);
void launcher_model_set_captured_key(LauncherModel* m, int32_t key);
void launcher_model_set_captured_pad(LauncherModel* m, int32_t value);
// (1 << button) + 1000 on the chord row, button + 1 elsewhere, 0 above 31.
int32_t launcher_model_assist_pad_button_capture_binding(const LauncherModel* m, int row, int button);
void launcher_model_reset_player_bindings(LauncherModel* m, int player);
void launcher_model_reset_assist_bindings(LauncherModel* m);
void launcher_model_cancel_capture(LauncherModel* m);
void launcher_model_begin_hk_capture(LauncherModel* m, int hotkey);
void launcher_model_cancel_hk_capture(LauncherModel* m);
void launcher_model_begin_camera_capture(LauncherModel* m, int row);
void launcher_model_cancel_camera_capture(LauncherModel* m);

const char* launcher_model_mouse_source_label(const LauncherModel* m);
const char* launcher_model_player_src_label(const LauncherModel* m, int player);
// The netplay page's text for a refused match start; null for other codes.
const char* launcher_model_relay_error_text(const char* code, int flag);
