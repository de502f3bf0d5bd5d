// The mod runtime's one state record, for its own units only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "mods/mod_runtime.h"
#include "psx_cpu_state.h"

namespace KelvaniteV4 {

struct RuntimeMods {
    ModPackageManager manager;
    ModRuntimePlan plan;    // the committed plan; not valid until a commit
    ModRuntimePlan preview; // every plan handed to installation, refused ones too
    std::string game_id;
    std::string last_error;
    std::string exe_sha256, disc_sha256;
    std::filesystem::path image_path;        // the stock image last measured
    std::filesystem::path derived_disc_path; // empty: the plan has none
    uint32_t boot_entry = 0;                 // physical address
    bool initialised = false;
    bool committed = false;
    bool applied = false;
    bool writes_refused = false;   // the boot entry's guard check failed
};

RuntimeMods& mod_runtime_state();
const ModRuntimeResolverRow& mod_runtime_resolver();

// Puts one main-RAM write's bytes into guest RAM and marks them as code.
void apply_main_write(const ModDiscWrite& w);

// Installs a resolved plan (internal; the commits call it).
bool install_plan(RuntimeMods& rt, ModRuntimePlan plan, bool save_selection, bool netplay_checks,
                  std::string* error);

} // namespace KelvaniteV4
