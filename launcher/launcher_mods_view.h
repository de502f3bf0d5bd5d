// The body of the launcher's Mods view: the packages the runtime could not
// load, then the features page or the packages page (with the switch
// between them when the provider works per feature).
#pragma once

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void draw_mods_view(LauncherModel* model, const LauncherTheme& theme);
