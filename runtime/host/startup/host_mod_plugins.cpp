// Host wiring of the mod runtime. Rows are copies of the ones in force with
// the host's entries filled in, so the order rows are installed in does
// not matter.
#include "host/startup/host_mod_plugins.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/frame/host_mod_neighbours.h"
#include "host/menu/host_services.h"
#include "mods/draw_distance.h"
#include "mods/mod_activation.h"
#include "mods/mod_disc_request.h"
#include "mods/mod_host_calls.h"
#include "mods/mod_immediate.h"
#include "mods/mod_texture_banks.h"
#include "psx_mod_host.h"
#include "state/savestate.h"

namespace {

// Fills the host's entries into two tables of functions that the mod runtime and the frame loop
// call through, and brackets a session's plug-in activation with a preparation before it and a
// check after it. The tables are static because their addresses are handed out and must stay valid
// after the install call returns. The session counter decides whether the title's patch sites are
// handed over or the texture bank settings are put back.
KelvaniteV4::ModHostCalls s_calls;
HostModNeighbours s_neighbours;
// Sessions prepared so far; only zero or not zero matters.
int s_sessions;

void hand_over_sites(const KelvaniteV4::GameConfig& title)
{
    std::vector<PsxDrawDistanceClampSite> clamps;
    for (const KelvaniteV4::DrawDistanceClamp& c : title.draw_distance_clamps)
        clamps.push_back({c.address, c.expected, {c.reg, c.max}});
    psx_draw_distance_set_clamp_sites(clamps.data(), int(clamps.size()));
    std::vector<PsxModImmediateSite> sites;
    for (const KelvaniteV4::ModImmediateSite& m : title.mod_immediate_sites) {
        PsxModImmediateSite site{m.address, m.expected, m.group, uint32_t(m.values.size()), {}};
        // Two bounds are needed: one for the title's list, one for the fixed array in the site.
        // Slots beyond the list keep the zero from the empty braces.
        for (size_t i = 0; i < m.values.size() && i < PSX_MOD_IMMEDIATE_MAX_VALUES; ++i)
            site.values[i] = uint16_t(m.values[i]);
        sites.push_back(site);
    }
    psx_mod_immediate_set_sites(sites.data(), int(sites.size()));
}

} // namespace

void host_mod_plugin_rows_install(void)
{
    s_calls = KelvaniteV4::mod_host_calls();
    s_calls.set_hud_draw_cb = psx_host_set_hud_draw_cb;
    s_calls.set_texture_filter = psx_mod_set_texture_filter;
    s_calls.set_rewind_blocked = psx_mod_set_rewind_blocked;
    s_calls.set_savestate_blocked = psx_mod_set_savestate_blocked;
    s_calls.set_widescreen_hud_size = psx_mod_set_widescreen_hud_size;
    s_calls.set_native_vblank_rate = psx_mod_set_native_vblank_rate;
    s_calls.set_auto_skip_fmv = psx_mod_set_auto_skip_fmv;
    s_calls.set_bezel_artwork = psx_mod_set_bezel_artwork;
    s_calls.set_load_acceleration = psx_mod_set_load_acceleration;
    s_calls.set_disc_speed = psx_mod_set_disc_speed;
    KelvaniteV4::mod_set_host_calls(&s_calls);

    s_neighbours = *host_mod_neighbours();
    s_neighbours.mod_on_savestate_loaded = mod_runtime_on_savestate_loaded;
    s_neighbours.mod_disc_request = mod_runtime_disc_request;
    host_mod_neighbours_set(&s_neighbours);
}

void host_mod_session_prepare(const StartupSession& s, bool netplay)
{
    // The old value is tested, so the sites go over in the first session only. Later sessions
    // instead drop the resolver and batching that the previous one may have left set.
    if (s_sessions++ == 0) {
        hand_over_sites(s.title);
    } else {
        // the first session starts from the initial values
        psx_mod_set_texture_bank_resolver(nullptr);
        psx_mod_set_texture_bank_batching(0);
    }
    // Done for every session and before activation, so that a choice made by the last session's
    // plug-ins does not carry over into this one.
    psx_mod_set_draw_distance_clamp(0);
    psx_mod_immediate_reset();
    psx_mod_immediate_begin_session(netplay ? 1 : 0);
}

bool host_mod_session_check(void)
{
    if (const char* error = mod_runtime_activation_error()) {
        std::fprintf(stderr, "kelvanite: %s\n", error);
        return false;
    }
    if (!psx_mod_immediate_session_valid()) {
        std::fprintf(stderr, "kelvanite: immediate-selector enhancements are offline-only\n");
        return false;
    }
    std::string scope, error;
    // A failure here does not stop the session. The reason is printed and the scope becomes
    // "invalid", so the scope of an earlier session is not left in force.
    if (!KelvaniteV4::mod_runtime_savestate_scope(scope, &error)) {
        std::fprintf(stderr, "kelvanite: save states unavailable: %s\n", error.c_str());
        scope = "invalid";
    }
    savestate_set_content_scope(scope.c_str());
    return true;
}
