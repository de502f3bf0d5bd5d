// The mod runtime: initialised once on the mods folder beside the program,
// it commits the resolved plan for the disc that boots. Installing a plan
// measures nothing in guest RAM: its main-RAM writes wait for the game's
// boot entry, where every expected byte is compared first and all writes
// land or none. Disc writes and overlays reach the drive sector by sector,
// a derived disc replaces the stock image.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mods/mod_derived_disc.h"
#include "mods/mod_disc_plan.h"
#include "mods/mod_package_manager.h"
#include "mods/mod_resolution.h"

namespace KelvaniteV4 {

// A plug-in the plan activates, in plan order. Hook tables point at these
// records, so they live as long as the committed plan.
using ModRuntimePlugin = ModResolution::Plugin;

// A resolved plan as the runtime installs it, in the resolver's order.
struct ModRuntimePlan {
    bool valid = false;
    std::vector<std::string> errors;
    std::string fingerprint; // 64 lower-case hex
    std::vector<ModDiscWrite> writes;
    std::vector<ModDiscOverlay> overlays;
    std::vector<ModDerivedDiscSpec> derived_discs; // at most one
    std::vector<ModImplicitFeature> implicit_features;
    // what running plug-ins and the launcher read of the resolution
    std::vector<ModResolution::Plugin> plugins;
    std::vector<ModResolution::Resource> resources;
    std::vector<ModDiagnostic> diagnostics;
    std::map<std::string, ModSelection> selections;
    bool isolated = false; // an active package keeps save states of its own
};

// The runtime's form of a resolved plan.
ModRuntimePlan mod_runtime_plan_from(const ModResolution& resolution);

// The resolver and the resource preparation of the package store, installed
// by the area's install. Neutral: an empty valid plan, nothing to prepare.
struct ModRuntimeResolverRow {
    bool (*resolve)(const ModPackageManager& manager, const std::string& game_id, const std::string& exe_sha256,
                    const std::string& disc_sha256, ModRuntimePlan* plan);
    bool (*prepare_resources)(ModPackageManager& manager, const std::string& game_id,
                              const std::filesystem::path& image, const std::filesystem::path& imports,
                              std::string* error, const std::function<bool(float, const std::string&)>& progress);
};
void mod_runtime_set_resolver_row(const ModRuntimeResolverRow* row); // null: the neutral row
// Puts the package store's resolver and preparation in the row.
void mod_runtime_resolver_install();

bool mod_runtime_initialize(const std::filesystem::path& root, const std::string& game_id, uint32_t boot_entry,
                            const std::filesystem::path& boot_exe, std::string* error);
bool mod_runtime_commit(const std::filesystem::path& image, std::string* error, bool offline);
bool mod_runtime_prepare_for_launcher(const std::filesystem::path& image, std::string* error,
                                      const std::function<bool(float, const std::string&)>& progress);
bool mod_runtime_prepare_resources(const std::filesystem::path& image, std::string* error);

// Package versions in the catalog of the mods root.
size_t mod_runtime_package_count();
const std::string& mod_runtime_fingerprint();
const std::filesystem::path& mod_runtime_root();
const std::filesystem::path& mod_runtime_effective_disc_path();
bool mod_runtime_try_prepare_cached(const std::filesystem::path& image);
void mod_runtime_set_session_plan_fp(const std::string& fp);
const std::string& mod_runtime_session_plan_fp();
const std::string& mod_runtime_last_error();

// The imports folder: XDG_DATA_HOME (else the temporary folder) joined with
// "kelvanite/imports".
std::filesystem::path mod_runtime_imports_folder();

// Reports progress to this thread's preparation callback; false (and
// "Preparation canceled.") when the player cancelled.
bool preparation_continues(float fraction, const char* message, std::string* error);


// For the tests and the inspection: the lifecycle flags and the plan.
struct ModRuntimeStatus {
    bool initialised, committed, applied;
    uint32_t boot_entry;
    std::string exe_sha256, disc_sha256;
    std::filesystem::path image_path;
};
ModRuntimeStatus mod_runtime_status();
const ModRuntimePlan& mod_runtime_plan();
const ModRuntimePlan& mod_runtime_preview();

} // namespace KelvaniteV4

// Called with the target of every guest dispatch while a plan waits for its
// boot entry (the dispatch trace's mod slot is set only then).
void mod_runtime_on_dispatch(uint32_t pc);
