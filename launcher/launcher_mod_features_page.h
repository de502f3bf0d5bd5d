// The Mods view's features page for providers that work per feature: the
// toolbar (install, disable all, search), the grouped and sorted list and
// the detail pane of the selected feature; and change_mod_feature, the one
// path through which a feature is switched on or off.
#pragma once

#include <string>
#include <vector>

#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

// The listed features kept by the search text, sorted; `listed` counts
// those before the search, `first_listed` is the first listed index (-1).
// The model's selection is clamped and repaired as the page does.
std::vector<ModFeatureListItem> mod_feature_list(LauncherModel* model, int* listed, int* first_listed);
// One collapsing header of the list: a run [begin, end) of one group in
// the sorted list; an empty group is headed "General".
struct ModFeatureGroupRun {
    std::string heading, scope;
    size_t begin, end;
};
std::vector<ModFeatureGroupRun> mod_feature_group_runs(const std::vector<ModFeatureListItem>& items);
// 1 when the search text finds the feature (case-blind, channel words too).
int mod_feature_matches(const char* search, const DeduzoLauncherCModFeature& feature);
// Switches off every enabled feature that is not concealed; a refusal
// switches the ones done so far back on and reports the provider's text.
void mod_disable_all_features(LauncherModel* model);
void change_mod_feature(LauncherModel* model, const DeduzoLauncherCModFeature& feature, bool enable);
void draw_mod_features(LauncherModel* model, const LauncherTheme& theme);
