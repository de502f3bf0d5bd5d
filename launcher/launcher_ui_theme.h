// The launcher's look: the console's theme record (host/menu/menu_theme.h,
// shared with the in-game menu) read out by member name, and turned into
// the Dear ImGui style the launcher draws with.
#pragma once
#include <stdint.h>

#include "imgui.h"
#include "host/menu/menu_theme.h"

struct LauncherUiTheme {
    ImVec4 window_bg, bg_band, panel, card, frame, hover, border, accent, accent_deep, on_accent, link, text,
        text_dim, ok, danger, focus, scanline_color;
    float gap, spacing_y, spacing_x, window_padding, frame_rounding, window_rounding, row_height, font_size,
        focus_ring_width;
    int32_t scanlines;
};

// The members of a console's theme (null: the default console's).
LauncherUiTheme launcher_ui_theme(const LauncherTheme* theme);
// The dark style with the theme's paddings, roundings and colours.
void launcher_ui_theme_style(const LauncherUiTheme& th, ImGuiStyle& style);
// The theme the run loop is drawing with (the default console's before it
// runs), for widgets that take none.
const LauncherUiTheme& launcher_ui_current_theme();
void launcher_ui_set_current_theme(const LauncherUiTheme& th);
