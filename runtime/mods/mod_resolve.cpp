// Resolution: which packages take part for one game and disc image, their
// checks against each other, their dependency order, what each one
// contributes, the plan-wide conflict passes and the fingerprint.
#include <algorithm>

#include "mods/mod_files.h"
#include "mods/mod_lookup.h"
#include "mods/mod_package_manager.h"
#include "mods/mod_patch_writes.h"
#include "mods/mod_plan_text.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_resolution.h"
#include "mods/mod_resolver_registry.h"

namespace KelvaniteV4 {

namespace {

using Selections = std::map<std::string, ModSelection>;

// Returns a reference into the given map, or to the shared empty selection when the id has no
// entry, so callers need no null test. The map entry must outlive the reference.
const ModSelection& selection_of(const Selections& selections, const std::string& id)
{
    const auto it = selections.find(id);
    return it == selections.end() ? empty_selection() : it->second;
}

// An item whose feature is not found never takes part.
bool item_on(const ModPackage& package, const ModSelection& selection, const std::string& feature)
{
    const ModFeature* f = find_feature(package, feature);
    return f && feature_on(package, selection, *f);
}

// All three parts must match within one target row; parts of different rows are not combined. A
// "*" game id or an empty digest accepts anything, so a row of "*" with two empty digests fits
// every image, while a package with no rows fits none. A row that names a disc digest does not
// match when the caller passes an empty one.
bool targets_match(const ModPackage& package, const std::string& game_id, const std::string& exe_sha256,
                   const std::string& disc_sha256)
{
    for (const ModTarget& t : package.targets)
        if ((t.game_id == "*" || t.game_id == game_id) && (t.exe_sha256.empty() || t.exe_sha256 == exe_sha256) &&
            (t.disc_sha256.empty() || t.disc_sha256 == disc_sha256))
            return true;
    return false;
}

// v is the option's value and w the manifest's: with v = 3 and w = 5, lt holds and gt does not. An
// operator outside the enum gives false, which drops the patch.
bool integer_holds(int64_t v, ModIntegerPredicateOp op, int64_t w)
{
    switch (op) {
    case ModIntegerPredicateOp::eq: return v == w;
    case ModIntegerPredicateOp::ne: return v != w;
    case ModIntegerPredicateOp::lt: return v < w;
    case ModIntegerPredicateOp::le: return v <= w;
    case ModIntegerPredicateOp::gt: return v > w;
    case ModIntegerPredicateOp::ge: return v >= w;
    }
    return false;
}

// The sort is stable, so items with equal order keep the package's own listing order: orders 5, 0,
// 5 come out as 0, first 5, second 5. Only the pointers move; the package is not changed.
template <typename T>
void sort_by_order(std::vector<const T*>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const T* a, const T* b) { return a->order < b->order; });
}

// Working state of one resolve() call. admit() must come first because check(), visit() and
// contribute() look packages up in admitted; plan_checks() needs the contributions of the whole
// plan. It borrows the manager and the plan, so it cannot outlive them.
struct Resolver {
    const ModPackageManager& manager;
    ModResolution& plan;
    Selections effective;
    // Points into manager.catalog, so the catalog must stay unchanged while these pointers, or the
    // copies in plan.packages, are in use. The map iterates in id order, which keeps error and
    // visiting order repeatable.
    std::map<std::string, const ModPackage*> admitted;
    std::map<std::string, int> visit_state; // 1 in progress, 2 done

    // Walks the catalog, not the selections, so a selection for an id the catalog does not have
    // raises no error in this pass.
    void admit(const std::string& game_id, const std::string& exe_sha256, const std::string& disc_sha256)
    {
        for (const auto& [id, versions] : manager.catalog) {
            const ModSelection& selection = selection_of(effective, id);
            const ModPackage* package = find_selected(manager.catalog, id, selection);
            if (!package) {
                // A package without a selection entry may fail to match a version silently; only
                // an entry that cannot be met is an error.
                if (effective.count(id))
                    plan.errors.push_back("selected package/version is not installed: " + id);
                continue;
            }
            // This test comes before the target test, so a switched-off package for another game
            // is passed over quietly, while a switched-on one is reported.
            if (!has_enabled_feature(*package, selection))
                continue;
            if (!targets_match(*package, game_id, exe_sha256, disc_sha256)) {
                plan.errors.push_back("package does not target this game/image: " + id);
                continue;
            }
            admitted[id] = package;
        }
    }

