// The files and folders a mod feature needs from the player: the "Files"
// section of the feature detail pane, the picker for one resource, and the
// chain of prompts that asks for every required one still missing right
// after a feature is switched on. The provider verifies each path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "deduzo_launcher_c.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

// The comma-separated patterns, empty items dropped.
std::vector<std::string> mod_resource_patterns(const char* list);

void pick_mod_feature_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                               const DeduzoLauncherCModResource& resource, std::function<void(const char*, bool)> done);
void prompt_missing_mod_resources(LauncherModel* model, const std::string& package_id, const std::string& feature_id,
                                  int start);
void draw_mod_feature_files(LauncherModel* model, const DeduzoLauncherCModFeature& feature,
                            const LauncherTheme& theme);
