// Mod options and features at run time: values for running plug-ins, live
// changes that are rolled back when no plug-in takes them, the launcher's
// and the in-game menu's selection changes, the vsync notice, the running
// plug-in's resources and the netplay feature-list text.
#include "mods/mod_options.h"
#include "mods/mod_plugin_context.h"

#include <cstdio>
#include <cstring>

#include "config/host_paths.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_netplay.h"
#include "mods/mod_texture_services.h"
#include "textures/hd_texture_install.h"
#include "psx_mod_options.h"
#include "core/psx_state_hooks.h"

namespace KelvaniteV4 {

namespace {

// Serves option values and resources to running plug-ins and changes the mod selection for the
// menus. Two layers are kept apart: live overrides sit on top of the committed plan and go away
// when a new plan resets them, while selection changes go to the package manager and refresh only
// the preview plan. Calls about the current plug-in depend on the plug-in context being set. The
// feature-list parser at the centre also serves the netplay commits, which apply a host's options
// through it.
struct OptionsState {
    std::map<std::string, std::string> live;
    std::map<std::string, ModOptionChangedCallback> changed;
    std::map<std::string, bool> vsync_forced;
};

OptionsState& st()
{
    static OptionsState s;
    return s;
}

bool plan_usable(const RuntimeMods& rt) { return rt.initialised && rt.plan.valid; }

bool copy_out(const std::string& value, char* dst, size_t capacity)
{
    // A value is copied whole or not at all: "true" needs 5 bytes, and with 4 the call fails. An
    // empty value also counts as failure, so callers cannot tell it from an unknown option.
    if (value.empty() || capacity < value.size() + 1)
        return false;
    std::memcpy(dst, value.c_str(), value.size() + 1);
    return true;
}

// The value the committed plan captured (else the manifest default).
std::string plan_option_value(const RuntimeMods& rt, const std::string& package, const std::string& feature,
                              const std::string& option)
{
    const ModPackage* p = rt.manager.selected_package(package);
    if (!p)
        return {};
    const auto it = rt.plan.selections.find(package);
    // The selection comes from the committed plan, not from the manager, so a menu change made
    // during a session does not reach running plug-ins. A package with no entry in the plan is
    // looked up with an empty selection.
    return effective_option_value(*p, it == rt.plan.selections.end() ? empty_selection() : it->second, feature,
                                  option);
}


bool has_plugin_entry(const RuntimeMods& rt, const std::string& package, const std::string& feature)
{
    for (const ModResolution::Plugin& p : rt.plan.plugins)
        if (p.package == package && p.feature == feature)
            return true;
    return false;
}

// Rebuilds the plan a next commit would be expected to give, leaving rt.plan alone. Without an
// image there is nothing to resolve against, so the preview is emptied.
void set_preview(RuntimeMods& rt)
{
    if (rt.image_path.empty())
        rt.preview = ModRuntimePlan();
    else
        rt.preview = mod_runtime_plan_from(rt.manager.resolve(rt.game_id, rt.exe_sha256, rt.disc_sha256, true));
}

// Returns the feature only if it is implicit, that is, one whose options and switch are set on the
// package itself; null means the feature has its own.
const ModFeature* implicit_feature(const ModPackageManager& m, const std::string& package, const std::string& feature)
{
    const ModFeature* f = m.selected_feature(package, feature);
    return f && f->implicit ? f : nullptr;
}

} // namespace

std::string live_option_key(const std::string& package, const std::string& feature, const std::string& option)
{
    // The separator is a control character, so a slash inside a name cannot make two keys equal:
    // "a/b" with "c" differs from "a" with "b/c".
    return package + '\x1f' + feature + '\x1f' + option;
}

void reset_live_option_overrides() { st().live.clear(); }

const std::map<std::string, std::string>& live_option_values() { return st().live; }
const std::map<std::string, ModOptionChangedCallback>& option_changed_plugins() { return st().changed; }
const std::map<std::string, bool>& vsync_forced_features() { return st().vsync_forced; }

bool mutate(RuntimeMods& rt, const std::function<bool(ModPackageManager&, std::string*)>& change)
{
    std::string error;
    // Common path of the selection changes. A refused change leaves its text in last_error and the
    // preview as it was; a successful one refreshes the preview and clears the older error.
    if (!change(rt.manager, &error)) {
        rt.last_error = error;
        return false;
    }
    set_preview(rt);
    rt.last_error.clear();
    return true;
}

bool feature_set_option_impl(const std::string& package, const std::string& feature, const std::string& option,
                             const std::string& value)
{
    RuntimeMods& rt = mod_runtime_state();
    return mutate(rt, [&](ModPackageManager& m, std::string* error) {
        // An implicit feature stores its options at package level, so the write goes there and
        // skips the texture check below.
        if (implicit_feature(m, package, feature))
            return m.set_option(package, option, value, error);
        const ModPackage* p = m.selected_package(package);
        if (p && option == "replacements" && value == "true") {
            // turning replacements on checks the folders afresh, past the cache
            for (const ModResource& r : p->resources) {
                // Only this feature's resources that name a texture game id are texture folders;
                // the others need no check.
                if (r.feature != feature || r.texture_game_id.empty())
                    continue;
                const std::string folder = path_utf8(m.feature_resource_path(package, feature, r.id));
                char resolved[4096] = {}, message[1024] = {};
                if (!gpu_hd_textures_validate_install(folder.c_str(), r.texture_game_id.c_str(), resolved,
                                                      sizeof resolved, message, sizeof message)) {
                    *error = message;
                    // Returning here keeps the option unchanged, since the set call comes after
                    // the loop. One bad folder is enough to refuse.
                    return false;
                }
            }
        }
        return m.set_feature_option(package, feature, option, value, error);
    });
}

bool feature_enable_impl(const std::string& package, const std::string& feature, bool on)
{
    RuntimeMods& rt = mod_runtime_state();
    return mutate(rt, [&](ModPackageManager& m, std::string* error) {
        const ModPackage* p = m.selected_package(package);
        // The texture check runs only when switching on, so a feature whose folders have gone
        // missing can still be switched off.
        if (on && p && !texture_install_check(m, *p, feature, error, false))
            return false;
        if (implicit_feature(m, package, feature))
            return m.set_enabled(package, on, error);
        return m.set_feature_enabled(package, feature, on, error);
    });
}

std::string selected_value(const ModPackageManager& manager, const ModPackage& package, const ModOption& option)
{
    // Looks in the package's own value table and falls back to the manifest default when the
    // package or the option has no saved entry.
    const auto sel = manager.selections.find(package.id);
    if (sel != manager.selections.end()) {
        const auto v = sel->second.values.find(option.id);
        if (v != sel->second.values.end())
            return v->second;
    }
    return option.default_value;
}

bool option_is_disabled(const ModPackageManager& manager, const ModPackage& package, const ModOption& option)
{
    if (option.disabled_by.empty())
        return false;
    // The controlling option must belong to the same feature. The option is disabled only when
    // that value is exactly "true"; a name that matches no option disables nothing.
    for (const ModOption& o : package.options)
        if (o.feature == option.feature && o.id == option.disabled_by)
            return selected_value(manager, package, o) == "true";
    return false;
}

void feat_token_split(const std::string& token, std::string* name, std::string* options)
{
    // Splits at the first equals sign only: "fx=a~1=2" gives the name "fx" and the options
    // "a~1=2". Without one, the whole token is the name and the options are empty.
    const size_t eq = token.find('=');
    *name = token.substr(0, eq);
    *options = eq == std::string::npos ? std::string() : token.substr(eq + 1);
}

namespace {

// Hands each comma-separated token to f until f returns true or the list ends. "a,b=x~1" gives
// ("a", "") and then ("b", "x~1"). A null or empty list still gives one call with two empty
// strings.
template <typename F> void each_token(const char* list, F f)
{
    const std::string text = list ? list : "";
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        std::string name, options;
        feat_token_split(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), &name,
                         &options);
        if (f(name, options) || comma == std::string::npos)
            return;
        start = comma + 1;
    }
}

} // namespace

