// The Assist Tools page (view 5): the host's assist-mode switch and
// notice, the whole-multiple fast-forward speed, and the host shortcut
// table with a key and a controller binding per shortcut; plus the two
// small rules the controller page's shortcut table shares with it.
// UI thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void draw_assist_tools(LauncherModel* m, const LauncherTheme& th);
// true when the shortcut tables show a Controller column: always on other
// profiles; on the PlayStation profile only while player 1's gamepad is
// connected.
bool assist_pad_column_available(const LauncherModel* m);
// "Single-button shortcuts fire with Select held; ..." when a shortcut is
// bound to one button (PlayStation profile).
void draw_assist_pad_chord_hint(const LauncherModel* m, const LauncherTheme& th);
bool assist_pad_chord_hint_shown(const LauncherModel* m);

// The shortcut table of both pages: fixed columns (Assist Tools) or
// proportional ones (controller page), a key and a controller button per
// shortcut, then the chord hint or why the Controller column is hidden.
struct ShortcutTableLook {
    const char* id;
    bool fixed;
    float widths[3];     // Action, Keyboard, Controller: pixels or stretch weights
    float button_w;      // -1: the column's width
    const char* key_wait; // the button texts while this row captures
    const char* pad_wait;
};
void draw_shortcut_table(LauncherModel* m, const LauncherTheme& th, const ShortcutTableLook& look);

// A shortcut's controller text: "select + <label>" for single buttons and
// axes on the PlayStation profile, the label otherwise (111 characters).
void assist_pad_text(const LauncherModel* m, int32_t code, char* out, size_t size);
// A shortcut's key text: SDL's scancode name, "(unbound)" without one.
const char* assist_key_text(int32_t scancode);
// The line under a table without the Controller column.
const char* assist_pad_hidden_text(const LauncherModel* m);
