// Installing a resolved plan: its checks, the derived disc, the saved
// selection and the swap; then, at the game's boot entry, the guarded
// main-RAM writes, all or none.
#include <cstdio>

#include "config/host_paths.h"
#include "core/dirty_ram.h"
#include "diagnostics/diag_neighbours.h"
#include "diagnostics/launch_timing.h"
#include "mods/mod_derived_disc.h"
#include "mods/mod_disc_layout.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_disc_row.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_image_digest.h"
#include "mods/mod_netplay.h"
#include "mods/mod_options.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_texture_services.h"
#include "psx_memory.h"

namespace fs = std::filesystem;

namespace KelvaniteV4 {

// Takes a resolved plan into use in two stages that share one RuntimeMods record. Installation
// runs the checks that can refuse, prepares the derived disc and, if asked, saves the selection
// before it touches the committed plan, so a refusal leaves that plan and its hooks in place. It
// then hands the disc writes to the disc patcher and arms a dispatch callback. When the guest
// reaches the boot entry, that callback compares the expected bytes of the main-RAM writes and
// stores the new ones only if all of them match.
void apply_main_write(const ModDiscWrite& w)
{
    const uint32_t base = uint32_t(w.position);
    if (w.fields.empty()) {
        for (size_t i = 0; i < w.replace.size(); ++i)
            psx_host_write_byte(base + uint32_t(i), w.replace[i]);
        // The mask strips the segment bits: a write at 0x80010000 marks physical 0x00010000.
        dirty_ram_mark_executable_range(base & 0x1FFFFFFFu, uint32_t(w.replace.size()));
        return;
    }
    // A sparse write stores just its fields. The guard bytes between them stay as they are, since
    // another accepted write may own them.
    for (const ModDiscField& f : w.fields) {
        for (size_t i = 0; i < f.bytes.size(); ++i)
            psx_host_write_byte(base + f.offset + uint32_t(i), f.bytes[i]);
        dirty_ram_mark_executable_range((base + f.offset) & 0x1FFFFFFFu, uint32_t(f.bytes.size()));
    }
}

namespace {

// Passes on the message already held in rt.last_error, so a caller must set that first.
bool fail(RuntimeMods& rt, std::string* error)
{
    if (error)
        *error = rt.last_error;
    return false;
}

// Reads the committed plan and the derived path, so install_plan calls it only after storing both
// in rt. Main-executable writes are left out because they go to RAM at the boot entry.
ModDiscPlan disc_side(const RuntimeMods& rt)
{
    ModDiscPlan d;
    d.fingerprint = rt.plan.fingerprint;
    const fs::path& disc = rt.derived_disc_path.empty() ? rt.image_path : rt.derived_disc_path;
    d.disc_path = path_utf8(disc);
    for (const ModDiscWrite& w : rt.plan.writes)
        if (w.target != ModPatchTarget::main_exe)
            d.writes.push_back(w);
    d.overlays = rt.plan.overlays;
    return d;
}

} // namespace

bool install_plan(RuntimeMods& rt, ModRuntimePlan plan, bool save_selection, bool netplay_checks, std::string* error)
{
    // Copied before any check, so the preview shows a refused plan too while rt.plan still holds
    // the committed one.
    rt.preview = plan;
    for (const ModImplicitFeature& f : plan.implicit_features)
        std::printf("kelvanite: mod feature %s/%s activated implicitly (required by %s/%s)\n", f.package.c_str(),
                    f.feature.c_str(), f.required_by_package.c_str(), f.required_by_feature.c_str());
    if (!plan.valid) {
        rt.last_error.clear();
        for (const std::string& e : plan.errors) {
            if (!rt.last_error.empty())
                rt.last_error += "\n";
            rt.last_error += e;
        }
        return fail(rt, error);
    }
    // a netplay session's machines must all run the host's plan
    if (netplay_checks && !mod_runtime_verify_session_plan_fp(&rt.last_error))
        return fail(rt, error);
    // a texture pack folder may have changed on disk since it was chosen
    for (const ModResolution::Plugin& p : plan.plugins) {
        const ModPackage* pkg = p.id == "psx.hd-textures" ? rt.manager.selected_package(p.package) : nullptr;
        if (pkg && !texture_install_check(rt.manager, *pkg, p.feature, &rt.last_error, true))
            return fail(rt, error);
    }
    {
        HostLaunchTimingScope scope(HOST_LAUNCH_OVERLAY_VERIFY);
        // Each digest is taken over the stock image, not the derived disc, and spans as many bytes
        // as the payload. An overlay with an empty expected digest is not checked.
        for (const ModDiscOverlay& o : plan.overlays) {
            if (o.expected_sha256.empty())
                continue;
            std::string digest;
            // Cleared so that an empty message after the test means a plain mismatch, which then
            // gets its own text.
            rt.last_error.clear();
            if (!mod_disc_range_sha256(rt.image_path, o.target, o.position, o.payload.size(), &digest,
                                       &rt.last_error) ||
                digest != o.expected_sha256) {
                if (rt.last_error.empty())
                    rt.last_error = o.package + "/" + o.feature + ": stock overlay range checksum failed";
                return fail(rt, error);
            }
        }
        scope.mark_ok();
    }
    fs::path derived;
    {
        HostLaunchTimingScope scope(HOST_LAUNCH_DERIVED_DISC);
        // At most one derived disc is passed on, the first. If `derived` is empty afterwards, the
        // stock image stays in use.
        const ModDerivedDiscSpec* spec = plan.derived_discs.empty() ? nullptr : &plan.derived_discs.front();
        if (!mod_materialize_derived_disc(rt.manager.root, plan.fingerprint, rt.image_path, spec, &derived,
                                          &rt.last_error))
            return fail(rt, error);
        scope.mark_ok();
    }
    // A refusal here comes before the selection is saved and the plan swapped, so neither changes.
    if (!preparation_continues(1.0f, "Content ready", &rt.last_error))
        return fail(rt, error);
    if (save_selection) {
        HostLaunchTimingScope scope(HOST_LAUNCH_SAVE_STATE);
        if (!rt.manager.save_state(&rt.last_error))
            return fail(rt, error);
        scope.mark_ok();
    }

    // from here nothing fails; the hook tables point into the old plan
    clear_function_entry_hooks();
    mod_disc_layout_reset();
    reset_live_option_overrides();
    rt.plan = std::move(plan);
    rt.committed = true;
    rt.derived_disc_path = derived;
    {
        HostLaunchTimingScope scope(HOST_LAUNCH_BUILD_DISC_INDEX);
        mod_disc_patch_install(disc_side(rt));
        mod_disc_layout_set_image(path_utf8(derived.empty() ? rt.image_path : derived));
        mod_disc_row_update();
        scope.mark_ok();
    }
    // Both flags belong to one installation; clearing them lets the next boot entry apply this
    // plan.
    rt.applied = false;
    rt.writes_refused = false;
    rt.last_error.clear();
    diag_nb_set_mod_on_dispatch(mod_runtime_on_dispatch);
    return true;
}

} // namespace KelvaniteV4

