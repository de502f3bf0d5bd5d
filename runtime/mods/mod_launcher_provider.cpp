// The launcher's mod provider table: getters that copy one catalogue entry at
// a time into the caller's fixed-size row, and the change and commit slots.
// Getters walk their list from the start on every call, so index i means
// the same entry between changes; nothing but texture verdicts is cached.
#include "mods/mod_launcher_provider.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include "config/host_paths.h"
#include "diagnostics/launch_timing.h"
#include "mods/mod_netplay.h"
#include "mods/mod_options.h"
#include "psx_mod_options.h"
#include "mods/mod_texture_services.h"
#include "textures/hd_texture_install.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

// Turns the launcher's calls into reads of, and changes to, the package manager held in the mod
// runtime's state. A getter finds its entry by id or by position and returns 0 with the caller's
// row untouched when nothing matches; otherwise it zeroes the row, fills it and returns 1. Changes
// either run as a lambda through mutate, go to an exported psx_mod function, or act directly and
// store their failure text in last_error, which error_text hands out. Positions are counted in the
// catalogue as it stands at the call, so a position taken before a change may name another entry
// after it.
RuntimeMods& rt() { return mod_runtime_state(); }
ModPackageManager& mgr() { return rt().manager; }

// A bounded copy cut on bytes; always terminated.
template <size_t N> void put(char (&dst)[N], const std::string& text)
{
    // At most N - 1 bytes are taken so the terminator fits: with N = 8, a 10-byte text gives n = 7
    // and the NUL lands in dst[7]. Bytes behind the NUL stay as they were, which is why the
    // fillers zero the whole row first.
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

// A template because package rows and feature rows both carry links. Slots past the count are not
// written, so the row must already be zeroed.
template <typename Row> void fill_links(Row* out, const ModPackage& p)
{
    // With 11 links only the first 8 are copied and link_count says 8, so the count matches the
    // slots that were filled.
    const size_t n = p.author_links.size() < 8 ? p.author_links.size() : 8;
    for (size_t i = 0; i < n; ++i) {
        put(out->links[i].label, p.author_links[i].name);
        put(out->links[i].url, p.author_links[i].url);
    }
    out->link_count = int32_t(n);
}

// The index-th catalogue id (with or without a selected version).
const std::string* package_id_at(int index)
{
    // The walk below counts down to 0, and a negative index would only move further away from it.
    if (index < 0)
        return nullptr;
    // The index drops by one per entry, so index 2 is compared as 2, 1, 0 and stops at the third
    // id. The returned pointer refers to the key inside the catalogue and is good only while that
    // entry exists.
    for (const auto& entry : mgr().catalog)
        if (index-- == 0)
            return &entry.first;
    return nullptr;
}

// count_implicit widens the question to features the manager reports as implicitly on. The enabled
// column asks without it and the removable column with it, so a package that is on only implicitly
// shows as off and still cannot be removed.
bool any_feature_on(const ModPackage& p, bool count_implicit)
{
    for (const ModFeature& f : p.features)
        if (mgr().feature_enabled(p.id, f.id) || (count_implicit && mgr().feature_implicitly_enabled(p.id, f.id)))
            return true;
    return false;
}

// Keeps the order of p.options. The pointers lead into the package itself, so the list is meant
// for use within one call and not for keeping across a change.
std::vector<const ModOption*> feature_options(const ModPackage& p, const std::string& feature)
{
    std::vector<const ModOption*> out;
    for (const ModOption& o : p.options)
        if (o.feature == feature)
            out.push_back(&o);
    return out;
}

// Both the resource count and the resource getter use this list, so an index is a position among
// the visible resources of the feature, and hidden ones leave no gaps.
std::vector<const ModResource*> listed_resources(const ModPackage& p, const std::string& feature)
{
    std::vector<const ModResource*> out;
    for (const ModResource& r : p.resources)
        if (r.feature == feature && !r.hidden)
            out.push_back(&r);
    return out;
}

// The value and the disabled state come from the caller because the package getter and the feature
// getter work them out in different ways.
void fill_option(DeduzoLauncherCModOption* out, const ModOption& o, const std::string& value, bool disabled)
{
    std::memset(out, 0, sizeof *out);
    put(out->id, o.id);
    put(out->label, o.label);
    put(out->description, o.description);
    put(out->group, o.group);
    put(out->value, value);
    put(out->default_value, o.default_value);
    // The enumerator's number goes out as it is, so reordering the option types would change what
    // the launcher reads.
    out->kind = int32_t(o.type);
    out->min = o.min;
    out->max = o.max;
    out->step = o.step;
    out->choice_count = int32_t(o.choices.size());
    out->disabled = disabled ? 1 : 0;
}

// Shared by both choice getters, which check out before they call; a null option is refused here.
// With 3 choices, indexes 0 to 2 succeed and 3 returns false before the row is touched.
bool fill_choice(DeduzoLauncherCModChoice* out, const ModOption* o, int index)
{
    if (!o || index < 0 || size_t(index) >= o->choices.size())
        return false;
    std::memset(out, 0, sizeof *out);
    put(out->value, o->choices[size_t(index)].value);
    put(out->label, o->choices[size_t(index)].label);
    return true;
}

// A diagnostic names two sides, and a feature on either side matches. first tells the caller that
// the asked feature is the package/feature side, and it wins if both sides are the same. The names
// are compared as C strings, so neither may be null.
bool matches(const ModDiagnostic& d, const char* package, const char* feature, bool* first)
{
    *first = d.package == package && d.feature == feature;
    return *first || (d.related_package == package && d.related_feature == feature);
}

bool is_folder_format(const std::string& format) { return format == "directory" || format == "folder"; }

// ---- getters ----

int package_count(void*) { return int(mgr().catalog.size()); }

// A catalogue id without a selected version is counted by package_count but returns 0 here, so a 0
// below the count does not mean the end of the list.
int package_get(void*, int index, DeduzoLauncherCModPackage* out)
{
    const std::string* id = package_id_at(index);
    const ModPackage* p = id ? mgr().selected_package(*id) : nullptr;
    if (!out || !p)
        return 0;
    std::memset(out, 0, sizeof *out);
    put(out->id, p->id);
    put(out->version, p->version);
    put(out->name, p->name);
    put(out->author, p->author);
    fill_links(out, *p);
    put(out->description, p->description);
    put(out->license, p->license);
    put(out->source_name, p->source_name);
    put(out->source_url, p->source_url);
    out->enabled = any_feature_on(*p, false) ? 1 : 0;
    out->option_count = uint32_t(p->options.size());
    // Removal is offered only for an installed package with no feature on, implicit ones included;
    // a package of another origin reads 0 even when it is off.
    out->removable = !any_feature_on(*p, true) && p->origin == ModPackageOrigin::installed ? 1 : 0;
    return 1;
}

// The index runs over every option of the package, whichever feature it belongs to;
// feature_option_get numbers them per feature.
int option_get(void*, const char* package, int index, DeduzoLauncherCModOption* out)
{
    const ModPackage* p = package ? mgr().selected_package(package) : nullptr;
    if (!out || !p || index < 0 || size_t(index) >= p->options.size())
        return 0;
    const ModOption& o = p->options[size_t(index)];
    fill_option(out, o, selected_value(mgr(), *p, o), option_is_disabled(mgr(), *p, o));
    return 1;
}

int choice_get(void*, const char* package, const char* option, int index, DeduzoLauncherCModChoice* out)
{
    const ModPackage* p = package ? mgr().selected_package(package) : nullptr;
    if (!out || !p || !option)
        return 0;
    // The first option with this id decides: if the index is outside its choices the answer is 0,
    // and no later option is tried.
    for (const ModOption& o : p->options)
        if (o.id == option)
            return fill_choice(out, &o, index) ? 1 : 0;
    return 0;
}

int version_count(void*, const char* package)
{
    if (!package)
        return 0;
    // find is used so that asking about an unknown package does not add an empty entry to the
    // catalogue.
    const auto it = mgr().catalog.find(package);
    return it == mgr().catalog.end() ? 0 : int(it->second.size());
}

int version_get(void*, const char* package, int index, DeduzoLauncherCModVersion* out)
{
    if (!out || !package || index < 0)
        return 0;
    const auto it = mgr().catalog.find(package);
    if (it == mgr().catalog.end())
        return 0;
    // Index 1 fails the test once, drops to 0 and matches on the second version, in the order of
    // the inner map.
    for (const auto& [version, pkg] : it->second) {
        if (index-- != 0)
            continue;
        const ModPackage* selected = mgr().selected_package(package);
        const bool is_selected = selected && selected->version == version;
        std::memset(out, 0, sizeof *out);
        put(out->version, version);
        out->selected = is_selected ? 1 : 0;
        // Only the selected version is held back by features that are on, implicit ones included.
        // Other installed versions of the same package stay removable meanwhile. The is_selected
        // test also ensures that selected is not null when it is dereferenced.
        out->removable = (is_selected && any_feature_on(*selected, true)) ? 0
                         : pkg.origin == ModPackageOrigin::installed ? 1
                                                                     : 0;
        return 1;
    }
    return 0;
}

// The pointer leads into last_error's own buffer, so the caller has to use or copy the text before
// another call changes it.
const char* error_text(void*) { return rt().last_error.c_str(); }

// Visits the features of the selected versions, package by package, until the callback returns
// true, and reports whether it did. Counting and fetching share this walk, so both skip packages
// without a selected version and their numbers agree.
template <typename F> bool each_feature(F f)
{
    for (const auto& entry : mgr().catalog) {
        const ModPackage* p = mgr().selected_package(entry.first);
        if (!p)
            continue;
        for (const ModFeature& feature : p->features)
            if (f(*p, feature))
                return true;
    }
    return false;
}

int feature_count(void*)
{
    int n = 0;
    // Returning false each time keeps the walk going to the last feature.
    each_feature([&](const ModPackage&, const ModFeature&) {
        ++n;
        return false;
    });
    return n;
}

void fill_feature(DeduzoLauncherCModFeature* out, const ModPackage& p, const ModFeature& f)
{
    std::memset(out, 0, sizeof *out);
    put(out->id, f.id);
    put(out->package_id, p.id);
    put(out->package_version, p.version);
    put(out->package_name, p.name);
    put(out->name, f.name);
    put(out->author, f.author.empty() ? p.author : f.author);
    fill_links(out, p);
    put(out->description, f.description);
    put(out->source_name, p.source_name);
    put(out->source_url, p.source_url);
    put(out->group, f.group);
    // Only the first matching diagnostic becomes the note; diagnostic_get gives the others.
    // matches needs somewhere to write first, though it is not used here.
    for (const ModDiagnostic& d : rt().preview.diagnostics) {
        bool first = false;
        if (matches(d, p.id.c_str(), f.id.c_str(), &first)) {
            put(out->blocked_note, d.message);
            out->has_blocked_note = 1;
            break;
        }
    }
    out->enabled = mgr().feature_enabled(p.id, f.id) ? 1 : 0;
    // Counts this feature's options alone, to agree with the index range of feature_option_get.
    out->option_count = uint32_t(feature_options(p, f.id).size());
    out->hidden = f.hidden ? 1 : 0;
    out->channel = int32_t(f.channel);
    out->quick_visible = mgr().quick_visible(p.id, f.id) ? 1 : 0;
    // Either the feature's own flag or an entry in the forced set is enough. The set is keyed by
    // package id, a slash and the feature id, so the key built here must keep that form.
    out->forces_vsync_off = f.vsync_off || vsync_forced_features().count(p.id + "/" + f.id) ? 1 : 0;
}

int feature_get(void*, int index, DeduzoLauncherCModFeature* out)
{
    if (!out || index < 0)
        return 0;
    // index is captured by reference so the countdown carries over from one callback to the next:
    // index 4 gives four refusals, and the fifth feature fills the row.
    return each_feature([&](const ModPackage& p, const ModFeature& f) {
        if (index-- != 0)
            return false;
        fill_feature(out, p, f);
        return true;
    }) ? 1 : 0;
}

int feature_option_get(void*, const char* package, const char* feature, int index, DeduzoLauncherCModOption* out)
{
    const ModPackage* p = package ? mgr().selected_package(package) : nullptr;
    if (!out || !p || !feature || index < 0)
        return 0;
    const std::vector<const ModOption*> options = feature_options(*p, feature);
    if (size_t(index) >= options.size())
        return 0;
    const ModOption& o = *options[size_t(index)];
    // The option is greyed out only if disabled_by names an option of this same feature whose
    // value is exactly "true". An id that is not found in the feature leaves it usable.
    const bool disabled = [&] {
        if (o.disabled_by.empty())
            return false;
        for (const ModOption* other : options)
            if (other->id == o.disabled_by)
                return mgr().feature_option_value(package, feature, o.disabled_by) == "true";
        return false;
    }();
    fill_option(out, o, mgr().feature_option_value(package, feature, o.id), disabled);
    return 1;
}

int feature_choice_get(void*, const char* package, const char* feature, const char* option, int index,
                       DeduzoLauncherCModChoice* out)
{
    const ModPackage* p = package ? mgr().selected_package(package) : nullptr;
    if (!out || !p || !feature || !option)
        return 0;
    // Feature and id must both match, so two features may use the same option id without getting
    // each other's choices.
    for (const ModOption& o : p->options)
        if (o.feature == feature && o.id == option)
            return fill_choice(out, &o, index) ? 1 : 0;
    return 0;
}

int diagnostic_count(void*, const char* package, const char* feature)
{
    if (!package || !feature)
        return 0;
    int n = 0;
    bool first = false;
    // A diagnostic counts once even if both of its sides name the feature, which keeps this count
    // in step with diagnostic_get.
    for (const ModDiagnostic& d : rt().preview.diagnostics)
        n += matches(d, package, feature, &first) ? 1 : 0;
    return n;
}

int diagnostic_get(void*, const char* package, const char* feature, int index, DeduzoLauncherCModDiagnostic* out)
{
    if (!out || !package || !feature || index < 0)
        return 0;
    for (const ModDiagnostic& d : rt().preview.diagnostics) {
        bool first = false;
        // matches must be tested first: the short circuit lets index fall only on matching
        // diagnostics. With the order swapped, unrelated ones would use up positions.
        if (!matches(d, package, feature, &first) || index-- != 0)
            continue;
        std::memset(out, 0, sizeof *out);
        out->severity = 2;
        put(out->title, d.key);
        put(out->text, d.message);
        // The row names the opposite side. For a diagnostic from A about B, asking for A gives B,
        // and asking for B gives A.
        put(out->other_package, first ? d.related_package : d.package);
        put(out->other_feature, first ? d.related_feature : d.feature);
        return 1;
    }
    return 0;
}

int feature_resource_count(void*, const char* package, const char* feature)
{
    const ModPackage* p = package ? mgr().selected_package(package) : nullptr;
    return p && feature ? int(listed_resources(*p, feature).size()) : 0;
}

int feature_resource_get(void*, const char* package, const char* feature, int index, DeduzoLauncherCModResource* out)
{
    const ModPackage* p = package ? mgr().selected_package(package) : nullptr;
    if (!out || !p || !feature || index < 0)
        return 0;
    const std::vector<const ModResource*> list = listed_resources(*p, feature);
    if (size_t(index) >= list.size())
        return 0;
    const ModResource& r = *list[size_t(index)];
    const std::string path = path_utf8(mgr().feature_resource_path(package, feature, r.id));
    bool ready = false;
    // The error_code form of status reports a bad path without throwing. The kind must fit the
    // format too, so a plain file chosen for a folder resource is not ready and gets the
    // missing-path text.
    if (!path.empty()) {
        std::error_code ec;
        const fs::file_status s = fs::status(path_from_utf8(path), ec);
        ready = !ec && (is_folder_format(r.format) ? fs::is_directory(s) : fs::is_regular_file(s));
    }
    std::string status = path.empty() ? "Not selected" : ready ? "Selected" : "Selected path is missing";
    // For a texture resource the install verdict replaces both results above, also when no path is
    // set, so a folder that exists can still be shown as not ready.
    if (!r.texture_game_id.empty()) {
        const TextureInstallVerdict& v = texture_install_verdict(r.texture_game_id, path);
        ready = v.ok;
        status = v.message;
    }
    std::memset(out, 0, sizeof *out);
    put(out->id, r.id);
    put(out->label, r.label);
    put(out->description, r.description);
    put(out->path, path);
    put(out->status, status);
    put(out->file_patterns, r.file_patterns);
    put(out->file_description, r.file_description);
    out->required = r.required ? 1 : 0;
    out->ready = ready ? 1 : 0;
    put(out->format, r.format);
    return 1;
}

// ---- changes and commits ----

int install(void*, const char* archive)
{
    if (!archive)
        return 0;
    // The order matters: the install yields the id and version, the scan brings the new version
    // into the catalogue, and only then can it be selected. The first step to fail ends the chain
    // with its own error.
    return mutate(rt(), [&](ModPackageManager& m, std::string* error) {
        std::string id, version;
        return m.install_archive(path_from_utf8(archive), &id, &version, error) && m.scan(error) &&
               m.select_version(id, version, error);
    }) ? 1 : 0;
}

int remove(void*, const char* package, const char* version)
{
    if (!package || !version)
        return 0;
    return mutate(rt(), [&](ModPackageManager& m, std::string* error) {
        return m.remove_version(package, version, error);
    }) ? 1 : 0;
}

int enable(void*, const char* package, int on)
{
    if (!package)
        return 0;
    return mutate(rt(), [&](ModPackageManager& m, std::string* error) {
        // Any value other than 0 counts as on.
        return m.set_enabled(package, on != 0, error);
    }) ? 1 : 0;
}

int select(void*, const char* package, const char* version)
{
    if (!package || !version)
        return 0;
    return mutate(rt(), [&](ModPackageManager& m, std::string* error) {
        return m.select_version(package, version, error);
    }) ? 1 : 0;
}

int set_option(void*, const char* package, const char* option, const char* value)
{
    if (!package || !option || !value)
        return 0;
    return mutate(rt(), [&](ModPackageManager& m, std::string* error) {
        return m.set_option(package, option, value, error);
    }) ? 1 : 0;
}

int feature_enable(void*, const char* package, const char* feature, int on)
{
    // Forwards the arguments and returns the result as it is; neither the pointers nor the outcome
    // are handled in this slot.
    return psx_mod_feature_enable(package, feature, on);
}

int feature_set_option(void*, const char* package, const char* feature, const char* option, const char* value)
{
    return psx_mod_feature_set_option(package, feature, option, value);
}

int feature_resource_set_path(void*, const char* package, const char* feature, const char* resource,
                              const char* path)
{
    if (!package || !feature || !resource || !path)
        return 0;
    // The check works on a copy because validation may replace the path. An empty path skips the
    // check and goes straight to the manager.
    return mutate(rt(), [&](ModPackageManager& m, std::string* error) {
        std::string chosen = path;
        const ModPackage* p = m.selected_package(package);
        if (p && !chosen.empty()) {
            for (const ModResource& r : p->resources) {
                if (r.feature != feature || r.id != resource || r.texture_game_id.empty())
                    continue;
                // Dropped before the new path is checked, so a listing made afterwards does not
                // show a verdict on the earlier folder, even if the new one is refused.
                texture_install_status().clear();
                // With the feature's "replacements" option at "false" the path is stored
                // unchecked; any other value leads to validation.
                if (m.feature_option_value(package, feature, "replacements") == "false")
                    continue;
                char resolved[4096] = {}, message[1024] = {};
                if (!gpu_hd_textures_validate_install(chosen.c_str(), r.texture_game_id.c_str(), resolved,
                                                      sizeof resolved, message, sizeof message)) {
                    *error = message;
                    return false;
                }
                // The path that validation resolved is what gets stored, so it can differ from the
                // one the player picked.
                chosen = resolved;
            }
        }
        return m.set_feature_resource_path(package, feature, resource, path_from_utf8(chosen), error);
    }) ? 1 : 0;
}

int feature_set_quick(void*, const char* package, const char* feature, int visible)
{
    if (!package || !feature)
        return 0;
    std::string error;
    // This bypasses mutate, so the failure text has to be stored here for error_text to find. A
    // success leaves an earlier text in place.
    if (!mgr().set_quick_visible(package, feature, visible != 0, &error)) {
        rt().last_error = error;
        return 0;
    }
    return 1;
}

int commit(void*, const char* media)
{
    // The scope covers the whole commit. mark_ok is reached only on success, so the early return
    // leaves the timing unmarked.
    HostLaunchTimingScope scope(HOST_LAUNCH_PROVIDER_COMMIT);
    std::string error;
    // the launcher's commit reports no progress and cannot be cancelled
    if (!mod_runtime_prepare_for_launcher(media ? path_from_utf8(media) : fs::path(), &error, {})) {
        rt().last_error = error;
        return 0;
    }
    // Cleared so that error_text does not go on showing an earlier failure after a commit that
    // worked.
    rt().last_error.clear();
    scope.mark_ok();
    return 1;
}

// The same content choice as a netplay start-up, but a vanilla session
// when negotiation is off.
int commit_netplay(void*, const char* media)
{
    HostLaunchTimingScope scope(HOST_LAUNCH_PROVIDER_NETPLAY_COMMIT);
    std::string error;
    // A null media becomes an empty path, as in commit.
    if (!mod_runtime_commit_launcher_netplay(media ? path_from_utf8(media) : fs::path(), &error)) {
        rt().last_error = error;
        return 0;
    }
    rt().last_error.clear();
    scope.mark_ok();
    return 1;
}

// The entries are matched to the struct's fields by position alone. Several slots share a
// signature, such as remove and select or commit and commit_netplay, so swapping them would
// compile and call the wrong one. A null or 0 holds the place of a field that gets no value here.
DeduzoLauncherCModProvider s_provider = {
    nullptr,
    package_count,
    package_get,
    option_get,
    choice_get,
    version_count,
    version_get,
    install,
    remove,
    enable,
    select,
    set_option,
    commit,
    error_text,
    feature_count,
    feature_get,
    feature_option_get,
    feature_choice_get,
    feature_enable,
    feature_set_option,
    diagnostic_count,
    diagnostic_get,
    nullptr,
    nullptr,
    commit_netplay,
    feature_resource_count,
    feature_resource_get,
    feature_resource_set_path,
    nullptr,
    nullptr,
    0,
    0,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

const DeduzoLauncherCModProvider* mod_runtime_launcher_provider()
{
    // Set by name, outside the positional list, so a launcher gets this slot only through this
    // call. Repeating the call writes the same pointer again, and the table it returns lives as
    // long as the program.
    s_provider.feature_set_quick = feature_set_quick;
    return &s_provider;
}

// Writes into the table the launcher already holds, so the new value shows without fetching the
// table again. The feature getters ignore it: hidden features are still counted and returned with
// their hidden flag, and leaving them out is up to the reader.
void mod_runtime_set_hide_hidden_features(bool hide) { s_provider.hide_hidden_features = hide ? 1 : 0; }

} // namespace KelvaniteV4
