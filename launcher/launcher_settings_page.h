// The settings view (view 1): the profile's settings panels laid out in
// one or two columns, the video rows the display controls place
// (fullscreen, window scale, run-ahead, the locked VSync row, the aspect
// row), the width rule of every settings combo and cycle button, and the
// order of the shader preset list. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "launcher/launcher_model.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_theme.h"

// Whether the page is laid out in two columns now (the panels read it).
extern bool g_settings_two_col;

void draw_settings(LauncherModel* m, const LauncherTheme& th);
void row_fullscreen(LauncherModel* m, const LauncherTheme& th);
void row_window_scale(LauncherModel* m, const LauncherTheme& th);
void row_run_ahead(LauncherModel* m, const LauncherTheme& th);
void draw_aspect_row(LauncherModel* m, const LauncherTheme& th);
// false (nothing drawn) unless a mod forces VSync off.
bool draw_vsync_overridden_row(LauncherModel* m, const LauncherTheme& th);

// The control width of a row: its content (plus the arrow when asked) by
// the width rule below.
float settings_fit_w(const char* label, const LauncherTheme& th, float content_w, bool arrow);
float settings_cycle_w(const LauncherModel* m, const char* label, const LauncherTheme& th, LauncherCycleFn cycle,
                       LauncherLabelFn label_fn);
// Visitor of launcher_model_each_cycle_label: raises *max (a float) to the
// label's width.
void settings_measure_label(const char* label, void* max);

// The width rule: need = max(150, content + 2 padding (+ arrow)); the
// control is need when it fits the room beside the label, else
// max(room, 150).
float settings_rule_w(float content_w, float frame_pad_x, float arrow_w, float avail, float label_w, float spacing_x);
// Two columns when half the page (less the gap) holds the longest label,
// a 150-wide control and three gaps.
bool settings_two_columns(float avail, float gap, float label_w);

// One shader preset: the shown name and the file.
struct ShaderPresetEntry {
    std::string name;
    std::string path;
};
extern std::vector<ShaderPresetEntry> g_shader_presets;
// Byte order of the names alone (unsigned, case-sensitive; a prefix first).
bool shader_preset_less(const ShaderPresetEntry& a, const ShaderPresetEntry& b);
void sort_shader_presets(std::vector<ShaderPresetEntry>& list);
// The picks of the display controls (the model; null path: cancelled):
// the shader row's preset file and the HD pack folder.
void settings_shader_pick_done(void* model, const char* path);
void settings_hdpack_pick_done(void* model, const char* path);
