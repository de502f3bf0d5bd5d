// The disc-request provider and its owner (see mod_disc_request.h).
#include "mods/mod_disc_request.h"

#include "core/boot_phase.h"
#include "core/psx_state_hooks.h"
#include "mods/mod_disc_layout.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_runtime_state.h"

namespace {

// Holds a single provider together with the plug-in that registered it, and calls it in that
// plug-in's context when the host asks for a disc.
struct DiscRequest {
    PsxModDiscRequestProvider provider = nullptr;
    const KelvaniteV4::ModRuntimePlugin* owner = nullptr;
};

DiscRequest s_request;

bool plan_live()
{
    const KelvaniteV4::RuntimeMods& rt = KelvaniteV4::mod_runtime_state();
    return rt.initialised && rt.plan.valid && !KelvaniteV4::mod_plugin_context().netplay_own_view &&
           !psx_netplay_active();
}

} // namespace

namespace KelvaniteV4 {
void mod_disc_request_clear() { s_request = DiscRequest{}; }
} // namespace KelvaniteV4

extern "C" {

void psx_mod_set_disc_request_provider(PsxModDiscRequestProvider provider)
{
    if (!provider) {
        s_request = DiscRequest{};
        return;
    }
    const KelvaniteV4::ModRuntimePlugin* plugin = KelvaniteV4::mod_plugin_context().current_plugin;
    // A refused registration returns without touching the provider already held.
    if (!plan_live() || !mod_disc_layout_activating() || !plugin)
        return;
    s_request = {provider, plugin};
}

int mod_runtime_disc_request(int* armed)
{
    if (!armed)
        return 0;
    *armed = 0;
    // The conditions are tested on every call, so a provider stays registered while the plan is
    // not live and is simply not asked.
    if (!s_request.provider || !plan_live() || !psx_game_started())
        return 0;
    // The scope has to stay open during the call, so that the provider runs as its owner.
    KelvaniteV4::ModPluginScope scope(s_request.owner, nullptr);
    return s_request.provider(armed);
}

} // extern "C"
