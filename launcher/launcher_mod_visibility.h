// Which mod features and packages the launcher's lists show: a feature the
// package marks hidden shows only while it is enabled and the provider
// does not hide hidden features; a package whose features are all hidden
// is not listed while they are hidden. Plain functions of the provider's
// table and rows.
#pragma once

#include "deduzo_launcher_c.h"

int launcher_mod_feature_concealed(const DeduzoLauncherCModProvider* table, const DeduzoLauncherCModFeature* feature);
int launcher_mod_feature_listed(const DeduzoLauncherCModProvider* table, const DeduzoLauncherCModFeature* feature);
int launcher_mod_package_listed(const DeduzoLauncherCModProvider* table, const char* package_id);
int launcher_mod_listed_feature_count(const DeduzoLauncherCModProvider* table);
