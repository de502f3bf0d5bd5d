// The menu theme: the launcher's colour and size record, filled for a
// console's platform code so the in-game menu looks like the launcher of
// the same console.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LauncherTheme {
    float colors[16][4]; // RGBA 0..1; the menu uses 0, 2-6, 8 and 10-12
    float sizes[15];     // [5] spacing, [6] text inset, [7] window padding, [8] frame
                         // rounding, [9] window rounding, [10] row height
    int32_t scanlines;
} LauncherTheme;

// Colour roles of the menu.
enum {
    THEME_WINDOW_BG = 0,
    THEME_CHILD_BG = 2,
    THEME_HOVER = 3,
    THEME_BUTTON = 4,
    THEME_SELECTED = 5,
    THEME_BORDER = 6,
    THEME_PRESSED = 8,
    THEME_ACCENT = 10,
    THEME_TEXT = 11,
    THEME_DIM = 12,
};
enum {
    THEME_SPACING = 5,
    THEME_TEXT_INSET = 6,
    THEME_WINDOW_PADDING = 7,
    THEME_FRAME_ROUNDING = 8,
    THEME_WINDOW_ROUNDING = 9,
    THEME_ROW_HEIGHT = 10,
};

// Fills the theme of a platform code, matched on its first characters
// (letters in any case): "PS", "GBA", "GBC", "GB", "GE", "NDS", "N64",
// "NES"; any other code, or null, gets the default theme.
void launcher_theme_by_name(LauncherTheme* out, const char* platform);

#ifdef __cplusplus
}
#endif
