// Media preparation: runs the registered preparer of every enabled feature
// of the packages that name one, for the game being started, and records
// the produced files as the player's chosen paths of the matching verified
// resources. All or nothing: a working copy of the selections is committed
// only when every feature succeeded.
#include <stdexcept>

#include "config/host_paths.h"
#include "diagnostics/launch_timing.h"
#include "mods/mod_lookup.h"
#include "mods/mod_package_manager.h"
#include "mods/mod_resolver_registry.h"

namespace KelvaniteV4 {

namespace {

// Carries a refusal out of the nested loops of prepare_resources. The catch there takes
// std::exception, so an exception thrown by a preparer ends the same way: its text goes to the
// caller's error and the working copy is dropped.
struct PrepareFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& message) { throw PrepareFailure(message); }

// A target of "*" matches whatever game is started. A package with no targets matches none, so its
// preparer is skipped.
bool targets_game(const ModPackage& package, const std::string& game_id)
{
    for (const ModTarget& t : package.targets)
        if (t.game_id == "*" || t.game_id == game_id)
            return true;
    return false;
}

// An implicit feature has no switch of its own and follows the package. For the others an entry
// alone proves nothing, since one may exist just to hold option values or resource paths; it
// counts only when enabled_set is true, otherwise the manifest default decides.
bool feature_enabled_for_prepare(const ModSelection& selection, const ModFeature& feature)
{
    if (feature.implicit)
        return selection.enabled;
    const auto it = selection.features.find(feature.id);
    if (it != selection.features.end() && it->second.enabled_set)
        return it->second.enabled;
    return feature.default_enabled;
}

} // namespace

bool ModPackageManager::prepare_resources(const std::string& game_id, const std::filesystem::path& media_path,
                                          const std::filesystem::path& output_root, std::string* error,
                                          bool use_secondary,
                                          const std::function<bool(float value, const std::string& text)>& progress)
{
    // Two views are used on purpose: the effective selections decide which features run, while
    // outputs are written into a copy of the stored ones. Committing the effective view instead
    // would save derived state as if the player had chosen it.
    const std::map<std::string, ModSelection> effective = effective_selections(nullptr, nullptr, nullptr);
    std::map<std::string, ModSelection> working = selections;
    try {
        for (const auto& [id, versions] : catalog) {
            const ModPackage* package = selected_package(id);
            if (!package || package->prepare.empty() || !targets_game(*package, game_id))
                continue;
            const auto eff = effective.find(id);
            const ModSelection& selection = eff == effective.end() ? empty_selection() : eff->second;
            for (const ModFeature& feature : package->features) {
                if (!feature_enabled_for_prepare(selection, feature))
                    continue;
                // Looked up inside the feature loop, so a package whose preparer is not installed
                // causes no failure while all its features are off.
                const auto preparer = media_preparers().find(package->prepare);
                if (preparer == media_preparers().end())
                    fail(package->name + ": media preparer is not installed");
                // An empty progress function is allowed. When one is given, returning false here
                // cancels the whole run, including features already prepared.
                if (progress && !progress(-1.0f, "Preparing " + feature.name))
                    fail("Preparation canceled.");
                ModPrepareContext context{*package, feature.id, media_path, output_root, root.parent_path(), {},
                                          progress};
                // Only input-only resources of this feature are handed over. A required one
                // without a path stops the run; an optional one is still passed, with an empty
                // path, so a preparer must test for that.
                for (const ModResource& r : package->resources) {
                    if (r.feature != feature.id || !r.input_only)
                        continue;
                    std::filesystem::path path = feature_resource_path(id, feature.id, r.id);
                    if (path.empty() && r.required)
                        fail(package->name + ": select " + r.label);
                    context.inputs[r.id] = std::move(path);
                }
                const ModPreparerFn& chosen = use_secondary ? preparer->second.secondary : preparer->second.primary;
                std::map<std::string, std::filesystem::path> outputs;
                std::string why;
                bool prepared = false;
                {
                    // The inner braces end the timing scope right after the preparer call, which
                    // keeps the output checks below out of it. An unset preparer function counts
                    // as a failure and is not called.
                    HostLaunchTimingScope scope(HOST_LAUNCH_MEDIA_PROVIDER, id.c_str(), feature.id.c_str());
                    prepared = chosen && chosen(context, outputs, why);
                    if (prepared) scope.mark_ok();
                }
                if (!prepared)
                    fail(package->name + ": " + why);
                for (const auto& [resource_id, path] : outputs) {
                    // A preparer may only fill resources declared for this same feature. Inputs
                    // are refused so that it cannot replace a file the player picked, and an
                    // output must have a declared sha256.
                    const ModResource* r = find_resource(*package, feature.id, resource_id);
                    if (!r || r->input_only || r->sha256.empty())
                        fail("preparer returned an undeclared or unverified output");
                    working[id].features[feature.id].resources[resource_id] = path_utf8(path);
                }
                // The reverse check: each required output must have been returned. Optional
                // outputs may be left out, and their stored paths then stay as they were.
                for (const ModResource& r : package->resources)
                    if (r.feature == feature.id && !r.input_only && r.required && !outputs.count(r.id))
                        fail(package->name + ": preparer omitted " + r.label);
            }
        }
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
    // Last chance to cancel. It sits outside the try block, so it reports its own error; the
    // selections are still untouched, but files already produced are not deleted here.
    if (progress && !progress(-1.0f, "Verifying prepared content")) {
        if (error)
            *error = "Preparation canceled.";
        return false;
    }
    // The only write to the member, reached after every feature has succeeded.
    selections = std::move(working);
    return true;
}

} // namespace KelvaniteV4
