// Mod options and features while the program runs: the live overrides of
// this session with their option-changed callbacks, the selection changes
// of the launcher and the in-game menu (each re-resolved for display), the
// features that forced vsync off, and the feature-list text of netplay
// plans. The plain-function forms are in psx_mod_options.h.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "mods/mod_package_manager.h"
#include "mods/mod_runtime_state.h"

namespace KelvaniteV4 {

using ModOptionChangedCallback = int (*)(const char* option, const char* value);

void reset_live_option_overrides();
const std::map<std::string, std::string>& live_option_values();
std::string live_option_key(const std::string& package, const std::string& feature, const std::string& option);
const std::map<std::string, ModOptionChangedCallback>& option_changed_plugins();
// "<package>/<feature>" of every feature that forced vsync off in this process.
const std::map<std::string, bool>& vsync_forced_features();

// One selection change: stored (true, preview re-resolved, last_error
// cleared) or refused (false, its text in last_error, nothing changed).
bool mutate(RuntimeMods& rt, const std::function<bool(ModPackageManager&, std::string*)>& change);
bool feature_set_option_impl(const std::string& package, const std::string& feature, const std::string& option,
                             const std::string& value);
bool feature_enable_impl(const std::string& package, const std::string& feature, bool on);

// The package-level value of an option in the current selection, else its default.
std::string selected_value(const ModPackageManager& manager, const ModPackage& package, const ModOption& option);
bool option_is_disabled(const ModPackageManager& manager, const ModPackage& package, const ModOption& option);

// Feature lists: "a,b=x~1+y~2".
void feat_token_split(const std::string& token, std::string* name, std::string* options);
bool feat_csv_wants(const char* list, const std::string& feature);
bool feat_csv_apply_options(ModPackageManager& manager, const std::string& package, const std::string& feature,
                            const char* list, std::string* error);

} // namespace KelvaniteV4