bool feat_csv_wants(const char* list, const std::string& feature)
{
    // No list means no restriction, so every feature is wanted. A non-empty list wants only the
    // features it names.
    if (!list || !*list)
        return true;
    bool found = false;
    // an empty token has an empty name and matches nothing
    each_token(list, [&](const std::string& name, const std::string&) {
        return found = !name.empty() && name == feature;
    });
    return found;
}

bool feat_csv_apply_options(ModPackageManager& manager, const std::string& package, const std::string& feature,
                            const char* list, std::string* error)
{
    std::string items;
    if (list && *list)
        each_token(list, [&](const std::string& name, const std::string& options) {
            // The first token that names the feature and carries options is used; a bare name is
            // passed over. Finding none is a success that changes nothing.
            if (name != feature || options.empty())
                return false;
            items = options;
            return true;
        });
    if (items.empty())
        return true;
    const std::string who = package + "/" + feature;
    size_t start = 0;
    // Items are joined by "+", with "~" between option and value. "speed~2+glow~true" sets speed
    // to 2, continues at the character after the plus, and sets glow to true.
    while (start < items.size()) {
        const size_t plus = items.find('+', start);
        const std::string item = items.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        const size_t tilde = item.find('~');
        // An item needs a non-empty option name before the tilde. The value may be empty, and it
        // is then up to the manager to take or refuse it.
        if (tilde == std::string::npos || tilde == 0) {
            if (error)
                *error = who + ": malformed option in netplay mod plan";
            return false;
        }
        const std::string option = item.substr(0, tilde);
        std::string message;
        // Items before a refused one have already been applied and are not undone, so a caller
        // that must not keep half a list should pass a copy, as the profile commit does.
        if (!manager.set_feature_option(package, feature, option, item.substr(tilde + 1), &message)) {
            if (error)
                *error = message.empty() ? who + ": unsupported netplay option " + option : message;
            return false;
        }
        if (plus == std::string::npos)
            break;
        start = plus + 1; // a trailing "+" ends the walk here
    }
    return true;
}

} // namespace KelvaniteV4

