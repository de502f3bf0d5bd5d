// The catalog: construction and root of the manager, the scan of the
// bundled and installed trees, the one-time move of the old "packages"
// layout, and the removal of developer-channel features.
#include <algorithm>
#include <set>
#include <system_error>

#include "config/host_paths.h"
#include "mods/mod_package_manager.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

namespace {

// Looks at the entry itself rather than a link's target, so a dangling link counts as present. A
// status error reads as absent.
bool exists_quiet(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) && !ec;
}

// Follows links, so a linked package folder is walked like a real one. An entry whose type cannot
// be read is passed over without failing the listing.
bool is_dir_followed(const fs::directory_entry& e)
{
    std::error_code ec;
    return e.is_directory(ec) && !ec;
}

// Directory children (links followed), sorted by name so the walk order
// does not depend on the file system. False when the listing fails.
bool list_dirs(const fs::path& folder, std::vector<fs::path>& out, std::error_code& ec)
{
    out.clear();
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        if (is_dir_followed(*it)) out.push_back(it->path());
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop just as a
    // complete listing does. This check tells the two apart.
    if (ec) return false;
    std::sort(out.begin(), out.end());
    return true;
}

// Works on any element type whose feature member names its owning feature; the order of the
// remaining elements is kept.
template <class T>
void erase_owned(std::vector<T>& list, const std::set<std::string>& gone)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const T& e) { return gone.count(e.feature) != 0; }),
               list.end());
}

} // namespace

ModPackageManager::ModPackageManager(fs::path mods_root) : root(std::move(mods_root)) {}

// Selections, source bindings and committed copies refer to the previous root's packages, so they
// go with the catalog. The catalog then stays empty until the next scan.
void ModPackageManager::set_root(fs::path mods_root)
{
    root = std::move(mods_root);
    catalog.clear();
    selections.clear();
    source_bindings.clear();
    generated_defaults.clear();
    committed_selections_.clear();
    committed_sources_.clear();
}

// The result says whether the package still has a feature to offer. With developer feature A and
// ordinary feature B, everything owned by A goes and the result is true; with A alone, or no
// features at all, it is false and scan_root skips the package.
bool strip_developer_features(ModPackage& package)
{
    if (package.features.empty()) return false;
    std::set<std::string> gone;
    for (const ModFeature& f : package.features)
        if (f.channel == ModChannel::developer) gone.insert(f.id);
    if (gone.empty()) return true;
    package.features.erase(std::remove_if(package.features.begin(), package.features.end(),
                                          [&](const ModFeature& f) { return gone.count(f.id) != 0; }),
                           package.features.end());
    erase_owned(package.options, gone);
    erase_owned(package.constraints, gone);
    erase_owned(package.requirements, gone);
    erase_owned(package.patches, gone);
    erase_owned(package.overlays, gone);
    erase_owned(package.plugins, gone);
    erase_owned(package.resources, gone);
    return !package.features.empty();
}

bool ModPackageManager::scan(std::string* error)
{
    catalog.clear();
    warnings.clear();
    bundled_ids_.clear();
    // Runs after the warnings are cleared, so its own warning survives, and before the trees are
    // walked, so moved packages can be found in this same scan.
    migrate_legacy_root();
    // The bundled tree has to come first: it fills bundled_ids_, which the installed pass reads,
    // and it lets installed copies replace bundled ones.
    bool ok = scan_root(root / "bundled", ModPackageOrigin::bundled, error);
    if (ok) ok = scan_root(root / "installed", ModPackageOrigin::installed, error);
    return ok;
}

