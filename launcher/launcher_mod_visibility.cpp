// Visibility of mod features and packages in the launcher's lists.
#include "launcher/launcher_mod_visibility.h"

#include <string.h>

// Decides which mod features and packages the lists show, from each feature's hidden and enabled
// flags and the provider's hide_hidden_features switch.
int launcher_mod_feature_concealed(const DeduzoLauncherCModProvider* t, const DeduzoLauncherCModFeature* f)
{
    return f && f->hidden && t && t->hide_hidden_features ? 1 : 0;
}

int launcher_mod_feature_listed(const DeduzoLauncherCModProvider* t, const DeduzoLauncherCModFeature* f)
{
    if (!f) return 0;
    if (!f->hidden) return 1;
    if (t && t->hide_hidden_features) return 0;
    return f->enabled ? 1 : 0;
}

int launcher_mod_package_listed(const DeduzoLauncherCModProvider* t, const char* package_id)
{
    // Whatever cannot be judged is listed: a missing callback or id, or a provider that does not
    // hide hidden features.
    if (!t || !t->feature_count || !t->feature_get || !package_id || !t->hide_hidden_features) return 1;
    const int n = t->feature_count(t->context);
    if (n <= 0) return 1;
    bool seen = false;
    for (int i = 0; i < n; ++i) {
        DeduzoLauncherCModFeature f{};
        if (!t->feature_get(t->context, i, &f) || strcmp(f.package_id, package_id) != 0) continue;
        // One visible feature is enough to list the package, so the search stops here.
        if (!f.hidden) return 1;
        seen = true;
    }
    // A package without features stays listed. It drops out only when at least one feature was
    // found for it and all those found are hidden.
    return seen ? 0 : 1;
}

int launcher_mod_listed_feature_count(const DeduzoLauncherCModProvider* t)
{
    if (!t || !t->feature_count || !t->feature_get) return 0;
    const int n = t->feature_count(t->context);
    int listed = 0;
    for (int i = 0; i < n; ++i) {
        DeduzoLauncherCModFeature f{};
        if (t->feature_get(t->context, i, &f) && launcher_mod_feature_listed(t, &f)) ++listed;
    }
    return listed;
}
