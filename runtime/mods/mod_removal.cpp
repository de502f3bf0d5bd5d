// Removal of an installed package version: refused while the version is
// in use or ships with the game; otherwise its folder and record go.
#include <system_error>

#include "mods/mod_lookup.h"
#include "mods/mod_package_manager.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

// The result is false in every case, so callers can report and leave in one return statement. A
// null error just drops the message.
bool fail(std::string* error, std::string message)
{
    if (error) *error = std::move(message);
    return false;
}

// Returns a reference into the map when the id is present, so the map must outlive the result.
const ModSelection& entry_of(const std::map<std::string, ModSelection>& m, const std::string& id)
{
    const auto it = m.find(id);
    return it == m.end() ? empty_selection() : it->second;
}

// Only a real folder directly inside installed/<id>/, reached through no
// link at any step, may be deleted.
bool removable_folder(const fs::path& installed, const std::string& id, const fs::path& folder)
{
    std::error_code ec;
    const fs::path id_dir = installed / fs::path(id);
    // Comparing normalized parents defeats ".." steps: with id "a", installed/a/1.0 passes, while
    // installed/a/../b/1.0 normalizes to installed/b/1.0 and is refused.
    if (folder.lexically_normal().parent_path() != id_dir.lexically_normal() || folder.filename().empty() || folder.filename() == "." ||
        folder.filename() == "..")
        return false;
    for (const fs::path& step : {installed, id_dir, folder}) {
        // symlink_status does not follow links, so a link to a directory is not reported as a
        // directory and is refused. A missing step is refused too.
        const fs::file_status st = fs::symlink_status(step, ec);
        if (ec || !fs::is_directory(st)) return false;
    }
    return true;
}

} // namespace

bool ModPackageManager::remove_version(const std::string& id, const std::string& version, std::string* error)
{
    std::vector<ModImplicitFeature> implicit;
    const std::map<std::string, ModSelection> effective = effective_selections(&implicit, nullptr, nullptr);
    const ModSelection& mine = entry_of(effective, id);
    const ModPackage* designated = find_selected(catalog, id, mine);
    // Only the selected version with at least one enabled feature counts as in use. If 1.2 is
    // selected, 1.0 passes this check even while the package is active.
    if (designated && designated->version == version && has_enabled_feature(*designated, mine)) {
        // When another package's feature switched this one on, naming that feature tells the
        // player what to turn off first.
        for (const ModImplicitFeature& i : implicit)
            if (i.package == id)
                return fail(error, "cannot remove a version required by " + i.required_by_package + "/" +
                                       i.required_by_feature);
        return fail(error, "cannot remove an active package version");
    }
    // Active packages elsewhere may depend on this version. The test looks at the version being
    // removed alone, so it refuses even if another installed version would also satisfy the
    // dependency.
    for (const auto& [other, versions] : catalog) {
        if (other == id) continue;
        const ModSelection& sel = entry_of(effective, other);
        const ModPackage* p = find_selected(catalog, other, sel);
        if (!p || !has_enabled_feature(*p, sel)) continue;
        for (const ModRequirement& d : p->dependencies)
            if (d.id == id && version_satisfies(version, d.version))
                return fail(error, "cannot remove a version required by " + other);
    }
    const auto it = catalog.find(id);
    // For an unknown id, v is only a placeholder iterator; the next line tests the catalog lookup
    // first, so it is not compared.
    const auto v = it == catalog.end() ? decltype(it->second.end()){} : it->second.find(version);
    if (it == catalog.end() || v == it->second.end()) return fail(error, "package version is not installed");
    if (v->second.origin == ModPackageOrigin::bundled)
        return fail(error, "cannot remove a bundled package; it ships with the game");
    if (!removable_folder(installed_root(), id, v->second.folder))
        return fail(error, "cannot remove package version: not a package folder inside the installed tree");
    std::error_code ec;
    // Files go before the record. If deletion fails, the catalog still lists the version, though
    // part of its folder may already be gone.
    fs::remove_all(v->second.folder, ec);
    if (ec) return fail(error, "cannot remove package version: " + ec.message());
    it->second.erase(v);
    // Dropping the id with its last version keeps this removal from leaving an empty version map
    // in the catalog.
    if (it->second.empty()) catalog.erase(it);
    return true;
}

} // namespace KelvaniteV4
