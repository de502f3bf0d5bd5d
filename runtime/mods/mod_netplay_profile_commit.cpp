// The title profile's netplay commit: the profile's own plan (simulation
// plug-in, maybe its renderer, the shared settings feature's values), never
// a package plan, and the settings fingerprint both machines compare.
#include <cstdio>

#include "core/psx_sha256.h"
#include "mods/mod_options.h"
#include "mods/mod_netplay.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_resolution.h"
#include "mods/mod_runtime_state.h"
#include "mods/psx_netplay_profile.h"

namespace KelvaniteV4 {
namespace {

// Turns the registered title profile into the runtime's committed plan, and computes the
// fingerprint of its settings. A commit first clears to a vanilla session, then reads the lobby
// match, builds the settings on a copy of the package manager and compares their fingerprint with
// the host's offer. Only after the checks pass does it replace the plan in the shared runtime
// state and mark the session active. The separate fingerprint query runs the same preparation into
// a scratch plan and commits nothing.
bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

bool offer_present(const ModLobbyMatch* m) { return m && m->valid && m->offer_count != 0; }

std::string settings_fingerprint(const std::string& package, const std::string& version, const std::string& feature,
                                 const std::map<std::string, std::string>& values)
{
    // The hashed text is a tag line, the package, version and feature on a line each, then one
    // option=value line per option. Values {b=2, a=1} are hashed as "a=1" then "b=2", whatever
    // order they were set in.
    std::string text = "psx-trusted-settings-v1\n" + package + "\n" + version + "\n" + feature + "\n";
    for (const auto& [option, value] : values) // std::map: ascending option id
        text += option + "=" + value + "\n";
    uint8_t d[32];
    psx_sha256_compute(text.data(), text.size(), d);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : d) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

bool prepare_profile_settings(const VUDIvoNetplayProfile* profile, const ModLobbyMatch* offer, ModResolution& plan,
                              std::string& fp, std::string* error)
{
    RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised)
        return fail(error, "Title netplay settings catalog is not initialized");
    // An empty fingerprint with a true result means the profile has no settings; the commit relies
    // on this to pick its plan fingerprint.
    fp.clear();
    if (!profile->settings_package)
        return true;
    const std::string package = profile->settings_package, feature = profile->settings_feature;
    const ModPackage* selected = rt.manager.selected_package(package);
    const ModFeature* f = rt.manager.selected_feature(package, feature);
    if (!selected || !f || f->implicit)
        return fail(error, "Title netplay settings feature is not installed");
    // Changes go to a copy, so a host's values never overwrite the player's own selection in
    // rt.manager, and a failure halfway needs no undo.
    ModPackageManager copy = rt.manager;
    std::string why;
    if (!copy.set_feature_enabled(package, feature, true, &why))
        return fail(error, why);
    // Without an offer the local values are used. They are set one by one on the copy, and a value
    // the manager refuses ends the preparation.
    if (!offer_present(offer)) {
        for (const ModOption& o : selected->options) {
            if (o.feature != feature)
                continue;
            if (!copy.set_feature_option(package, feature, o.id, rt.manager.feature_option_value(package, feature, o.id),
                                         &why))
                return fail(error, why);
        }
    } else if (offer->offer_count == 1 && offer->offers.size() == 1) {
        const ModLobbyOffer& o = offer->offers.front();
        // The version must equal the installed one exactly, since it is also part of the
        // fingerprint.
        if (o.package != package || o.version != selected->version)
            return fail(error, "Title netplay profile accepts only its declared settings package");
        std::string name, options;
        feat_token_split(o.features, &name, &options);
        // A comma would start a second feature token. "fx=a~1+b~2" passes for feature fx, while
        // "fx=a~1,other" is refused.
        if (name != feature || o.features.find(',') != std::string::npos)
            return fail(error, "Title netplay profile accepts only its declared settings feature");
        // Defaults go in before the offer's values, so an option the offer leaves out takes the
        // package default and not this machine's own choice, which the host could not know.
        for (const ModOption& opt : selected->options) {
            if (opt.feature == feature && !copy.set_feature_option(package, feature, opt.id, opt.default_value, &why))
                return fail(error, why);
        }
        if (!feat_csv_apply_options(copy, package, feature, o.features.c_str(), error))
            return false;
    } else {
        return fail(error, "Title netplay profile accepts only its declared settings package");
    }
    ModSelection sel;
    sel.version = selected->version;
    // The package itself stays disabled and only the settings feature is switched on, with a value
    // recorded for each of its options.
    sel.enabled = false;
    ModFeatureSelection& fs = sel.features[feature];
    fs.enabled = true;
    fs.enabled_set = true;
    for (const ModOption& opt : selected->options)
        if (opt.feature == feature)
            fs.values[opt.id] = copy.feature_option_value(package, feature, opt.id);
    plan.selections[package] = sel;
    fp = settings_fingerprint(package, sel.version, feature, fs.values);
    return true;
}

} // namespace

