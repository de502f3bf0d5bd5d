// Designation of a package version and the per-feature rules of a choice.
#include "mods/mod_selection.h"

#include <system_error>

#include "config/host_paths.h"
#include "mods/mod_lookup.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

// Merges a player's stored choice with a package manifest and changes neither. One step picks the
// installed version, and the others answer for that package: a stored value comes first, then the
// manifest default. Conditions are judged on the merged option values, so an untouched option
// takes part with its default. The only object kept is one empty choice, which lets callers hold a
// reference where nothing was stored.
const ModSelection& empty_selection()
{
    static const ModSelection none;
    return none;
}

const ModPackage* find_selected(const ModCatalog& catalog, const std::string& id, const ModSelection& selection)
{
    const auto it = catalog.find(id);
    if (it == catalog.end() || it->second.empty()) return nullptr;
    // A chosen version that is not installed gives null; no other version steps in.
    if (!selection.version.empty()) {
        const auto v = it->second.find(selection.version);
        return v == it->second.end() ? nullptr : &v->second;
    }
    const ModPackage* best = nullptr;
    // Text order puts 1.10.0 before 1.9.0, so the keys are compared as versions: 1.10.0 is taken
    // first and 1.9.0 does not replace it.
    for (const auto& [text, package] : it->second)
        if (!best || compare_semver(text, best->version) > 0) best = &package;
    return best;
}

bool is_feature_enabled(const ModPackage& package, const ModSelection& selection, const ModFeature& feature)
{
    const ModFeature* own = find_feature(package, feature.id);
    // The package switch plays no part here; feature_on reads it for implicit features.
    if (!own || own->implicit) return feature.default_enabled;
    const auto it = selection.features.find(feature.id);
    // Without enabled_set, a stored entry that holds only option values would read as switched off
    // and hide a default of on.
    if (it != selection.features.end() && it->second.enabled_set) return it->second.enabled;
    return own->default_enabled;
}

bool feature_on(const ModPackage& package, const ModSelection& selection, const ModFeature& feature)
{
    return feature.implicit ? selection.enabled : is_feature_enabled(package, selection, feature);
}

bool has_enabled_feature(const ModPackage& package, const ModSelection& selection)
{
    for (const ModFeature& f : package.features)
        if (feature_on(package, selection, f)) return true;
    return false;
}

std::string effective_option_value(const ModPackage& package, const ModSelection& selection, std::string_view feature,
                                   std::string_view option)
{
    const ModFeature* f = find_feature(package, feature);
    if (f) {
        const std::string key(option);
        // An implicit feature keeps its values at package level, the others under their own id. A
        // stored text is returned as it is, without a check against the option.
        if (f->implicit) {
            const auto v = selection.values.find(key);
            if (v != selection.values.end()) return v->second;
        } else {
            const auto fs_it = selection.features.find(f->id);
            if (fs_it != selection.features.end()) {
                const auto v = fs_it->second.values.find(key);
                if (v != fs_it->second.values.end()) return v->second;
            }
        }
    }
    const ModOption* o = find_option(package, feature, option);
    return o ? o->default_value : std::string();
}

bool conditions_match(const ModPackage& package, const ModSelection& selection, std::string_view feature,
                      const ModConditions& conditions)
{
    // All pairs must match as exact text, so "01" does not satisfy "1". An empty set matches.
    for (const auto& [option, expected] : conditions)
        if (effective_option_value(package, selection, feature, option) != expected) return false;
    return true;
}

static bool directory_kind(const ModResource& r) { return r.format == "directory" || r.format == "folder"; }

fs::path package_default_path(const ModPackage& package, const ModResource& resource)
{
    const fs::path candidate = package.folder / path_from_utf8(resource.default_path);
    std::error_code ec;
    const fs::file_status st = fs::status(candidate, ec);
    if (ec) return {};
    if (directory_kind(resource) ? !fs::is_directory(st) : !fs::is_regular_file(st)) return {};
    // Both paths are resolved before they are compared, so a link inside the folder counts by its
    // target. With base /m/p and target /m/q/a the relative path is ../q/a, and its first part
    // refuses it.
    const fs::path real = fs::canonical(candidate, ec);
    if (ec) return {};
    const fs::path base = fs::canonical(package.folder, ec);
    if (ec) return {};
    const fs::path rel = real.lexically_relative(base);
    if (rel.empty() || (rel.has_root_name() && rel.has_root_directory())) return {};
    if (*rel.begin() == "..") return {};
    return candidate;
}

fs::path effective_resource_path(const ModPackage& package, const ModSelection& selection, std::string_view feature,
                                 std::string_view resource, const fs::path& fallback)
{
    const ModFeature* f = find_feature(package, feature);
    if (!f || f->implicit) return {};
    const auto fs_it = selection.features.find(f->id);
    if (fs_it != selection.features.end()) {
        const auto r = fs_it->second.resources.find(std::string(resource));
        // The stored path is not tested for existence here.
        if (r != fs_it->second.resources.end() && !r->second.empty()) return path_from_utf8(r->second);
    }
    const ModResource* res = find_resource(package, feature, resource);
    // A declared default that fails its checks ends the search with an empty path; the fallback
    // serves only resources without a usable declaration.
    if (res && !res->default_path.empty() && !package.folder.empty()) return package_default_path(package, *res);
    return fallback;
}

} // namespace KelvaniteV4