// A missing tree is a success, and a bad manifest costs just that version and adds a warning. A
// failed listing ends the scan with false, leaving the entries added so far in the catalog.
bool ModPackageManager::scan_root(const fs::path& tree, ModPackageOrigin origin, std::string* error)
{
    if (!exists_quiet(tree)) return true;
    std::error_code ec;
    std::vector<fs::path> ids;
    const auto fail = [&] {
        if (error) *error = "cannot scan packages: " + ec.message();
        return false;
    };
    if (!list_dirs(tree, ids, ec)) return fail();
    for (const fs::path& id_dir : ids) {
        std::vector<fs::path> versions;
        if (!list_dirs(id_dir, versions, ec)) return fail();
        for (const fs::path& version_dir : versions) {
            const fs::path manifest = version_dir / "manifest.toml";
            if (!exists_quiet(manifest)) continue;
            ModPackage package;
            std::string why;
            if (!read_manifest(manifest, package, &why)) {
                warnings.push_back(path_utf8(manifest) + ": " + why);
                continue;
            }
            // A manifest in foo/1.0.0 must declare id foo and version 1.0.0. The migration below
            // compares versions by folder name alone, without reading manifests.
            if (path_utf8(id_dir.filename()) != package.id || path_utf8(version_dir.filename()) != package.version) {
                warnings.push_back(path_utf8(manifest) + ": package path does not match manifest id/version");
                continue;
            }
            // Packages skipped here or on the next line give no warning and do not reach
            // bundled_ids_, so an installed package of that id is not marked as also bundled.
            if (std::find(excluded_ids.begin(), excluded_ids.end(), package.id) != excluded_ids.end()) continue;
            if (!allow_developer_features && !strip_developer_features(package)) continue;
            package.origin = origin;
            package.also_bundled = false;
            // from the bundled tree itself, not from what is left of it in
            // the catalog: an installed 1.0.0 replacing the bundled one
            // must not make an installed 2.0.0 of the id look unbundled
            if (origin == ModPackageOrigin::bundled) bundled_ids_.push_back(package.id);
            else
                package.also_bundled =
                    std::find(bundled_ids_.begin(), bundled_ids_.end(), package.id) != bundled_ids_.end();
            // The key strings are copied out first because the package is moved from in the next
            // statement. An installed 1.0.0 overwrites a bundled 1.0.0 there, while other versions
            // of the id stay beside it.
            const std::string id = package.id, version = package.version;
            catalog[id].insert_or_assign(version, std::move(package));
        }
    }
    return true;
}

void ModPackageManager::migrate_legacy_root()
{
    const fs::path legacy = root / "packages";
    if (!exists_quiet(legacy)) return;
    const fs::path dest = installed_root();
    const fs::path bundled = root / "bundled";
    int failures = 0;
    bool stopped = false;
    std::error_code ec;
    std::vector<fs::path> ids;
    if (!list_dirs(legacy, ids, ec)) stopped = true;
    // A failed listing may leave a partial set of ids, so an empty list is walked instead.
    for (const fs::path& id_dir : stopped ? std::vector<fs::path>{} : ids) {
        std::vector<fs::path> versions;
        if (!list_dirs(id_dir, versions, ec)) {
            stopped = true;
            break;
        }
        const fs::path id = id_dir.filename();
        for (const fs::path& version_dir : versions) {
            const fs::path version = version_dir.filename();
            std::error_code ignore;
            // A version already present in either tree wins and the legacy copy is deleted. This
            // also finishes an earlier run that copied a version but could not remove its source.
            if (exists_quiet(bundled / id / version) || exists_quiet(dest / id / version)) {
                fs::remove_all(version_dir, ignore);
                continue;
            }
            fs::create_directories(dest / id, ec);
            if (ec) {
                ++failures;
                continue;
            }
            fs::rename(version_dir, dest / id / version, ec);
            if (!ec) continue;
            // A rename cannot cross file systems, so the fallback copies the version and removes
            // the source once the copy has succeeded.
            fs::copy(version_dir, dest / id / version, fs::copy_options::recursive, ec);
            if (ec) {
                // a partial copy would make the next scan drop the intact
                // legacy copy as already migrated
                fs::remove_all(dest / id / version, ignore);
                ++failures;
                continue;
            }
            fs::remove_all(version_dir, ignore);
        }
    }
    // A failed listing sets stopped without adding to the count. Returning here keeps the legacy
    // folder, so the next scan tries again with what is left.
    if (stopped || failures > 0) {
        warnings.push_back(path_utf8(legacy) + ": could not migrate " + std::to_string(failures) +
                           " package version(s) to " + path_utf8(dest) + "; the old catalog was left in place");
        return;
    }
    std::error_code ignore;
    // Reached when no version failed; this clears the emptied id folders along with any loose
    // files left in the legacy tree.
    fs::remove_all(legacy, ignore);
}

} // namespace KelvaniteV4
