// Constraints inside one package: their evaluation under a choice, the
// closure that switches on what a feature requires, the cascade that
// switches off what no longer holds, and the two setters built on them.
#include <algorithm>

#include "mods/mod_lookup.h"
#include "mods/mod_package_manager.h"

namespace KelvaniteV4 {

namespace {

bool fail(std::string* error, std::string message)
{
    if (error) *error = std::move(message);
    return false;
}

// Both fields must be set together: without enabled_set the value would not count as an explicit
// choice, and the feature's default could win over it.
void set_switch(ModSelection& selection, const std::string& feature, bool on)
{
    ModFeatureSelection& f = selection.features[feature];
    f.enabled = on;
    f.enabled_set = true;
}

} // namespace

// A constraint binds only while its owning feature is on; an unknown or disabled owner makes it
// hold trivially. This lets a disabled feature keep option values that would otherwise conflict.
bool runtime_constraint_satisfied(const ModPackage& package, const ModSelection& selection,
                                  const ModConstraint& constraint, std::string* message)
{
    const ModFeature* owner = find_feature(package, constraint.feature);
    if (!owner || !feature_on(package, selection, *owner)) return true;
    // The comparison gets its values through a callback, so it works on the effective option
    // values under this selection rather than on the raw stored ones.
    if (constraint.kind == ModConstraintKind::ordered_integer)
        return constraint_satisfied(
            package, constraint,
            [&](const std::string& option) {
                return effective_option_value(package, selection, constraint.feature, option);
            },
            message);
    // An unknown kind fails instead of passing, so a constraint that cannot be evaluated blocks
    // the change.
    if (constraint.kind != ModConstraintKind::requires_feature) return fail(message, "unsupported constraint kind");
    const ModFeature* required = find_feature(package, constraint.requires_feature);
    const std::string label = required && !required->name.empty() ? required->name : constraint.requires_feature;
    if (!required || !feature_on(package, selection, *required))
        return fail(message, "requires " + label + " to be enabled");
    if (constraint.requires_option.empty()) return true;
    // Values are compared as exact text: a stored "01" does not meet a required "1".
    if (effective_option_value(package, selection, constraint.requires_feature, constraint.requires_option) ==
        constraint.requires_value)
        return true;
    const ModOption* o = find_option(package, constraint.requires_feature, constraint.requires_option);
    const std::string option_label = o && !o->label.empty() ? o->label : constraint.requires_option;
    return fail(message, "requires " + label + " " + option_label + " = " + constraint.requires_value);
}

// Stops at the first failure in package order, so just one problem is reported at a time. The
// outputs are written only on failure, and either pointer may be null.
bool package_constraints_satisfied(const ModPackage& package, const ModSelection& selection, std::string* feature,
                                   std::string* message)
{
    for (const ModConstraint& c : package.constraints) {
        std::string why;
        if (runtime_constraint_satisfied(package, selection, c, &why)) continue;
        if (feature) *feature = c.feature;
        if (message) *message = why;
        return false;
    }
    return true;
}

// Walks the requirements depth first and switches on what the given feature needs, but not the
// feature itself; the caller does that. On failure the selection may be half changed, so pass a
// copy that can be thrown away.
bool apply_feature_requirements(const ModPackage& package, ModSelection& selection, const std::string& feature,
                                std::vector<std::string>& chain, std::string* error)
{
    // chain holds the features on the current path and stops cycles. If A requires B and B
    // requires A, the walk goes A, B, then meets A again and returns true with both switched on.
    if (std::find(chain.begin(), chain.end(), feature) != chain.end()) return true;
    chain.push_back(feature);
    const auto leave = [&](bool ok) {
        // Leaving the path on each exit keeps a feature reached by two separate routes from being
        // mistaken for a cycle.
        chain.erase(std::find(chain.begin(), chain.end(), feature));
        return ok;
    };
    for (const ModConstraint& c : package.constraints) {
        if (c.kind != ModConstraintKind::requires_feature || c.feature != feature) continue;
        const ModFeature* r = find_feature(package, c.requires_feature);
        // An implicit feature has no switch to set, so requiring one is treated as an error in the
        // package, like requiring an unknown one.
        if (!r || r->implicit) {
            fail(error, feature + ": has an invalid feature requirement");
            return leave(false);
        }
        set_switch(selection, r->id, true);
        // Overwrites the player's value. If two requirements want different values for one option,
        // the later write wins and the final constraint check rejects the whole change.
        if (!c.requires_option.empty()) selection.features[r->id].values[c.requires_option] = c.requires_value;
        if (!apply_feature_requirements(package, selection, r->id, chain, error)) return leave(false);
    }
    return leave(true);
}

void cascade_unsatisfied_feature_requirements(const ModPackage& package, ModSelection& selection)
{
    // Repeats until a pass changes nothing, because the constraint order is arbitrary. Say C
    // requires B, B requires A, A was just turned off and C's constraint is listed first: pass one
    // turns off B, pass two turns off C, pass three ends the loop. Features are only switched off
    // here, so it terminates.
    for (bool changed = true; changed;) {
        changed = false;
        for (const ModConstraint& c : package.constraints) {
            if (c.kind != ModConstraintKind::requires_feature) continue;
            const ModFeature* f = find_feature(package, c.feature);
            if (!f || f->implicit || !is_feature_enabled(package, selection, *f)) continue;
            if (runtime_constraint_satisfied(package, selection, c, nullptr)) continue;
            set_switch(selection, f->id, false);
            changed = true;
        }
    }
}

// The only place where the setters store a result. The whole package is checked, not just the
// edited feature, and a failure leaves the stored selection as it was.
static bool check_and_store(std::map<std::string, ModSelection>& selections, const ModPackage& package,
                            const std::string& id, const std::string& feature, ModSelection copy, std::string* error)
{
    std::string failing, message;
    if (!package_constraints_satisfied(package, copy, &failing, &message))
        return fail(error, id + "/" + (failing.empty() ? feature : failing) + ": " + message);
    selections[id] = std::move(copy);
    return true;
}

bool ModPackageManager::set_feature_enabled(const std::string& package, const std::string& feature, bool enabled,
                                            std::string* error)
{
    const ModPackage* p = selected_package(package);
    const ModFeature* f = p ? find_feature(*p, feature) : nullptr;
    if (!f || f->implicit) return fail(error, "unknown package feature");
    // All edits go to this copy, so an early return changes nothing that is stored.
    ModSelection copy = stored(package);
    if (enabled) {
        std::vector<std::string> chain;
        if (!apply_feature_requirements(*p, copy, feature, chain, error)) return false;
        set_switch(copy, feature, true);
    } else {
        set_switch(copy, feature, false);
        // Turning a feature off also turns off those that require it. Only requires_feature
        // constraints cascade; a broken ordered_integer constraint makes the final check refuse
        // the change instead.
        cascade_unsatisfied_feature_requirements(*p, copy);
    }
    return check_and_store(selections, *p, package, feature, std::move(copy), error);
}

bool ModPackageManager::set_feature_option(const std::string& package, const std::string& feature,
                                           const std::string& option, const std::string& value, std::string* error)
{
    const ModPackage* p = selected_package(package);
    const ModFeature* f = p ? find_feature(*p, feature) : nullptr;
    const ModOption* o = f && !f->implicit ? find_option(*p, feature, option) : nullptr;
    if (!o) return fail(error, "unknown feature option");
    if (!valid_option_value(*o, value)) return fail(error, "invalid feature option value");
    ModSelection copy = stored(package);
    copy.features[feature].values[option] = value;
    // A new value can break another feature's requirement. If B requires option "mode" of A to be
    // "fast", setting it to "slow" turns B off instead of refusing the edit.
    cascade_unsatisfied_feature_requirements(*p, copy);
    return check_and_store(selections, *p, package, feature, std::move(copy), error);
}

} // namespace KelvaniteV4