using namespace KelvaniteV4;

extern "C" {

int psx_mod_option_value(const char* package, const char* feature, const char* option, char* dst, uint32_t capacity)
{
    // The buffer is made an empty string before the other checks, so a caller that ignores the
    // result does not read old text.
    if (dst && capacity)
        dst[0] = '\0';
    if (!package || !feature || !option || !dst || !capacity)
        return 0;
    const RuntimeMods& rt = mod_runtime_state();
    if (!plan_usable(rt))
        return 0;
    // A live override wins over the plan, including while a change is still being offered to the
    // callbacks.
    const auto live = st().live.find(live_option_key(package, feature, option));
    const std::string value = live != st().live.end() ? live->second : plan_option_value(rt, package, feature, option);
    return copy_out(value, dst, capacity) ? 1 : 0;
}

int psx_mod_current_option_value(const char* option, char* dst, int capacity)
{
    if (dst && capacity > 0)
        dst[0] = '\0';
    // Works only while a plug-in is current; its own package and feature fill in the rest of the
    // lookup. The capacity test also keeps a negative number from turning into a huge unsigned
    // one.
    const ModResolution::Plugin* p = mod_plugin_context().current_plugin;
    if (!p || capacity <= 0)
        return 0;
    return psx_mod_option_value(p->package.c_str(), p->feature.c_str(), option, dst, uint32_t(capacity));
}

int psx_mod_register_option_changed_plugin(const char* plugin, int (*callback)(const char*, const char*))
{
    if (!plugin || !*plugin || !callback)
        return 0;
    // Registering again under the same plug-in id replaces the earlier callback.
    st().changed[plugin] = callback;
    return 1;
}

int psx_mod_option_live_capable(const char* package, const char* feature)
{
    const RuntimeMods& rt = mod_runtime_state();
    if (!package || !feature || !plan_usable(rt))
        return 0;
    // One entry of the feature with a registered callback is enough; entries without one do not
    // count against it.
    for (const ModResolution::Plugin& p : rt.plan.plugins)
        if (p.package == package && p.feature == feature && st().changed.count(p.id))
            return 1;
    return 0;
}

int psx_mod_option_live_host_only(const char* package, const char* feature)
{
    const RuntimeMods& rt = mod_runtime_state();
    if (!package || !feature || !plan_usable(rt))
        return 0;
    bool matched = false;
    for (const ModResolution::Plugin& p : rt.plan.plugins) {
        if (p.package != package || p.feature != feature)
            continue;
        // All of the feature's plug-ins have to be host-only, so one that is not decides the
        // answer. A feature with no plug-in in the plan gives 0 too.
        if (!p.netplay_host_only)
            return 0;
        matched = true;
    }
    return matched ? 1 : 0;
}

int psx_mod_set_option_live(const char* package, const char* feature, const char* option, const char* value)
{
    if (!package || !feature || !option || !value)
        return 0;
    // In netplay only host-only features may change live, as a change to shared behaviour on one
    // machine would make the two differ. The -1 sets this refusal apart from 0, which means the
    // change was invalid or not taken.
    if ((psx_netplay_active() || mod_runtime_netplay_session_active()) &&
        !mod_runtime_feature_host_only(package, feature))
        return -1;
    RuntimeMods& rt = mod_runtime_state();
    if (!plan_usable(rt) || !has_plugin_entry(rt, package, feature) || !psx_mod_option_live_capable(package, feature))
        return 0;
    const std::string key = live_option_key(package, feature, option);
    const auto old = st().live.find(key);
    // Whether an override existed is remembered apart from its text, because undoing needs to tell
    // "no override" from "an override with an empty value".
    const bool had = old != st().live.end();
    const std::string previous = had ? old->second : std::string();
    st().live[key] = value; // the callbacks already read the new value
    bool accepted = false;
    for (const ModResolution::Plugin& p : rt.plan.plugins) {
        if (p.package != package || p.feature != feature)
            continue;
        const auto cb = st().changed.find(p.id);
        if (cb == st().changed.end())
            continue;
        ModPluginScope scope(&p, nullptr);
        // The callback stands on the left of the "or", so each registered plug-in of the feature
        // hears the change even after another has accepted it. One acceptance is enough to keep
        // the value.
        accepted = cb->second(option, value) != 0 || accepted;
    }
    if (accepted)
        return 1;
    // If no plug-in took it, the old override returns; if there was none, the key is erased so
    // that reads fall back to the plan. With a plan value of "1", a refused "3" reads as "1"
    // again.
    if (had)
        st().live[key] = previous;
    else
        st().live.erase(key);
    return 0;
}

int psx_mod_feature_set_option(const char* package, const char* feature, const char* option, const char* value)
{
    if (!package || !feature || !option || !value)
        return 0;
    // Changes the selection and the preview, not the running session; psx_mod_set_option_live is
    // the call for that.
    return feature_set_option_impl(package, feature, option, value) ? 1 : 0;
}

int psx_mod_feature_enable(const char* package, const char* feature, int on)
{
    if (!package || !feature)
        return 0;
    return feature_enable_impl(package, feature, on != 0) ? 1 : 0;
}

int psx_mod_save_selection(void)
{
    const RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised)
        return 0;
    std::string error;
    // Writes the manager's selection, so live overrides are not part of what is saved.
    if (!rt.manager.save_state(&error)) {
        std::fprintf(stderr, "kelvanite: mods: could not save state.toml: %s\n", error.c_str());
        return 0;
    }
    return 1;
}

