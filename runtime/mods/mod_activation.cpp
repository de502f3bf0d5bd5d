// Activation resets the session, arms package function overrides, runs
// each plan plug-in's activation callback (the only time extents, audio
// tracks and immediate selectors may be set) and rebuilds the hook tables
// from the plan. VBlank and save-state loads call plug-ins in plan order.
#include "mods/mod_activation.h"

#include <cstdio>
#include <map>

#include "core/boot_phase.h"
#include "core/func_override.h"
#include "diagnostics/launch_timing.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/ws_engine.h"
#include "mods/mod_disc_layout.h"
#include "mods/mod_disc_request.h"
#include "mods/mod_hook_tables.h"
#include "mods/mod_host_calls.h"
#include "interp/mod_interp_hooks.h"
#include "mods/mod_immediate.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "psx_memory.h"
#include "psx_mod_render.h"
#include "core/psx_sha256.h"
#include "diagnostics/diag_neighbours.h"
#include "textures/hd_texture_session.h"

namespace KelvaniteV4 {

namespace {

std::string& override_activation_error()
{
    static std::string text;
    return text;
}

bool plan_live(const RuntimeMods& rt)
{
    return rt.initialised && rt.plan.valid && !mod_plugin_context().netplay_own_view;
}

void session_reset()
{
    mod_host_calls().set_hud_draw_cb(nullptr, nullptr);
    mod_reset_plugin_sessions();
    override_activation_error().clear();
    disarm_function_overrides();
    mod_disc_request_clear();
    psx_projection_reset_session();
    gpu_ws_set_native_scene_predicate(nullptr);
    psx_ram_reset_size_request();
    gpu_hd_textures_shutdown();
}

bool is_hex64(const std::string& s)
{
    if (s.size() != 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The byte each main-RAM write puts at each address (the first write in
// plan order counts for an address written twice).
std::map<uint32_t, uint8_t> replacement_bytes(const RuntimeMods& rt)
{
    std::map<uint32_t, uint8_t> replacement;
    for (const ModDiscWrite& w : rt.plan.writes) {
        if (w.target != ModPatchTarget::main_exe)
            continue;
        const uint32_t base = uint32_t(w.position);
        if (w.fields.empty())
            for (size_t i = 0; i < w.replace.size(); ++i)
                replacement.emplace(base + uint32_t(i), w.replace[i]);
        for (const ModDiscField& f : w.fields)
            for (size_t i = 0; i < f.bytes.size(); ++i)
                replacement.emplace(base + f.offset + uint32_t(i), f.bytes[i]);
    }
    return replacement;
}

// Every guarded byte of the write holds either the stock byte or the one
// the plan puts there; otherwise *at is the first that does not.
bool guard_holds(const ModDiscWrite& w, const std::map<uint32_t, uint8_t>& replacement, uint32_t* at)
{
    for (size_t i = 0; i < w.expected.size(); ++i) {
        const uint32_t a = uint32_t(w.position) + uint32_t(i);
        const uint8_t b = psx_read_byte(a);
        if (b == w.expected[i])
            continue;
        auto it = replacement.find(a);
        if (it != replacement.end() && it->second == b)
            continue;
        *at = a;
        return false;
    }
    return true;
}

// A save state loaded before the boot entry: all writes pass or none is made.
bool guards_pass(const RuntimeMods& rt)
{
    const std::map<uint32_t, uint8_t> replacement = replacement_bytes(rt);
    for (const ModDiscWrite& w : rt.plan.writes) {
        uint32_t at = 0;
        if (w.target == ModPatchTarget::main_exe && !guard_holds(w, replacement, &at)) {
            std::fprintf(stderr, "kelvanite: mod plan %s rejected after savestate restore at 0x%08X "
                                 "(expected-byte guard failed)\n",
                         rt.plan.fingerprint.c_str(), at);
            return false;
        }
    }
    return true;
}

size_t apply_main_writes(const RuntimeMods& rt)
{
    size_t n = 0;
    for (const ModDiscWrite& w : rt.plan.writes)
        if (w.target == ModPatchTarget::main_exe) {
            apply_main_write(w);
            ++n;
        }
    return n;
}

// A save state taken after the writes were made: each write is made again
// only where its bytes still hold the stock or the mod's bytes, so code the
// game has since loaded over it (or a state of another program) is left as
// the state has it.
size_t reapply_main_writes(const RuntimeMods& rt)
{
    const std::map<uint32_t, uint8_t> replacement = replacement_bytes(rt);
    size_t n = 0;
    for (const ModDiscWrite& w : rt.plan.writes) {
        if (w.target != ModPatchTarget::main_exe)
            continue;
        uint32_t at = 0;
        if (!guard_holds(w, replacement, &at)) {
            std::fprintf(stderr, "kelvanite: mod plan %s: write at 0x%08X not reapplied after savestate restore "
                                 "(expected-byte guard failed at 0x%08X)\n",
                         rt.plan.fingerprint.c_str(), uint32_t(w.position), at);
            continue;
        }
        apply_main_write(w);
        ++n;
    }
    return n;
}

} // namespace

bool mod_runtime_savestate_scope(std::string& scope, std::string* error)
{
    scope.clear();
    if (error)
        error->clear();
    const RuntimeMods& rt = mod_runtime_state();
    auto fail = [&](const char* text) {
        if (error)
            *error = text;
        return false;
    };
    if (!rt.initialised) {
        if (rt.manager.root.empty())
            return true;
        return fail("Save-state mod catalog is unavailable");
    }
    // with no package installed start-up commits nothing: states are
    // shared as without mods
    if (!rt.committed && mod_runtime_package_count() == 0)
        return true;
    if (!rt.committed)
        return fail("Save-state content plan has not been committed");
    if (rt.plan.isolated) {
        bool verified = rt.plan.valid && is_hex64(rt.plan.fingerprint);
        for (const ModResolution::Resource& r : rt.plan.resources)
            verified = verified && r.bytes && !r.bytes->empty() && r.sha256.size() == 64;
        if (!verified)
            return fail("Isolated save states require a verified content plan");
        scope = rt.plan.fingerprint;
    }
    if (g_psx_mod_immediate_live) {
        std::string text = "kelvanite/fixed-immediates/v1\n" + scope + "\n";
        for (uint32_t slot = 0; slot < PSX_MOD_IMMEDIATE_SLOTS; ++slot)
            text += std::to_string(psx_mod_immediate_selector(slot)) + ",";
        uint8_t digest[32];
        psx_sha256_compute(text.data(), text.size(), digest);
        static const char* hex = "0123456789abcdef";
        scope.clear();
        for (uint8_t b : digest) {
            scope += hex[b >> 4];
            scope += hex[b & 15];
        }
    }
    return true;
}

} // namespace KelvaniteV4

using namespace KelvaniteV4;

extern "C" {

void mod_runtime_activate_plugins(void)
{
    HostLaunchTimingScope timing(HOST_LAUNCH_PLUGIN_ACTIVATION);
    session_reset();
    RuntimeMods& rt = mod_runtime_state();
    if (!rt.initialised || !rt.plan.valid) {
        timing.mark_ok();
        return;
    }
    mod_disc_layout_reset();

    const FunctionOverridePlugin* failed = nullptr;
    const int code = arm_function_overrides(rt.plan.plugins, mod_plugin_context().netplay_own_view, &failed);
    if (code != 0) {
        override_activation_error() =
            "Cannot arm function override " + failed->spec + " (registration error " + std::to_string(code) + ")";
        rt.last_error = override_activation_error();
        rt.plan.valid = false;
        disarm_function_overrides();
        clear_function_entry_hooks();
        return;
    }
    func_override_install();

    mod_disc_layout_set_activating(true);
    psx_mod_immediate_begin_activation();
    struct EndActivation {
        ~EndActivation()
        {
            psx_mod_immediate_end_activation();
            mod_disc_layout_set_activating(false);
        }
    } end_activation;
    for (const ModRuntimePlugin& pl : rt.plan.plugins) {
        HostLaunchTimingScope callback(HOST_LAUNCH_PLUGIN_CALLBACK, pl.package.c_str(), pl.feature.c_str());
        {
            ModPluginScope scope(&pl, nullptr);
            mod_invoke_activation_plugin(pl.id);
        }
        callback.mark_ok();
    }
    psx_mod_immediate_end_activation();
    mod_disc_layout_set_activating(false);
    clear_function_entry_hooks();
    if (rt.initialised && rt.plan.valid)
        build_function_entry_hooks(rt.plan.plugins);
    timing.mark_ok();
}

const char* mod_runtime_activation_error(void)
{
    const std::string& e = override_activation_error();
    return e.empty() ? nullptr : e.c_str();
}

void mod_runtime_on_vblank(void)
{
    ++g_mod_vblanks;
    const RuntimeMods& rt = mod_runtime_state();
    if (!plan_live(rt))
        return;
    for (const ModRuntimePlugin& pl : rt.plan.plugins) {
        ModPluginScope scope(&pl, nullptr);
        mod_invoke_vblank_plugin(pl.id);
    }
}

void mod_runtime_on_savestate_loaded(void)
{
    RuntimeMods& rt = mod_runtime_state();
    if (!plan_live(rt))
        return;
    size_t written = 0;
    if (rt.applied) {
        // a refused plan stays refused until the next installation
        if (!rt.writes_refused)
            written = reapply_main_writes(rt);
    } else {
        if (!guards_pass(rt))
            return;
        written = apply_main_writes(rt);
        // the boot entry has nothing left to do
        diag_nb_set_mod_on_dispatch(nullptr);
    }
    rt.applied = true;
    for (const ModRuntimePlugin& pl : rt.plan.plugins) {
        mod_plugin_context().current_plugin = &pl;
        mod_invoke_savestate_plugin(pl.id);
        mod_plugin_context().current_plugin = nullptr;
    }
    if (written) {
        std::printf("kelvanite: reapplied mod plan %s after savestate restore\n", rt.plan.fingerprint.c_str());
        std::fflush(stdout);
    }
}

int psx_mod_game_started(void) { return psx_game_started() ? 1 : 0; }

void mod_activation_install(void)
{
    static const GpuModHooks row = {mod_runtime_on_vblank};
    gpu_set_mod_hooks(&row);
}

} // extern "C"
