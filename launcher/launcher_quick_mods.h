// The quick-mods card: the mod features marked for quick access, one
// switch each, in the features page's order.
#pragma once

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void draw_quick_mods(LauncherModel* model, const LauncherTheme& theme);