void mod_runtime_note_vsync_forced_off(void)
{
    const RuntimeMods& rt = mod_runtime_state();
    const ModResolution::Plugin* p = mod_plugin_context().current_plugin;
    if (!p || p->package.empty() || p->feature.empty())
        return;
    const std::string key = p->package + "/" + p->feature;
    // The insertion succeeds only the first time for a feature, so a plug-in that calls this every
    // frame prints at most one notice.
    if (!st().vsync_forced.emplace(key, true).second)
        return;
    const ModFeature* f = rt.manager.selected_feature(p->package, p->feature);
    // A declared vsync setting needs no notice, but the feature has been recorded above either way
    // and shows up in vsync_forced_features.
    if (f && f->vsync_off)
        return;
    std::printf("kelvanite: mod %s forces vsync off but its manifest does not declare [[feature]] vsync = \"off\"; "
                "the launcher can show that only from now on, not before the first session\n",
                key.c_str());
}

int psx_mod_current_resource_path(const char* resource, char* dst, int capacity)
{
    if (dst && capacity > 0)
        dst[0] = '\0';
    const RuntimeMods& rt = mod_runtime_state();
    const ModResolution::Plugin* p = mod_plugin_context().current_plugin;
    if (!resource || !dst || capacity <= 0 || !plan_usable(rt) || !p)
        return 0;
    // Package, feature and id must all match, so a plug-in reaches only the resources of its own
    // feature in the committed plan.
    for (const ModResolution::Resource& r : rt.plan.resources)
        if (r.package == p->package && r.feature == p->feature && r.id == resource)
            return copy_out(path_utf8(r.path), dst, size_t(capacity)) ? 1 : 0;
    return 0;
}

int psx_mod_current_resource_bytes(const char* resource, const void** data, uint64_t* size)
{
    // Both outputs are cleared before the checks, so a failed call leaves a null pointer and size
    // 0 wherever the caller gave a place for them.
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    const RuntimeMods& rt = mod_runtime_state();
    const ModResolution::Plugin* p = mod_plugin_context().current_plugin;
    if (!resource || !data || !size || !plan_usable(rt) || !p)
        return 0;
    for (const ModResolution::Resource& r : rt.plan.resources) {
        // An entry without loaded bytes is skipped rather than returned as empty. On success the
        // pointer leads into the bytes the plan refers to, not to a copy, so the plug-in must not
        // free it.
        if (r.package != p->package || r.feature != p->feature || r.id != resource || !r.bytes)
            continue;
        *data = r.bytes->data();
        *size = r.bytes->size();
        return 1;
    }
    return 0;
}

} // extern "C"
