// The settings view (view 1): the profile's settings panels laid out in
// one or two columns; the cards read the choice.
// UI thread only.
#pragma once
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

// Whether the page is laid out in two columns now (the panels read it).
extern bool g_settings_two_col;

void draw_settings(LauncherModel* m, const LauncherTheme& th);

// Two columns when half the page (less the gap) holds the longest label,
// a 150-wide control and three gaps.
bool settings_two_columns(float avail, float gap, float label_w);