bool mod_runtime_commit_netplay(const std::filesystem::path& image, std::string* error)
{
    mod_runtime_clear_for_netplay(error);
    const VUDIvoNetplayProfile* profile = psx_mod_netplay_profile();
    // With no profile the clear is the whole commit, and it counts as a success.
    if (!profile)
        return true;
    RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised || !mod_plugin_registered(profile->simulation_plugin))
        return fail(error, "Title netplay simulation plugin is not registered");
    ModLobbyMatch match;
    std::string why;
    if (!mod_lobby_match_read(mod_runtime_lobby_caps(), match, &why))
        return fail(error, why);
    ModResolution plan;
    std::string fp;
    auto vanilla = [&](const std::string& text) {
        // a failed commit leaves the vanilla session of the first step
        psx_mod_netplay_set_active(0);
        psx_mod_netplay_set_options_identity("");
        return fail(error, text);
    };
    std::string message;
    if (!prepare_profile_settings(profile, &match, plan, fp, &message))
        return vanilla(message);
    const bool offered = offer_present(&match);
    // The fingerprint is recomputed from the values applied here, so a differing default or value
    // on this machine shows up as a mismatch before anything is committed.
    if (profile->settings_package && offered && fp != match.fingerprint)
        return vanilla("Title netplay settings fingerprint does not match the host offer");
    bool selected = false;
    // The value is read from the plan just prepared, because under a host offer it can differ from
    // the local selection.
    if (profile->renderer_option)
        selected = rt.manager.feature_option_value(plan, profile->settings_package, profile->settings_feature,
                                                   profile->renderer_option) == profile->renderer_option_value;
    bool renderer = false;
    // The renderer plug-in joins for a non-zero aspect or when its option holds the declared
    // value. A missing plug-in then fails the commit instead of being left out.
    if ((psx_mod_netplay_aspect() != 0 || selected) && profile->renderer_plugin) {
        if (!mod_plugin_registered(profile->renderer_plugin))
            return vanilla("Title netplay renderer plugin is not registered");
        renderer = true;
    }
    if (!profile->settings_package && offered)
        return vanilla("Title netplay profile does not accept package mod plans");
    // This has to come before the content identity below, which hashes the stored value. An empty
    // fingerprint clears the identity of an earlier session.
    if (!psx_mod_netplay_set_options_identity(fp.c_str()))
        return vanilla("Title netplay settings identity is invalid");
    ModRuntimePlan p;
    p.valid = true;
    // A profile without settings uses its version as the plan fingerprint; one with settings uses
    // the 64-digit content identity over an empty base.
    p.fingerprint = profile->version;
    if (!fp.empty()) {
        char identity[65];
        if (!psx_mod_netplay_content_identity("", identity))
            return vanilla("");
        p.fingerprint = identity;
    }
    ModResolution::Plugin sim;
    sim.id = profile->simulation_plugin;
    sim.package = profile->settings_package ? profile->settings_package : "";
    sim.feature = profile->settings_feature ? profile->settings_feature : "";
    p.plugins.push_back(sim);
    if (renderer) {
        ModResolution::Plugin wide;
        // The renderer entry carries no package or feature, so a lookup by the settings package
        // and feature finds only the simulation entry.
        wide.id = profile->renderer_plugin;
        p.plugins.push_back(wide);
    }
    p.selections = plan.selections;
    rt.image_path = image;
    rt.plan = std::move(p);
    rt.committed = true;
    // Overrides left from an earlier plan would hide the new plan's values, because
    // psx_mod_option_value looks at them first.
    reset_live_option_overrides();
    mod_runtime_set_session_plan_fp("");
    psx_mod_netplay_set_active(1);
    std::printf("kelvanite: title netplay profile %s (%s)\n", profile->version, profile->simulation_plugin);
    return true;
}

bool mod_runtime_netplay_settings_fingerprint(const PsxLobbyMatchCaps& caps, std::string& fingerprint,
                                              std::string* error)
{
    fingerprint.clear();
    const VUDIvoNetplayProfile* profile = psx_mod_netplay_profile();
    ModLobbyMatch match;
    std::string why;
    if (!mod_lobby_match_read(caps, match, &why))
        return fail(error, why);
    // Exactly one offer is needed, and the profile must have settings. The scratch plan is
    // dropped; only the fingerprint leaves this function.
    if (profile && profile->settings_package && match.valid && match.offer_count == 1) {
        ModResolution scratch;
        return prepare_profile_settings(profile, &match, scratch, fingerprint, error);
    }
    return fail(error, "Title netplay settings offer is missing");
}

} // namespace KelvaniteV4