    // Collects problems instead of stopping at the first. It runs after admit() has finished, so a
    // dependency or conflict later in id order is seen too. An error here makes resolve() stop
    // before contribute().
    void check(const std::string& id, const ModPackage& package)
    {
        const ModSelection& selection = selection_of(effective, id);
        for (const ModRequirement& dep : package.dependencies) {
            const auto it = admitted.find(dep.id);
            // Being installed is not enough: a dependency that is switched off or aimed at another
            // image was not admitted and fails like an absent one.
            if (it == admitted.end())
                plan.errors.push_back(id + " requires enabled package " + dep.id);
            else if (!version_satisfies(it->second->version, dep.version))
                plan.errors.push_back(id + " requires " + dep.id + " " + dep.version);
        }
        // One side naming the other is enough. If both packages name each other, two errors are
        // added.
        for (const std::string& other : package.conflicts)
            if (admitted.count(other))
                plan.errors.push_back(id + " conflicts with " + other);
        std::string feature, message;
        if (!package_constraints_satisfied(package, selection, &feature, &message))
            plan.errors.push_back(id + "/" + feature + ": " + message);
        if (effective.count(id)) {
            for (const ModOption& option : package.options) {
                const ModFeature* f = find_feature(package, option.feature);
                if (!f || !feature_on(package, selection, *f))
                    continue;
                const std::map<std::string, std::string>* values = nullptr;
                // An implicit feature keeps its option values on the package selection itself,
                // others in their own feature entry. A feature without such an entry leaves the
                // pointer null and has no stored values to check.
                if (f->implicit)
                    values = &selection.values;
                else if (auto fs = selection.features.find(f->id); fs != selection.features.end())
                    values = &fs->second.values;
                if (!values)
                    continue;
                const auto v = values->find(option.id);
                if (v != values->end() && !valid_option_value(option, v->second))
                    plan.errors.push_back(id + "/" + option.feature + ": invalid value for " + option.id);
            }
        }
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The prefix has 8 characters: "builtin:abc" looks up "abc".
        if (package.resolver.rfind("builtin:", 0) == 0) {
            const std::string resolver = package.resolver.substr(8);
            if (!builtin_resolvers().count(resolver))
                plan.errors.push_back(id + ": built-in resolver is unavailable: " + resolver);
        }
    }

    // Depth-first walk that appends a package after its dependencies: if a needs b, the plan gets
    // b, then a. With a and b needing each other, visiting a reaches b, which finds a still at 1
    // and reports the cycle once; both then finish, so the recursion ends.
    void visit(const std::string& id)
    {
        int& state = visit_state[id];
        if (state == 2)
            return;
        if (state == 1) {
            plan.errors.push_back("dependency cycle includes " + id);
            return;
        }
        state = 1;
        // at() finds the id because resolve() passes keys of admitted and the loop below keeps
        // only admitted dependencies.
        const ModPackage* package = admitted.at(id);
        std::vector<std::string> deps;
        for (const ModRequirement& dep : package->dependencies)
            if (admitted.count(dep.id))
                deps.push_back(dep.id);
        // Sorting makes the package order depend on ids and not on how a manifest happens to list
        // its dependencies.
        std::sort(deps.begin(), deps.end());
        for (const std::string& dep : deps)
            visit(dep);
        visit_state[id] = 2;
        plan.packages.push_back(package);
    }

