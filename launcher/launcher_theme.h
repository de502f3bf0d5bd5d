// The launcher's colour and size set, one per console family, chosen from
// the game's system code.
#pragma once
#include <stdint.h>

struct LauncherColor {
    float r, g, b, a;
};

struct LauncherTheme {
    LauncherColor window_bg, bg_band, panel, card, frame, hover, border, accent, accent_deep, on_accent, link, text,
        text_dim, ok, danger, focus, scanline_color;
    float gap, spacing_y, spacing_x, window_padding, frame_rounding, window_rounding, row_height, font_size,
        focus_ring_width;
    int32_t scanlines;
};

enum LauncherThemeId {
    LAUNCHER_THEME_PLAYSTATION,
    LAUNCHER_THEME_DEFAULT,
    LAUNCHER_THEME_GAME_BOY,
    LAUNCHER_THEME_GAME_BOY_COLOR,
    LAUNCHER_THEME_GAME_BOY_ADVANCE,
    LAUNCHER_THEME_GENESIS,
    LAUNCHER_THEME_N64,
    LAUNCHER_THEME_NDS,
    LAUNCHER_THEME_NES,
};

// The family of a system code (null or unknown: the default); only the
// first three characters count, letters in either case.
LauncherThemeId launcher_theme_id_for(const char* system_code);
LauncherTheme launcher_theme_make(LauncherThemeId id);
