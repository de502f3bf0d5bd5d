// The Mods view's packages page: installed packages as the provider lists
// them, install, version pick (rollback) and removal; for providers that do
// not work per feature also the package switch and the package options.
#pragma once

#include "deduzo_launcher_c.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

bool mod_text_matches(const char* query, const DeduzoLauncherCModPackage& package);
// Removes the package's version; on success the selection moves one up
// (towards index 0). A refusal reports the provider's text.
void mod_remove_package(LauncherModel* model, const char* package_id, const char* version);
void draw_mod_packages(LauncherModel* model, const LauncherTheme& theme);
