// Netplay content negotiation: vanilla reset, own-view, direct and lobby
// commits, the end of netplay, the portable fingerprint and its check.
#include "mods/mod_netplay.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "diagnostics/diag_neighbours.h"
#include "mods/mod_disc_layout.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_disc_row.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_options.h"
#include "mods/mod_image_digest.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_resolution.h"
#include "mods/mod_runtime_state.h"
#include "mods/psx_netplay_profile.h"

namespace KelvaniteV4 {
namespace {

// Decides which mod content is live during netplay and gives the player's own selection back
// afterwards. A session commit goes to the netplay profile, the own-view features, a direct match
// or a lobby match, depending on the profile, the negotiation switch and the lobby data. Direct
// and lobby commits copy the manager first, restore it on failure and keep the first copy in this
// shared state until mod_runtime_end_netplay moves it back. The session fingerprint set along the
// way is what mod_runtime_verify_session_plan_fp later compares with the local resolution.
struct NetplayState {
    bool negotiation = false;
    std::optional<ModPackageManager> offline_manager;
    // from a session's commit to its end
    bool session = false;
    PsxLobbyMatchCaps (*caps_source)(void) = nullptr;
};

NetplayState& np()
{
    // A function-local static is built on first use, so callers do not depend on the order in
    // which other static objects are set up.
    static NetplayState s;
    return s;
}

void set_error(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

ModResolution resolve_current(const RuntimeMods& rt)
{
    return rt.manager.resolve(rt.game_id, rt.exe_sha256, rt.disc_sha256, false);
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // The comparison is purely textual and does not touch the disk: a/./b equals a/b, but two
    // links to one file count as different.
    return a.lexically_normal() == b.lexically_normal();
}

// Commits the player's own-view features only (all of them, or the
// host-only ones); reports nothing to the caller.
void commit_netplay_own_features(const std::filesystem::path& image, std::string* error, bool host_only_only)
{
    std::string local;
    // Starting from the cleared state means each early return below leaves a vanilla session and
    // an empty error.
    mod_runtime_clear_for_netplay(&local);
    set_error(error, "");
    RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised)
        return;
    // The digest is recomputed only when the path changes. If hashing fails it becomes empty, so
    // the old image's digest cannot be used for the new one.
    if (!same_path(image, rt.image_path)) {
        std::string digest;
        if (!mod_image_sha256(image, &digest, nullptr))
            digest.clear();
        rt.image_path = image;
        rt.disc_sha256 = digest;
    }
    // This first resolution only finds out which features qualify; the plan that gets installed is
    // resolved again from a narrowed selection.
    const ModResolution first = resolve_current(rt);
    if (!first.valid)
        return;
    std::vector<std::string> keys = mod_runtime_netplay_view_features(first);
    if (host_only_only) {
        std::vector<std::string> kept;
        for (const std::string& k : keys) {
            // Keys have the form package/feature and are split at the first slash.
            const size_t slash = k.find('/');
            if (mod_runtime_feature_host_only(k.substr(0, slash), k.substr(slash + 1)))
                kept.push_back(k);
        }
        keys = kept;
    }
    if (keys.empty())
        return;
    const std::set<std::string> wanted(keys.begin(), keys.end());
    std::map<std::string, ModSelection> copy = rt.manager.selections;
    for (const auto& [id, versions] : rt.manager.catalog) {
        const ModPackage* pkg = rt.manager.selected_package(id);
        if (!pkg)
            continue;
        for (const ModFeature& f : pkg->features) {
            // Implicit features are left as they are; any other feature outside the wanted set is
            // switched off in the copy.
            if (f.implicit || wanted.count(id + "/" + f.id))
                continue;
            ModFeatureSelection& sel = copy[id].features[f.id];
            sel.enabled = false;
            sel.enabled_set = true;
        }
    }
    // The resolver reads the live manager, so the narrowed selections are swapped in for that one
    // call. The second swap comes before any return, which keeps the player's own choices intact.
    std::swap(rt.manager.selections, copy);
    ModRuntimePlan plan;
    const bool resolved = mod_runtime_resolver().resolve(rt.manager, rt.game_id, rt.exe_sha256, rt.disc_sha256, &plan);
    std::swap(rt.manager.selections, copy);
    if (!resolved)
        plan.valid = false;
    if (!install_plan(rt, std::move(plan), false, false, &local)) {
        std::fprintf(stderr, "kelvanite: netplay own-view mods unavailable (%s)\n", local.c_str());
        // Clearing again removes whatever the failed install may have left, so the player goes on
        // without mods.
        mod_runtime_clear_for_netplay(error);
        return;
    }
    // Has to follow the install, because clearing resets this flag, and the view and input queries
    // at the end depend on it.
    mod_plugin_context().netplay_own_view = true;
    for (const std::string& k : keys)
        std::printf("kelvanite: netplay keeps %s for this player's own view only\n", k.c_str());
    set_error(error, "");
}

void restore(RuntimeMods& rt, ModPackageManager& saved, const std::string& saved_fp)
{
    // The saved manager is moved from, so a caller must return after this and not use it again.
    rt.manager = std::move(saved);
    mod_runtime_set_session_plan_fp(saved_fp);
}

void keep_offline_manager(ModPackageManager& saved)
{
    // Only the first copy of a session counts. A second commit would otherwise store the host's
    // adopted selection as if it were the player's.
    if (!np().offline_manager)
        np().offline_manager.emplace(std::move(saved));
}

// The three passes that adopt the host's offer in the live manager.
bool adopt_offer(ModPackageManager& m, const ModLobbyMatch& match, std::string* error)
{
    const std::vector<ModLobbyOffer>& offers = match.offers;
    // Versions are settled first, because the features examined below belong to the selected
    // version. An offer without a version keeps the one already selected.
    for (const ModLobbyOffer& o : offers) {
        if (o.package.empty() || o.version.empty())
            continue;
        std::string why;
        if (!m.select_version(o.package, o.version, &why)) {
            set_error(error, !why.empty() ? why : o.package + " " + o.version + " is not installed");
            return false;
        }
    }
    auto offer_of = [&](const std::string& id) -> const ModLobbyOffer* {
        for (const ModLobbyOffer& o : offers)
            if (o.package == id)
                return &o;
        return nullptr;
    };
    // Changing one feature can affect another, so the passes repeat until nothing changes. The
    // limit of eight ends the loop even if changes keep coming.
    for (int pass = 0; pass < 8; ++pass) {
        bool changed = false;
        for (const auto& [id, versions] : m.catalog) {
            const ModPackage* pkg = m.selected_package(id);
            if (!pkg)
                continue;
            const ModLobbyOffer* offer = offer_of(id);
            // A package whose single feature is implicit has nothing to pick from, so it is
            // switched as a whole.
            const bool featureless = pkg->features.size() == 1 && pkg->features.front().implicit;
            if (featureless) {
                const bool on = has_enabled_feature(*pkg, m.selections[id]);
                if ((offer != nullptr) != on) {
                    std::string why;
                    if (!m.set_enabled(id, offer != nullptr, &why) && offer) {
                        set_error(error, why);
                        return false;
                    }
                    changed = true;
                }
                continue;
            }
            for (const ModFeature& f : pkg->features) {
                if (f.host_only || f.implicit)
                    continue;
                // Without an offer this is false, so packages the host did not list lose their
                // features, apart from the host-only and implicit ones skipped above.
                const bool wanted = offer && feat_csv_wants(offer->features.c_str(), f.id);
                if (wanted == m.feature_enabled(id, f.id))
                    continue;
                std::string why;
                if (!m.set_feature_enabled(id, f.id, wanted, &why)) {
                    // Failing to switch on a wanted feature ends the adoption. Failing to switch
                    // one off is passed over, and another pass may try it again.
                    if (wanted) {
                        set_error(error, why);
                        return false;
                    }
                    continue;
                }
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    // The last pass confirms that each offered package is present, applies the wanted states once
    // more and then sets the options.
    for (const ModLobbyOffer& o : offers) {
        if (o.package.empty())
            continue;
        const ModPackage* pkg = m.selected_package(o.package);
        if (!pkg) {
            set_error(error, o.package + " is not installed");
            return false;
        }
        std::string why;
        const bool featureless = pkg->features.size() == 1 && pkg->features.front().implicit;
        if (featureless) {
            if (!m.set_enabled(o.package, true, &why)) {
                set_error(error, why);
                return false;
            }
            continue;
        }
        if (!o.features.empty()) {
            size_t at = 0;
            // Setting the position one past the length ends the loop. For "a,b" the tokens start
            // at 0 and 2, then the position becomes 4, beyond the length of 3. A trailing comma
            // yields one more, empty token.
            while (at <= o.features.size()) {
                const size_t end = o.features.find(',', at);
                const std::string token = o.features.substr(at, end == std::string::npos ? std::string::npos : end - at);
                at = end == std::string::npos ? o.features.size() + 1 : end + 1;
                std::string name, options;
                feat_token_split(token, &name, &options);
                bool known = false;
                for (const ModFeature& f : pkg->features)
                    known = known || f.id == name;
                // The passes above walk only the features the package has, so an unknown name in
                // the offer would go unnoticed without this test.
                if (!known) {
                    set_error(error, o.package + ": unknown netplay feature " + name);
                    return false;
                }
            }
        }
        for (const ModFeature& f : pkg->features) {
            if (f.host_only || f.implicit)
                continue;
            const bool wanted = feat_csv_wants(o.features.c_str(), f.id);
            if (!m.set_feature_enabled(o.package, f.id, wanted, &why) && wanted) {
                set_error(error, why);
                return false;
            }
            // Options are applied only once the feature is really on.
            if (wanted && m.feature_enabled(o.package, f.id) &&
                !feat_csv_apply_options(m, o.package, f.id, o.features.c_str(), error))
                return false;
        }
    }
    return true;
}

} // namespace

void mod_netplay_on_initialize()
{
    // The saved manager is dropped rather than restored. The negotiation switch and the caps
    // source are kept across initialisation.
    np().offline_manager.reset();
    np().session = false;
    mod_netplay_profile_clear_session();
}

void mod_runtime_set_netplay_content_negotiation(bool enabled) { np().negotiation = enabled; }
bool mod_runtime_netplay_content_negotiation() { return np().negotiation; }
bool mod_runtime_netplay_selection_saved() { return np().offline_manager.has_value(); }
bool mod_runtime_netplay_session_active() { return np().session; }

void mod_runtime_set_lobby_caps_source(PsxLobbyMatchCaps (*source)(void)) { np().caps_source = source; }
PsxLobbyMatchCaps mod_runtime_lobby_caps() { return np().caps_source ? np().caps_source() : psx_lobby_match_caps(); }

namespace {

bool commit_session_content(const std::filesystem::path& image, int32_t local_width, int32_t local_height,
                            std::string* error)
{
    if (psx_mod_netplay_profile()) {
        ModLobbyMatch match;
        std::string ignored;
        // A valid lobby match supplies the aspect for the session; otherwise the local window size
        // is used.
        const bool remote = mod_lobby_match_read(mod_runtime_lobby_caps(), match, &ignored) && match.valid;
        const int64_t w = remote ? match.aspect_width : local_width;
        const int64_t h = remote ? match.aspect_height : local_height;
        uint32_t mode = 0;
        if (w >= 1 && h >= 1) {
            // Cross-multiplying in 64 bits tests the ratio exactly. 1920x1080 gives 17280 on both
            // sides for 16:9 and so mode 1, 2520x1080 gives mode 2, and 1366x768 (12294 against
            // 12288) stays at 0.
            if (w * 9 == h * 21)
                mode = 2;
            else if (w * 9 == h * 16)
                mode = 1;
        }
        // If the mode is refused, mode 0 is set instead, before the commit that follows.
        if (!psx_mod_netplay_set_aspect(mode))
            psx_mod_netplay_set_aspect(0);
        return mod_runtime_commit_netplay(image, error);
    }
    if (!np().negotiation)
        return mod_runtime_commit_netplay_view(image, error);
    ModLobbyMatch match;
    std::string ignored;
    // A failed read counts as no lobby here and leads to a direct match, whereas
    // mod_runtime_commit_for_netplay reports it as an error.
    if (mod_lobby_match_read(mod_runtime_lobby_caps(), match, &ignored) && match.valid)
        return mod_runtime_commit_for_netplay(image, error);
    return mod_runtime_commit_for_direct_netplay(image, error);
}

} // namespace

bool mod_runtime_commit_netplay_session(const std::filesystem::path& image, int32_t local_width,
                                        int32_t local_height, std::string* error)
{
    const bool ok = commit_session_content(image, local_width, local_height, error);
    // A failed commit does not end a session that an earlier one started.
    np().session = np().session || ok;
    return ok;
}

bool mod_runtime_commit_launcher_netplay(const std::filesystem::path& image, std::string* error)
{
    bool ok = true;
    if (psx_mod_netplay_profile())
        ok = mod_runtime_commit_netplay(image, error);
    else if (!np().negotiation)
        mod_runtime_clear_for_netplay(error); // a session without mods, whatever it reports
    else
        ok = mod_runtime_commit_for_netplay(image, error);
    np().session = np().session || ok;
    return ok;
}

bool mod_runtime_clear_for_netplay(std::string* error)
{
    // Plugin sessions and the netplay profile are reset even when the mod runtime was never
    // initialised.
    mod_reset_plugin_sessions();
    psx_mod_netplay_set_active(0);
    psx_mod_netplay_set_options_identity("");
    RuntimeMods& rt = mod_runtime_state();
    if (rt.initialised) {
        clear_function_entry_hooks();
        mod_disc_layout_reset();
        // Vanilla is expressed as an empty plan that is valid and committed. The manager is left
        // alone, so the player's selections survive the clear.
        rt.plan = ModRuntimePlan();
        rt.plan.valid = true;
        rt.committed = true;
        reset_live_option_overrides();
        rt.preview = ModRuntimePlan();
        mod_disc_patch_reset();
        mod_disc_row_update();
        diag_nb_set_mod_on_dispatch(nullptr);
        rt.derived_disc_path.clear();
        rt.applied = false;
        mod_plugin_context().netplay_own_view = false;
        rt.last_error.clear();
        // the package's armed overrides and every override record's mark
        disarm_function_overrides();
        set_error(error, "");
        std::printf("kelvanite: mods cleared for netplay (vanilla session)\n");
    } else {
        set_error(error, "");
    }
    return true;
}

bool mod_runtime_commit_netplay_view(const std::filesystem::path& image, std::string* error)
{
    if (psx_mod_netplay_profile())
        return mod_runtime_commit_netplay(image, error);
    // Returns true in any case; if the own-view mods cannot be installed, the session simply runs
    // without them.
    commit_netplay_own_features(image, error, false);
    return true;
}

bool mod_runtime_commit_for_direct_netplay(const std::filesystem::path& image, std::string* error)
{
    if (psx_mod_netplay_profile())
        return mod_runtime_commit_netplay(image, error);
    RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised) {
        mod_runtime_set_session_plan_fp("");
        return true;
    }
    ModPackageManager saved = rt.manager;
    const std::string saved_fp = mod_runtime_session_plan_fp();
    // Removes an earlier session's fingerprint before the commit; the new one is known only after
    // it.
    mod_runtime_set_session_plan_fp("");
    if (!mod_runtime_commit(image, error, false)) {
        restore(rt, saved, saved_fp);
        return false;
    }
    const std::string fp = mod_runtime_plan_fingerprint_portable();
    // The fingerprint is empty when the plan does not resolve or a resource lacks its bytes or
    // digest. The commit has already succeeded by then, so the manager and the old fingerprint are
    // put back by hand.
    if (fp.size() != 64) {
        set_error(error, "LAN mods did not produce a verified content fingerprint.");
        restore(rt, saved, saved_fp);
        return false;
    }
    mod_runtime_set_session_plan_fp(fp);
    keep_offline_manager(saved);
    return true;
}

bool mod_runtime_commit_for_netplay(const std::filesystem::path& image, std::string* error)
{
    if (psx_mod_netplay_profile())
        return mod_runtime_commit_netplay(image, error);
    ModLobbyMatch match;
    std::string why;
    if (!mod_lobby_match_read(mod_runtime_lobby_caps(), match, &why)) {
        set_error(error, why);
        return false;
    }
    if (!match.valid)
        return mod_runtime_commit_for_direct_netplay(image, error);
    // The host offers no mods, so only the player's own host-only view features stay on and there
    // is no fingerprint to match.
    if (match.offer_count <= 0) {
        mod_runtime_set_session_plan_fp("");
        commit_netplay_own_features(image, error, true);
        return true;
    }
    // An empty session fingerprint passes verification without any comparison, so an offer that
    // lacks one is refused here.
    if (match.fingerprint.empty()) {
        set_error(error, "Netplay mod plan is missing its fingerprint.");
        return false;
    }
    RuntimeMods& rt = mod_runtime_state();
    ModPackageManager saved = rt.manager;
    const std::string saved_fp = mod_runtime_session_plan_fp();
    // The host's fingerprint is in place before adoption and commit, so each failure from here on
    // must go through restore.
    mod_runtime_set_session_plan_fp(match.fingerprint);
    if (rt.initialised && !adopt_offer(rt.manager, match, error)) {
        restore(rt, saved, saved_fp);
        return false;
    }
    if (!mod_runtime_commit(image, error, false)) {
        restore(rt, saved, saved_fp);
        return false;
    }
    keep_offline_manager(saved);
    return true;
}

void mod_runtime_end_netplay()
{
    np().session = false;
    // Comes before the test for a saved manager, because a profile session can be active without
    // one.
    if (psx_mod_netplay_is_active())
        mod_runtime_clear_for_netplay();
    // Own-view commits never fill this, as they leave the player's selections unchanged.
    if (!np().offline_manager)
        return;
    mod_runtime_clear_for_netplay();
    RuntimeMods& rt = mod_runtime_state();
    rt.manager = std::move(*np().offline_manager);
    // Moving out of an optional leaves it engaged. Without the reset, the selection would still be
    // reported as saved, and the next session could not store its own copy.
    np().offline_manager.reset();
    mod_runtime_set_session_plan_fp("");
    // the offline plan comes back with the next commit; this is only its preview
    const ModResolution preview = rt.manager.resolve(rt.game_id, rt.exe_sha256, rt.disc_sha256, true);
    rt.preview = ModRuntimePlan();
    rt.preview.valid = preview.valid;
    rt.preview.fingerprint = preview.fingerprint;
    rt.preview.errors = preview.errors;
}

std::string mod_runtime_plan_fingerprint_portable()
{
    const RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised)
        return {};
    const ModResolution plan = resolve_current(rt);
    if (!plan.valid)
        return {};
    // A single resource without loaded bytes or a 64-character digest empties the whole result, so
    // callers never compare a partial one.
    for (const ModResolution::Resource& r : plan.resources)
        if (!r.bytes || r.bytes->empty() || r.sha256.size() != 64)
            return {};
    return plan.fingerprint;
}

bool mod_runtime_verify_session_plan_fp(std::string* error)
{
    const std::string session = mod_runtime_session_plan_fp();
    // Without a session fingerprint there is nothing to compare, and the check passes.
    if (session.empty())
        return true;
    const std::string local = mod_runtime_plan_fingerprint_portable();
    if (!local.empty() && local == session)
        return true;
    std::string text = "this machine resolves the session's mods differently from the host";
    // The two values are shortened to 16 characters, and shown only if this machine got a result
    // at all.
    if (!local.empty())
        text += " (host " + session.substr(0, 16) + ", here " + local.substr(0, 16) + ")";
    set_error(error, text);
    return false;
}

std::vector<std::string> mod_runtime_netplay_view_features(const ModResolution& plan)
{
    std::map<std::string, bool> flags;
    for (const ModResolution::Plugin& p : plan.plugins) {
        const std::string key = p.package + "/" + p.feature;
        const bool role = p.netplay_local_view || p.netplay_input || p.netplay_host_output || p.netplay_host_only;
        const auto it = flags.find(key);
        if (it == flags.end())
            flags[key] = role;
        else if (!(p.netplay_local_view || p.netplay_input || p.netplay_host_output))
            it->second = it->second && p.netplay_host_only;
    }
    // Writes and overlays change the game's content rather than one player's view, so they rule
    // out their feature whatever its plugins say.
    for (const ModResolution::Write& w : plan.writes)
        flags[w.package + "/" + w.feature] = false;
    for (const ModResolution::Overlay& o : plan.overlays)
        flags[o.package + "/" + o.feature] = false;
    for (const ModResolution::DerivedDisc& d : plan.derived_discs)
        flags[d.package + "/*"] = false;
    std::vector<std::string> out;
    for (const auto& [key, flag] : flags) {
        const std::string package = key.substr(0, key.find('/'));
        if (flag && !flags.count(package + "/*"))
            out.push_back(key);
    }
    return out;
}

bool mod_runtime_feature_host_only(const std::string& package, const std::string& feature)
{
    const RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised)
        return false;
    // Looks at the selected version of the package; an unknown package or feature counts as not
    // host-only.
    const ModFeature* f = rt.manager.selected_feature(package, feature);
    return f && f->host_only;
}

bool mod_runtime_netplay_view_active()
{
    const RuntimeMods& rt = mod_runtime_state();
    // The flag alone is not enough: the installed plan must also be valid and hold at least one
    // plugin.
    return mod_plugin_context().netplay_own_view && rt.plan.valid && !rt.plan.plugins.empty();
}

bool mod_runtime_netplay_input_active()
{
    const RuntimeMods& rt = mod_runtime_state();
    if (!mod_plugin_context().netplay_own_view || !rt.plan.valid)
        return false;
    // One plugin with an input role is enough, whatever roles the others have.
    for (const ModResolution::Plugin& p : rt.plan.plugins)
        if (p.netplay_input)
            return true;
    return false;
}

} // namespace KelvaniteV4
