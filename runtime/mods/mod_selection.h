// The player's choice for one package (version, switches, option values,
// resource paths), the rule that picks the installed version a choice
// designates, and the pure rules that merge a choice with a manifest:
// feature state, option values, conditions and resource paths.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "mods/mod_package.h"

namespace KelvaniteV4 {

struct ModFeatureSelection {
    bool enabled = false;
    bool enabled_set = false; // while false the manifest default applies
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> resources; // UTF-8 path texts
};

struct ModSelection {
    bool enabled = false; // the implicit "legacy" feature's switch
    std::string version;  // empty = newest installed
    std::map<std::string, std::string> values;
    std::map<std::string, ModFeatureSelection> features;
};

using ModCatalog = std::map<std::string, std::map<std::string, ModPackage>>;

// The chosen version exactly, or with none chosen the highest by version
// order (the first in text order among equals); null when not installed.
const ModPackage* find_selected(const ModCatalog& catalog, const std::string& id, const ModSelection& selection);

// A non-implicit feature: its set choice, else the manifest default.
bool is_feature_enabled(const ModPackage& package, const ModSelection& selection, const ModFeature& feature);
// Implicit feature: the package switch; others: is_feature_enabled.
bool feature_on(const ModPackage& package, const ModSelection& selection, const ModFeature& feature);
bool has_enabled_feature(const ModPackage& package, const ModSelection& selection);
std::string effective_option_value(const ModPackage& package, const ModSelection& selection,
                                   std::string_view feature, std::string_view option);
bool conditions_match(const ModPackage& package, const ModSelection& selection, std::string_view feature,
                      const ModConditions& conditions);

// The player's stored path, else the package default (empty when that is
// missing or leads outside the package), else `fallback`.
std::filesystem::path effective_resource_path(const ModPackage& package, const ModSelection& selection,
                                              std::string_view feature, std::string_view resource,
                                              const std::filesystem::path& fallback);
std::filesystem::path package_default_path(const ModPackage& package, const ModResource& resource);

// The default texts of a choice that was never stored.
const ModSelection& empty_selection();

} // namespace KelvaniteV4
