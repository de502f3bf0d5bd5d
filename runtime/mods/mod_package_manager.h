// The mod package store's manager: the manifest reader, the catalog of
// package versions under the mods root, the player's stored choices with
// their state file, and the selection model over them. One thread at a
// time; pointers into `catalog` live until the next scan or root change.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "mods/mod_package.h"
#include "mods/mod_selection.h"

namespace KelvaniteV4 {

struct ModResolution;

// A feature switched on because another package's feature requires it.
struct ModImplicitFeature {
    std::string package;
    std::string feature;
    std::string required_by_package;
    std::string required_by_feature;
};

// A requirement or clash that could not be honoured.
struct ModDiagnostic {
    std::string message;
    std::string key;
    std::string package;
    std::string feature;
    std::string related_package;
    std::string related_feature;
};

class ModPackageManager {
public:
    // Reads and checks every table of the manifest into `package` (reset
    // first, unless the file does not parse). False with one
    // "<path>: <message>" in `error` (when not null) at the first broken
    // rule; the record is then partly filled and must be discarded.
    static bool read_manifest(const std::filesystem::path& manifest, ModPackage& package, std::string* error);

    explicit ModPackageManager(std::filesystem::path mods_root = {});

    std::map<std::tuple<std::string, std::string, std::string>, std::filesystem::path> generated_defaults;
    std::filesystem::path root;
    bool allow_developer_features = false;
    std::vector<std::string> warnings;
    ModCatalog catalog;
    std::vector<std::string> excluded_ids;
    std::map<std::string, ModSelection> selections;
    std::map<std::string, bool> quick_overrides;
    std::map<std::string, std::filesystem::path> source_bindings;

    // Catalog.
    void set_root(std::filesystem::path mods_root);
    std::filesystem::path installed_root() const { return root / "installed"; }
    // False only when a tree or id folder listing cannot be opened.
    bool scan(std::string* error);
    // Extracts a ZIP and publishes it as installed/<id>/<version>.
    bool install_archive(const std::filesystem::path& archive, std::string* id, std::string* version,
                         std::string* error);
    // Deletes installed/<id>/<version> unless it is active, needed by an
    // enabled package, or bundled.
    bool remove_version(const std::string& id, const std::string& version, std::string* error);

    // state.toml in the mods root.
    bool save_state(std::string* error) const;
    bool load_state(std::string* error);

    // Selection queries.
    const ModPackage* selected_package(const std::string& package) const;
    const ModFeature* selected_feature(const std::string& package, const std::string& feature) const;
    bool feature_enabled(const std::string& package, const std::string& feature) const;
    bool quick_visible(const std::string& package, const std::string& feature) const;
    std::string feature_option_value(const std::string& package, const std::string& feature,
                                     const std::string& option) const;
    // The value as recorded in a resolved plan's selections.
    std::string feature_option_value(const ModResolution& plan, const std::string& package,
                                     const std::string& feature, const std::string& option) const;
    std::vector<std::string> dormant_selections() const;
    std::filesystem::path generated_resource_default(const std::string& package, const std::string& feature,
                                                     const std::string& resource) const;
    std::filesystem::path feature_resource_path(const std::string& package, const std::string& feature,
                                                const std::string& resource) const;

    // Selection setters: false with one message, and nothing changed.
    bool set_enabled(const std::string& package, bool enabled, std::string* error);
    bool select_version(const std::string& package, const std::string& version, std::string* error);
    bool set_option(const std::string& package, const std::string& option, const std::string& value,
                    std::string* error);
    bool set_feature_resource_path(const std::string& package, const std::string& feature,
                                   const std::string& resource, const std::filesystem::path& path,
                                   std::string* error);
    bool set_generated_feature_resource_default(const std::string& package, const std::string& feature,
                                                const std::string& resource, const std::filesystem::path& relative,
                                                std::string* error);
    // Saves state.toml at once; on failure the overrides are put back.
    bool set_quick_visible(const std::string& package, const std::string& feature, bool visible,
                           std::string* error);
    // Keep every requires_feature constraint true: enabling switches on
    // what the feature requires, disabling and option changes switch off
    // what no longer holds; a change that still breaks one is refused.
    bool set_feature_enabled(const std::string& package, const std::string& feature, bool enabled,
                             std::string* error);
    bool set_feature_option(const std::string& package, const std::string& feature, const std::string& option,
                            const std::string& value, std::string* error);

    // The stored selections with every cross-package requirement switched
    // on; reports what it switched and what it could not honour.
    std::map<std::string, ModSelection> effective_selections(std::vector<ModImplicitFeature>* implicit,
                                                             std::vector<ModDiagnostic>* diagnostics,
                                                             std::vector<std::string>* errors) const;
    bool feature_implicitly_enabled(const std::string& package, const std::string& feature) const;

    // The plan of the enabled packages for one game and disc image; every
    // problem is a text of the plan's errors, nothing raises.
    ModResolution resolve(const std::string& game_id, const std::string& exe_sha256,
                          const std::string& disc_sha256, bool skip_prepared_media) const;
    // Runs the media preparer of every enabled feature of the packages that
    // name one and stores the produced files as the chosen resource paths;
    // the selections change only when every feature succeeds.
    bool prepare_resources(const std::string& game_id, const std::filesystem::path& media_path,
                           const std::filesystem::path& output_root, std::string* error, bool use_secondary,
                           const std::function<bool(float value, const std::string& text)>& progress);

private:
    void migrate_legacy_root();
    bool scan_root(const std::filesystem::path& tree, ModPackageOrigin origin, std::string* error);
    const ModSelection& stored(const std::string& package) const;
    bool write_state(const std::map<std::string, ModSelection>& choices,
                     const std::map<std::string, std::filesystem::path>& sources, std::string* error) const;

    // The choices as last loaded or saved: a quick-menu toggle persists
    // only itself, not launcher edits that were never committed.
    mutable std::map<std::string, ModSelection> committed_selections_;
    // ids the last scan accepted from the bundled tree
    std::vector<std::string> bundled_ids_;
    mutable std::map<std::string, std::filesystem::path> committed_sources_;
};

// Drops developer-channel features and everything they own; false when no
// feature is left (or there was none).
bool strip_developer_features(ModPackage& package);

// A TOML basic string: backslash, quote, LF and CR escaped as usual, every
// other control byte (but tab) as \u00XX.
std::string quote_toml(const std::string& text);

// Constraint rules of one package under one choice.
bool runtime_constraint_satisfied(const ModPackage& package, const ModSelection& selection,
                                  const ModConstraint& constraint, std::string* message);
bool package_constraints_satisfied(const ModPackage& package, const ModSelection& selection, std::string* feature,
                                   std::string* message);
bool apply_feature_requirements(const ModPackage& package, ModSelection& selection, const std::string& feature,
                                std::vector<std::string>& chain, std::string* error);
void cascade_unsatisfied_feature_requirements(const ModPackage& package, ModSelection& selection);

} // namespace KelvaniteV4
