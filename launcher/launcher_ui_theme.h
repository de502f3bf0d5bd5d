// The launcher's look in Dear ImGui: a console's theme (launcher_theme.h)
// as the style the interface draws with, the theme's colours as ImGui
// colours, and the theme the running loop draws with, for widgets that
// take none.
#pragma once
#include "imgui.h"
#include "launcher/launcher_theme.h"

inline ImVec4 iv(const LauncherColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
// The colour with its alpha scaled, packed.
ImU32 launcher_ui_col(const LauncherColor& c, float alpha_scale = 1.0f);

// The dark style with the theme's paddings, roundings and colours.
void launcher_ui_style(const LauncherTheme& th, ImGuiStyle& style);
// The running loop's theme (the default console's outside a run).
const LauncherTheme& launcher_ui_theme();
void launcher_ui_set_theme(const LauncherTheme* th);
