// The manager's selection queries and setters over the stored choices:
// designated versions, feature state, option values, quick-menu
// visibility, dormant choices and resource paths.
#include <system_error>

#include "config/host_paths.h"
#include "mods/mod_lookup.h"
#include "mods/mod_package_manager.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

// Answers questions about the stored choices and changes them. Queries first find the package
// version the stored choice designates and then look up the feature, option or resource in it, so
// a new version choice affects the later answers. Reading a package without a stored choice uses
// the shared empty one and adds no entry. Setters check their input before they touch a map. Their
// changes stay in memory, except quick-menu visibility, which is written out at once.
const ModSelection& ModPackageManager::stored(const std::string& package) const
{
    const auto it = selections.find(package);
    return it == selections.end() ? empty_selection() : it->second;
}

const ModPackage* ModPackageManager::selected_package(const std::string& package) const
{
    return find_selected(catalog, package, stored(package));
}

const ModFeature* ModPackageManager::selected_feature(const std::string& package, const std::string& feature) const
{
    const ModPackage* p = selected_package(package);
    return p ? find_feature(*p, feature) : nullptr;
}

bool ModPackageManager::feature_enabled(const std::string& package, const std::string& feature) const
{
    const ModPackage* p = selected_package(package);
    const ModFeature* f = p ? find_feature(*p, feature) : nullptr;
    // A missing package, version or feature reads as off.
    return f && feature_on(*p, stored(package), *f);
}

bool ModPackageManager::quick_visible(const std::string& package, const std::string& feature) const
{
    // The override is looked up before the package, so it answers even when the package is not
    // installed. The key has the form package/feature.
    const auto it = quick_overrides.find(package + "/" + feature);
    if (it != quick_overrides.end()) return it->second;
    const ModFeature* f = selected_feature(package, feature);
    return f && f->quick;
}

std::string ModPackageManager::feature_option_value(const std::string& package, const std::string& feature,
                                                    const std::string& option) const
{
    const ModPackage* p = selected_package(package);
    return p ? effective_option_value(*p, stored(package), feature, option) : std::string();
}

// Lists ids that have a choice but no installed version at all. A choice that names a missing
// version is not listed while another version of that package is installed.
std::vector<std::string> ModPackageManager::dormant_selections() const
{
    std::vector<std::string> out;
    for (const auto& [id, sel] : selections) {
        const auto it = catalog.find(id);
        if (it == catalog.end() || it->second.empty()) out.push_back(id);
    }
    return out;
}

fs::path ModPackageManager::generated_resource_default(const std::string& package, const std::string& feature,
                                                       const std::string& resource) const
{
    // The key holds all three ids, because a resource id alone need not be unique across features
    // or packages.
    const auto it = generated_defaults.find({package, feature, resource});
    return it == generated_defaults.end() ? fs::path() : it->second;
}

fs::path ModPackageManager::feature_resource_path(const std::string& package, const std::string& feature,
                                                  const std::string& resource) const
{
    const ModPackage* p = selected_package(package);
    if (!p) return {};
    const ModResource* r = find_resource(*p, feature, resource);
    // A shared source is answered by one binding for all packages that name it. Without a binding,
    // the packages are searched for one that already has a path.
    if (r && !r->shared_source.empty()) {
        const auto bound = source_bindings.find(r->shared_source);
        if (bound != source_bindings.end()) return bound->second;
        // The catalog is a sorted map, so the first package in id order with a path wins and the
        // answer does not depend on install order.
        for (const auto& [id, versions] : catalog) {
            // Read directly and not through stored(), which would hide the difference between an
            // empty choice and none; packages without a choice are passed over.
            const auto sel = selections.find(id);
            const ModPackage* other = selected_package(id);
            if (!other || sel == selections.end()) continue;
            for (const ModResource& o : other->resources) {
                if (o.shared_source != r->shared_source) continue;
                // The other package's own feature and resource ids are used, since only the shared
                // source has to agree between the two.
                fs::path found = effective_resource_path(*other, sel->second, o.feature, o.id,
                                                         generated_resource_default(id, o.feature, o.id));
                if (!found.empty()) return found;
            }
        }
        return {};
    }
    return effective_resource_path(*p, stored(package), feature, resource,
                                   generated_resource_default(package, feature, resource));
}

// Returns false in every case so that a setter can report and leave in one statement; a null error
// pointer is accepted.
static bool fail(std::string* error, std::string message)
{
    if (error) *error = std::move(message);
    return false;
}

// True when the single feature is the implicit one. Only such packages are switched and configured
// at package level.
static bool legacy_only(const ModPackage& p) { return p.features.size() == 1 && p.features[0].implicit; }

