// The launcher's interface loop (launcher_backend_run, declared in
// launcher_backend.h): the Dear ImGui context on the launcher window's GL
// context, its fonts and style, the event pump with the binding captures'
// routing, one frame per iteration, the UI test script and the frame
// limit. What a frame draws is launcher_ui_frame's.
#pragma once
#include "launcher/launcher_model.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_theme.h"
#include "platform/psx_sdl_events.h"

// The loop's pieces, for the loop itself and for measuring a frame: the
// context, fonts and back end on the window's current GL context; one
// frame drawn into the back buffer (metrics, fonts when the scale moved,
// input new frame, draw_ui, GL draw; no event wait, no swap); the end.
struct LauncherUiLoop;
LauncherUiLoop* launcher_ui_begin(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme);
void launcher_ui_frame(LauncherUiLoop* loop);
void launcher_ui_end(LauncherUiLoop* loop);

// Mouse positions in window units made logical: divided by coord_scale
// when it is not exactly 1.
void launcher_scale_event(PsxEvent& e, float coord_scale);
