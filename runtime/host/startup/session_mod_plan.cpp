// The per-session mod plan: the mod runtime is initialised on the mods
// folder beside the program and commits the player's selection for the disc
// that boots (its main-RAM writes wait for the boot entry, its disc patches
// for the mount); the settings mods may own start from their neutral values.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/func_override.h"
#include "core/psx_idle_skip.h"
#include "devices/spu/audio_trace.h"
#include "diagnostics/diag_hooks.h"
#include "mods/mod_disc_files.h"
#include "gpu/gpu_render.h"
#include "gpu/ws_engine.h"
#include "host/input/host_input_install.h"
#include "host/startup/host_mod_plugins.h"
#include "host/startup/host_mod_wiring.h"
#include "host/startup/startup_state.h"
#include "host/video/host_render_pass_wiring.h"
#include "host/video/video_state.h"
#include "devices/cdrom/cdrom.h"
#include "config/host_paths.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_netplay.h"
#include "mods/mod_runtime.h"
#include "mods/psx_netplay_profile.h"
#include "platform/psx_paths.h"
#include "platform/psx_sdl_display.h"

namespace {
int s_audio_sync_target;

namespace fs = std::filesystem;

// A netplay session commits the content both machines share (or only this
// player's own-view features) in place of the offline plan; false stops
// start-up.
bool commit_netplay_mod_plan(StartupSession& s)
{
    using namespace KelvaniteV4;
    const VUDIvoNetplayProfile* profile = psx_mod_netplay_profile();
    const bool negotiate = s.title.content_negotiation || (profile && profile->settings_package);
    mod_runtime_set_netplay_content_negotiation(negotiate);
    std::string error;
    // the primary display's desktop mode; 0 x 0 (mode 0) when none is known
    PsxDisplayMode display{};
    if (!psx_sdl_get_desktop_display_mode(psx_sdl_get_primary_display(), &display))
        display = PsxDisplayMode{};
    if (!mod_runtime_commit_netplay_session(path_from_utf8(s.disc_path), display.w, display.h, &error)) {
        std::fprintf(stderr, negotiate ? "kelvanite: cannot apply netplay mods: %s\n"
                                       : "kelvanite: cannot clear mods for netplay: %s\n",
                     error.c_str());
        return false;
    }
    const fs::path& derived = mod_runtime_effective_disc_path();
    if (!derived.empty())
        s.disc_path = KelvaniteV4::path_utf8(derived);
    return true;
}

// The plan of this session for the disc that boots.
bool commit_mod_plan(StartupSession& s, bool netplay)
{
    using namespace KelvaniteV4;
    // the launcher may have started the runtime already
    if (!host_mod_runtime_ready(s))
        return true;
    if (netplay)
        return commit_netplay_mod_plan(s);
    std::string error;
    // without packages there is nothing to resolve: the disc is not hashed
    if (mod_runtime_package_count() == 0)
        return true;
    if (!mod_runtime_commit(path_from_utf8(s.disc_path), &error, true)) {
        std::fprintf(stderr, "kelvanite: mod plan not applied: %s\n", error.c_str());
        return true;
    }
    const fs::path& derived = mod_runtime_effective_disc_path();
    if (!derived.empty())
        s.disc_path = KelvaniteV4::path_utf8(derived);
    return true;
}

const char* mounted_disc_path()
{
    const char* p = cdrom_disc_roster_path(cdrom_disc_selected());
    return p ? p : startup_session().disc_path.c_str();
}

int mounted_disc_index() { return cdrom_disc_selected(); }
}

void session_mod_plan_disc_mounted(void)
{
    // the disc in the drive now is the one the plan was committed for
    mod_disc_patch_set_plan_disc(mounted_disc_path());
    mod_runtime_set_mounted_disc_resolver(mounted_disc_path, mounted_disc_index);
    mod_runtime_enable_disc_patches();
}

void end_session_netplay_mod_plan() { KelvaniteV4::mod_runtime_end_netplay(); }

bool apply_session_mod_plan(bool netplay)
{
    if (!commit_mod_plan(startup_session(), netplay))
        return false;
    // long reads of disc files for mods keep the starvation watchdog fed
    KelvaniteV4::mod_runtime_set_progress_hook(starvation_watchdog_heartbeat);
    // neutral state: no audio sync, no mod controller sources, transforms,
    // rumble or claimed buttons, no mod texture filter, the cycle-scale
    // gate closed
    psx_audio_sync_set_enabled(0);
    host_input_game_start_reset();
    gr_set_texture_filter(0);
    psx_mod_set_guest_cycle_scale_gate(0);
    // no render passes, stereo pairs or projection histories carried over
    host_render_pass_session_reset();
    // then what the plan's plug-ins ask of this session
    host_mod_session_prepare(startup_session(), netplay);
    // a netplay session widens only this player's own view when the
    // committed plan is an own-view one
    gpu_ws_set_local_view_only(netplay && KelvaniteV4::mod_runtime_netplay_view_active() ? 1 : 0);
    host_mod_session_activate();
    if (!host_mod_session_check())
        return false;
    // no plug-in chooses an audio sync target yet
    s_audio_sync_target = psx_audio_sync_target(0);
    func_override_install();
    return true;
}