bool ModPackageManager::set_enabled(const std::string& package, bool enabled, std::string* error)
{
    if (!catalog.count(package)) return fail(error, "package is not installed");
    const ModPackage* p = selected_package(package);
    // The package can be in the catalog while its chosen version is not, hence the second check.
    if (!p) return fail(error, "package/version is not installed");
    if (!legacy_only(*p)) return fail(error, "feature-style packages must be enabled per feature");
    // May create the entry. Its version then stays empty, so the newest installed version
    // continues to apply.
    selections[package].enabled = enabled;
    return true;
}

bool ModPackageManager::select_version(const std::string& package, const std::string& version, std::string* error)
{
    const auto it = catalog.find(package);
    if (it == catalog.end() || !it->second.count(version)) return fail(error, "package version is not installed");
    // Switches, option values and paths chosen under the earlier version are kept and are matched
    // by id against the new one.
    selections[package].version = version;
    return true;
}

bool ModPackageManager::set_option(const std::string& package, const std::string& option, const std::string& value,
                                   std::string* error)
{
    const ModPackage* p = selected_package(package);
    if (!p) return fail(error, "package/version is not installed");
    if (!legacy_only(*p)) return fail(error, "feature-style package options must name a feature");
    const ModOption* o = find_option(*p, "legacy", option);
    if (!o) return fail(error, "unknown package option");
    // Checked before storing, because the reading side returns the stored text unchecked.
    if (!valid_option_value(*o, value)) return fail(error, "invalid option value");
    selections[package].values[option] = value;
    return true;
}

bool ModPackageManager::set_feature_resource_path(const std::string& package, const std::string& feature,
                                                  const std::string& resource, const fs::path& path,
                                                  std::string* error)
{
    const ModPackage* p = selected_package(package);
    const ModFeature* f = p ? find_feature(*p, feature) : nullptr;
    // Implicit features are refused, as effective_resource_path gives no path for them.
    const ModResource* r = f && !f->implicit ? find_resource(*p, feature, resource) : nullptr;
    if (!r) return fail(error, "unknown feature resource");
    if (path.empty()) return fail(error, "resource path is empty");
    const bool want_dir = r->format == "directory" || r->format == "folder";
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // The status follows links, so a link to a directory counts as a directory.
    if (ec || (want_dir ? !fs::is_directory(st) : !fs::is_regular_file(st)))
        return fail(error, want_dir ? "selected resource path is not a directory" : "selected resource path is not a file");
    // A shared source has one slot, so setting it through one package changes the path for the
    // others that name it. A private path is stored as UTF-8 text under its feature.
    if (!r->shared_source.empty()) source_bindings[r->shared_source] = path;
    else selections[package].features[feature].resources[resource] = path_utf8(path);
    return true;
}

bool ModPackageManager::set_generated_feature_resource_default(const std::string& package, const std::string& feature,
                                                               const std::string& resource, const fs::path& relative,
                                                               std::string* error)
{
    const ModPackage* p = selected_package(package);
    const ModResource* r = p ? find_resource(*p, feature, resource) : nullptr;
    if (!r || !r->shared_source.empty() || relative.empty() || relative.has_root_name() || relative.has_root_directory())
        return fail(error, "invalid generated resource default");
    // Checked part by part, not after normalising: a/../b is refused although it stays below the
    // root, and so is a/ because its last part is empty.
    for (const fs::path& part : relative)
        if (part.empty() || part == "." || part == "..")
            return fail(error, "generated resource default must stay relative to mods root");
    std::error_code ec;
    // Made absolute now, so a later change of the working directory does not move it. The target
    // need not exist yet.
    fs::path absolute = fs::absolute(root / relative, ec);
    if (ec) return fail(error, ec.message());
    // Used only as the fallback, after a stored path and a declared package default.
    generated_defaults[{package, feature, resource}] = std::move(absolute);
    return true;
}

bool ModPackageManager::set_quick_visible(const std::string& package, const std::string& feature, bool visible,
                                          std::string* error)
{
    if (!selected_feature(package, feature)) return fail(error, "unknown feature: " + package + "/" + feature);
    // only the overrides change here: the state written must not carry
    // launcher edits that were never committed, so the stored choices of
    // the last load or save are written with the new override
    const std::map<std::string, bool> before = quick_overrides;
    quick_overrides[package + "/" + feature] = visible;
    // On failure the whole map goes back, so a key that was new disappears again and memory agrees
    // with the last state written.
    if (!write_state(committed_selections_, committed_sources_, error)) {
        quick_overrides = before;
        return false;
    }
    return true;
}

} // namespace KelvaniteV4
