// Effective selections: the stored choices with every feature that an
// enabled feature of another package requires switched on, across
// packages and transitively, plus what was switched and what could not be.
#include <set>
#include <tuple>

#include "mods/mod_lookup.h"
#include "mods/mod_package_manager.h"

namespace KelvaniteV4 {

// Repeats passes over the catalog until no requirement switches on another feature, working on a
// copy so that the stored selections stay as they are. Each pass takes a package's selected
// version and, for requirements whose feature is on and whose conditions match, checks the
// required package, its version and its feature. A missing feature is switched on in a trial
// selection that replaces the real one only if its own requirements can be applied. Requirements
// that cannot be met are reported and skipped, and the result is still returned.
// feature_implicitly_enabled reruns the whole computation and searches its record.
std::map<std::string, ModSelection> ModPackageManager::effective_selections(std::vector<ModImplicitFeature>* implicit,
                                                                            std::vector<ModDiagnostic>* diagnostics,
                                                                            std::vector<std::string>* errors) const
{
    std::map<std::string, ModSelection> result = selections;
    // Requirements already handled, as package, feature, required package and required feature.
    // Each is acted on or reported once however many passes run, and since a pass repeats only
    // after a new entry, the loop ends.
    std::set<std::tuple<std::string, std::string, std::string, std::string>> edges;
    // Looks up without inserting, so asking about a package with no stored choice adds nothing to
    // the result.
    const auto entry = [&](const std::string& id) -> const ModSelection& {
        const auto it = result.find(id);
        return it == result.end() ? empty_selection() : it->second;
    };
    const auto report = [&](const std::string& p, const ModFeatureRequirement& r, const std::string& reason) {
        const std::string message = p + "/" + r.feature + " requires " + r.package + "/" + r.requires_feature +
                                    ", but " + reason;
        if (errors) errors->push_back(message);
        if (diagnostics)
            diagnostics->push_back({message, "requirement:" + r.package + "/" + r.requires_feature, p, r.feature,
                                    r.package, r.requires_feature});
    };
    // Another pass is needed because a feature switched on late can have requirements of its own.
    // Say A/x needs B/y, B/y needs C/z, and B is visited before A: pass 1 skips B/y as off and
    // then switches it on for A, pass 2 switches on C/z, and pass 3 changes nothing.
    for (bool changed = !catalog.empty(); changed;) {
        changed = false;
        for (const auto& [p, versions] : catalog) {
            const ModPackage* package = find_selected(catalog, p, entry(p));
            if (!package || package->requirements.empty()) continue;
            for (const ModFeatureRequirement& r : package->requirements) {
                // Fetched again for each requirement, since an earlier one may have changed this
                // package's own selection.
                const ModSelection& mine = entry(p);
                const ModFeature* f = find_feature(*package, r.feature);
                if (!f || !feature_on(*package, mine, *f)) continue;
                if (!conditions_match(*package, mine, r.feature, r.conditions)) continue;
                if (!edges.insert({p, r.feature, r.package, r.requires_feature}).second) continue;
                const auto q_it = catalog.find(r.package);
                if (q_it == catalog.end() || q_it->second.empty()) {
                    report(p, r, "package " + r.package + " is not in this build's mod catalog");
                    continue;
                }
                const ModPackage* q = find_selected(catalog, r.package, entry(r.package));
                if (!q) {
                    report(p, r, "the selected version of " + r.package + " is not installed");
                    continue;
                }
                if (!version_satisfies(q->version, r.version)) {
                    report(p, r, r.package + " " + q->version + " does not satisfy " + r.version);
                    continue;
                }
                const ModFeature* wanted = find_feature(*q, r.requires_feature);
                // An implicit feature cannot be required by name and is reported as if it did not
                // exist.
                if (!wanted || wanted->implicit) {
                    report(p, r, r.package + " " + q->version + " has no feature " + r.requires_feature);
                    continue;
                }
                if (is_feature_enabled(*q, entry(r.package), *wanted)) continue;
                ModSelection copy = entry(r.package);
                ModFeatureSelection& w = copy.features[wanted->id];
                w.enabled = true;
                w.enabled_set = true;
                std::vector<std::string> chain;
                std::string why;
                if (!apply_feature_requirements(*q, copy, wanted->id, chain, &why)) {
                    report(p, r, why);
                    continue;
                }
                result[r.package] = std::move(copy);
                // Names the requirer that did the switching; a later one finds the feature on and
                // adds no record.
                if (implicit) implicit->push_back({r.package, wanted->id, p, r.feature});
                changed = true;
            }
        }
    }
    return result;
}

bool ModPackageManager::feature_implicitly_enabled(const std::string& package, const std::string& feature) const
{
    // A feature that the stored choices already enable does not count as implicit.
    if (feature_enabled(package, feature)) return false;
    std::vector<ModImplicitFeature> implicit;
    effective_selections(&implicit, nullptr, nullptr);
    for (const ModImplicitFeature& i : implicit)
        if (i.package == package && i.feature == feature) return true;
    return false;
}

} // namespace KelvaniteV4