    // Appends one package's share to the plan. resolve() calls it in dependency order, so a
    // dependency's items come before those of its dependents. Errors do not end the pass;
    // resolve() empties the plan afterwards.
    void contribute(const ModPackage& package, bool skip_prepared_media)
    {
        const ModSelection& selection = selection_of(effective, package.id);
        // One cache per package, shared by the overlay and verified resource steps below.
        ModMediaCache cache;
        if (package.resolver == "declarative") {
            // Derived discs hang on the package as a whole: the first listed feature must be
            // implicit and the package enabled. Their conditions are evaluated under the feature
            // id "legacy".
            if (!package.features.empty() && package.features.front().implicit && selection.enabled)
                for (const ModDerivedDisc& d : package.derived_discs)
                    if (conditions_match(package, selection, "legacy", d.conditions))
                        plan.derived_discs.push_back(
                            {d.kind, d.patch, d.patch_sha256, uint64_t(d.output_size), d.output_sha256, package.id});
            std::vector<const ModPatch*> patches;
            for (const ModPatch& p : package.patches) {
                if (!item_on(package, selection, p.feature) ||
                    !conditions_match(package, selection, p.feature, p.conditions))
                    continue;
                // A value that does not parse as an integer drops the patch just like a predicate
                // that fails, without an error. With ge and 4, the value "3" skips the patch and
                // "4" keeps it.
                if (p.has_when_integer) {
                    int64_t v = 0;
                    if (!parse_canonical_int64(
                            effective_option_value(package, selection, p.feature, p.when_integer_option), v) ||
                        !integer_holds(v, p.when_integer_op, p.when_integer_value))
                        continue;
                }
                patches.push_back(&p);
            }
            sort_by_order(patches);
            for (const ModPatch* p : patches)
                patch_step(package, selection, *p, plan.writes, plan.errors);
        } else if (package.resolver.rfind("builtin:", 0) == 0) {
            const auto it = builtin_resolvers().find(package.resolver.substr(8));
            if (it != builtin_resolvers().end()) {
                const ModBuiltinResolverContext context{admitted, effective};
                // The general message is added only when plan.errors is empty, which is enough to
                // make the plan fail; otherwise the errors already there do so.
                if (!it->second(package, selection, context, plan.writes, plan.errors) && plan.errors.empty())
                    plan.errors.push_back(package.id + ": built-in resolver failed");
            }
        }
        // For a package with a prepare key, the flag leaves out its resources and the overlays
        // that draw on one. Patches, plug-ins and overlays without a resource are still planned.
        const bool skip_media = skip_prepared_media && !package.prepare.empty();
        std::vector<const ModOverlay*> overlays;
        for (const ModOverlay& o : package.overlays) {
            if ((skip_media && !o.resource.empty()) || !item_on(package, selection, o.feature) ||
                !conditions_match(package, selection, o.feature, o.conditions))
                continue;
            // The condition may look at another package. One that was not admitted counts as
            // having the feature off, so an overlay that wants it off is kept when that package
            // takes no part.
            if (o.has_when_feature) {
                bool state = false;
                if (const auto it = admitted.find(o.when_feature_package); it != admitted.end())
                    state = item_on(*it->second, selection_of(effective, it->first), o.when_feature_feature);
                if (state != o.when_feature_enabled)
                    continue;
            }
            overlays.push_back(&o);
        }
        sort_by_order(overlays);
        for (const ModOverlay* o : overlays)
            overlay_step(package, selection, *o, cache, plan.overlays, plan.errors);
        std::vector<const ModPlugin*> plugins;
        for (const ModPlugin& p : package.plugins)
            if (item_on(package, selection, p.feature) &&
                conditions_match(package, selection, p.feature, p.conditions))
                plugins.push_back(&p);
        sort_by_order(plugins);
        for (const ModPlugin* p : plugins) {
            // An unregistered plug-in fails the plan; it is not left out quietly.
            if (!mod_plugin_registered(p->id))
                plan.errors.push_back(package.id + "/" + p->feature + ": trusted plugin is unavailable: " + p->id);
            else
                plan.plugins.push_back({p->id, package.id, p->feature, p->netplay_local_view, p->netplay_input,
                                        p->netplay_host_output, p->netplay_host_only});
        }
        if (skip_media)
            return;
        for (const ModResource& r : package.resources) {
            if (r.input_only || !item_on(package, selection, r.feature))
                continue;
            const std::filesystem::path path = effective_resource_path(
                package, selection, r.feature, r.id, manager.generated_resource_default(package.id, r.feature, r.id));
            // An optional resource with no path is simply absent from the plan; a required one is
            // an error.
            if (path.empty()) {
                if (r.required)
                    plan.errors.push_back(package.id + "/" + r.feature + ": required resource not selected: " + r.id);
                continue;
            }
            ModResolution::Resource resource{package.id, r.feature, r.id, path, r.format, r.sha256, nullptr};
            // Without a digest the entry carries the path alone and bytes stays null, so readers
            // must allow for that. With one, a failed load is reported and the resource is not
            // added.
            if (!r.sha256.empty()) {
                std::string message;
                if (!load_verified_media(package, selection, r, cache, resource.bytes, message)) {
                    plan.errors.push_back(package.id + "/" + r.feature + ": " + r.id + ": " + message);
                    continue;
                }
            }
            plan.resources.push_back(std::move(resource));
        }
    }