void mod_runtime_on_dispatch(uint32_t pc)
{
    using namespace KelvaniteV4;
    RuntimeMods& rt = mod_runtime_state();
    // The pc is masked before the comparison, so boot_entry must be a physical address.
    if (!rt.initialised || rt.applied || (pc & 0x1FFFFFFFu) != rt.boot_entry)
        return;
    // Set before the guards are read, so a refused plan is not tried again until the next
    // installation.
    rt.applied = true;
    // the boot entry is seen once per installation
    diag_nb_set_mod_on_dispatch(nullptr);
    if (rt.plan.writes.empty())
        return;
    // All guards are read before the first store, so a mismatch in the last write is found while
    // RAM is still unchanged.
    for (const ModDiscWrite& w : rt.plan.writes) {
        if (w.target != ModPatchTarget::main_exe)
            continue;
        for (size_t i = 0; i < w.expected.size(); ++i) {
            const uint32_t at = uint32_t(w.position) + uint32_t(i);
            if (psx_read_byte(at) != w.expected[i]) {
                std::fprintf(stderr,
                             "kelvanite: mod plan %s rejected at 0x%08X (expected-byte guard failed; booting "
                             "unmodified)\n",
                             rt.plan.fingerprint.c_str(), at);
                rt.writes_refused = true;
                return;
            }
        }
    }
    for (const ModDiscWrite& w : rt.plan.writes)
        if (w.target == ModPatchTarget::main_exe)
            apply_main_write(w);
    std::printf("kelvanite: applied mod plan %s\n", rt.plan.fingerprint.c_str());
    std::fflush(stdout);
}
