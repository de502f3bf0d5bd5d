// The row forms the settings cards share: a label at the left with a
// checkbox, a cycle button or a combo ending at the right edge, sized to
// the widest text the control can show; and the window-scale, fullscreen,
// run-ahead, aspect and forced-vsync rows. Every text passes through the
// translation hook.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "launcher/launcher_model.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_theme.h"

namespace panel_rows {

const char* tr(const char* text);
// Control width: content + frame padding (+ an arrow's room), at least 150,
// at most the room the label leaves (but never under 150).
float fit_w(const char* label, const LauncherTheme& th, float content_w, bool with_arrow);
// fit_w over the widest label the setting can take.
float cycle_w(const LauncherModel* m, const char* label, const LauncherTheme& th, LauncherCycleFn cycle,
              LauncherLabelFn label_of);
// Checkbox row; true when clicked (the caller applies the change).
bool checkbox_row(const char* label, const char* id, bool value, const LauncherTheme& th, const char* tooltip = nullptr,
                  bool tooltip_when_disabled = false);
// Cycle row inside the identifier scope (null: the label); true when
// clicked, after cycle ran once.
bool cycle_row(LauncherModel* m, const char* label, const char* scope, const LauncherTheme& th, LauncherCycleFn cycle,
               LauncherLabelFn label_of, const char* tooltip = nullptr);
// A combo row over value/label pairs; true with *value set when chosen.
struct Choice {
    int value;
    const char* label;
};
bool combo_row(const char* label, const char* id, const Choice* choices, int count, int* value,
               const LauncherTheme& th, const char* tooltip = nullptr);

void row_window_scale(LauncherModel* m, const LauncherTheme& th);
void row_fullscreen(LauncherModel* m, const LauncherTheme& th);
void row_run_ahead(LauncherModel* m, const LauncherTheme& th);
void draw_aspect_row(LauncherModel* m, const LauncherTheme& th);
// true (and the disabled row drawn) when an enabled mod forces vsync off.
bool draw_vsync_overridden_row(LauncherModel* m, const LauncherTheme& th);
// A folder value at the row's right (muted, cut from the left) and a
// right-aligned 78 x 30 "Browse"; true when Browse was clicked.
bool folder_value_browse(const char* shown, const LauncherTheme& th);
// The cards' picks: the answer reaches on_done (null: cancelled or no
// dialog, which is said on stderr). kind 0 opens a file, 1 names a file to
// save to, 2 chooses a folder.
void pick(LauncherModel* model, int kind, const char* title, const std::vector<std::string>& patterns, const char* label,
          const std::function<void(const char*)>& on_done);

// Whether the settings page lays out two columns: the page says so each
// frame before its cards draw (a card alone in its column then fills it);
// until it does, the cards follow their contents.
void set_settings_two_columns(bool two);
bool settings_two_columns();

} // namespace panel_rows