    // Runs once after the last contribute(), since collisions can span packages. Writes are
    // settled before overlays because accept_overlays() takes the accepted writes as input.
    void plan_checks()
    {
        // Counts discs, not packages, so two from the same package are refused as well and its
        // name appears twice in the message.
        if (plan.derived_discs.size() > 1) {
            std::string owners;
            for (const ModResolution::DerivedDisc& d : plan.derived_discs)
                owners += (owners.empty() ? "" : ", ") + d.package;
            plan.errors.push_back("more than one derived-disc provider is active: " + owners);
        }
        std::vector<ModResolution::Plugin> kept;
        for (ModResolution::Plugin& p : plan.plugins) {
            // The first plug-in with an id is kept, which in dependency order is the earlier
            // package's. A repeat from the same feature is dropped quietly and the first one's
            // netplay flags stand; a repeat from elsewhere is an error.
            const auto other = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.id == p.id; });
            if (other == kept.end()) {
                kept.push_back(std::move(p));
                continue;
            }
            if (other->package == p.package && other->feature == p.feature)
                continue;
            const std::string key = "plugin:" + p.id;
            std::string message =
                p.package + "/" + p.feature + " collides at " + key + " with " + other->package + "/" + other->feature;
            // The copy into errors has to come before the next line moves the message away.
            plan.errors.push_back(message);
            plan.diagnostics.push_back({std::move(message), key, p.package, p.feature, other->package, other->feature});
        }
        plan.plugins = std::move(kept);
        plan.writes = accept_writes(plan.writes, plan.errors, plan.diagnostics);
        plan.overlays = accept_overlays(plan.overlays, plan.writes, plan.errors, plan.diagnostics);
    }

    // Errors, diagnostics and implicit features stay, so the caller can still show why the plan
    // failed.
    void empty_contents()
    {
        plan.packages.clear();
        plan.writes.clear();
        plan.overlays.clear();
        plan.derived_discs.clear();
        plan.plugins.clear();
        plan.resources.clear();
    }
};

} // namespace

// Settles who takes part, then what they bring. fingerprint, selections and valid are set only at
// the very end, so a failed plan returns with its errors and no contents.
ModResolution ModPackageManager::resolve(const std::string& game_id, const std::string& exe_sha256,
                                         const std::string& disc_sha256, bool skip_prepared_media) const
{
    ModResolution plan;
    // effective_selections() receives pointers into the plan, so errors may be present before
    // admit() starts; they stop the plan at the first test below.
    Resolver r{*this, plan, effective_selections(&plan.implicit_features, &plan.diagnostics, &plan.errors), {}, {}};
    r.admit(game_id, exe_sha256, disc_sha256);
    for (const auto& [id, package] : r.admitted)
        r.check(id, *package);
    // Visits even after errors from check(), so dependency cycles are reported in the same run.
    for (const auto& [id, package] : r.admitted)
        r.visit(id);
    if (!plan.errors.empty()) {
        // Only the package list can have been filled by now, so nothing else needs clearing.
        plan.packages.clear();
        return plan;
    }
    for (const ModPackage* package : plan.packages)
        r.contribute(*package, skip_prepared_media);
    r.plan_checks();
    std::string text, error;
    if (plan.errors.empty() && !canonical_resolution(plan.packages, r.effective, plan.writes, plan.overlays,
                                                     plan.derived_discs, plan.plugins, plan.resources, disc_sha256,
                                                     text, &error))
        plan.errors.push_back(error);
    if (!plan.errors.empty()) {
        r.empty_contents();
        return plan;
    }
    plan.fingerprint = fingerprint_text(text);
    plan.selections = r.effective;
    plan.valid = true;
    return plan;
}

// Reads the value from the selections stored in the plan, not the manager's present ones, though
// the package is the one the manager has selected now. An unknown package gives an empty string.
std::string ModPackageManager::feature_option_value(const ModResolution& plan, const std::string& package,
                                                    const std::string& feature, const std::string& option) const
{
    const ModPackage* p = selected_package(package);
    return p ? effective_option_value(*p, selection_of(plan.selections, package), feature, option) : std::string();
}

} // namespace KelvaniteV4
