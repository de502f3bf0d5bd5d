// The package store's resolver and media preparation behind the mod
// runtime's resolver row: a resolved plan becomes the runtime's plan.
#include "mods/mod_resolution.h"
#include "mods/mod_runtime.h"

namespace KelvaniteV4 {

// Turns the package store's resolution into the plan the runtime installs, and offers that
// conversion and the media preparation as two callbacks in one constant row. A resolve request
// runs through the manager and then through the conversion here, while preparation is passed
// straight on. Neither callback can be reached until the install function has put the row in
// place.
ModRuntimePlan mod_runtime_plan_from(const ModResolution& r)
{
    ModRuntimePlan p;
    p.valid = r.valid;
    p.errors = r.errors;
    p.fingerprint = r.fingerprint;
    p.implicit_features = r.implicit_features;
    for (const ModResolution::Write& w : r.writes) {
        ModDiscWrite d;
        d.target = w.target;
        d.position = w.address;
        d.expected = w.expected;
        d.replace = w.replace;
        for (const ModResolution::Write::Field& f : w.fields)
            d.fields.push_back({uint32_t(f.offset), f.bytes});
        p.writes.push_back(std::move(d));
    }
    // Filled by position, here and for the derived discs, so the order must follow the members of
    // the target structs.
    for (const ModResolution::Overlay& o : r.overlays)
        p.overlays.push_back({o.target, o.offset, o.payload, o.expected_sha256, o.package, o.feature});
    for (const ModResolution::DerivedDisc& d : r.derived_discs)
        p.derived_discs.push_back({d.patch, d.patch_sha256, d.output_size, d.output_sha256, d.package});
    p.plugins = r.plugins;
    p.resources = r.resources;
    p.diagnostics = r.diagnostics;
    p.selections = r.selections;
    // One isolated package is enough for the whole plan, and null entries are skipped.
    for (const ModPackage* pkg : r.packages)
        if (pkg && pkg->save_compatibility == "isolated")
            p.isolated = true;
    return p;
}

namespace {

// True comes back for a plan with errors too; the verdict is in plan->valid.
bool resolve(const ModPackageManager& manager, const std::string& game_id, const std::string& exe_sha256,
             const std::string& disc_sha256, ModRuntimePlan* plan)
{
    *plan = mod_runtime_plan_from(manager.resolve(game_id, exe_sha256, disc_sha256, false));
    return true;
}

bool prepare(ModPackageManager& manager, const std::string& game_id, const std::filesystem::path& image,
             const std::filesystem::path& imports, std::string* error,
             const std::function<bool(float, const std::string&)>& progress)
{
    return manager.prepare_resources(game_id, image, imports, error, false, progress);
}

// Static storage keeps the pointer given to the setter usable for the whole run.
const ModRuntimeResolverRow k_row = {resolve, prepare};

} // namespace

void mod_runtime_resolver_install() { mod_runtime_set_resolver_row(&k_row); }

} // namespace KelvaniteV4
