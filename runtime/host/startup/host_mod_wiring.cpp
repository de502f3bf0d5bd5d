// Wiring of the mod runtime into the host: each row is a copy of the one in
// force with the mod entries filled in, so the order rows are installed in
// does not matter.
#include "host/startup/host_mod_wiring.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "config/host_paths.h"
#include "host/frame/host_mod_neighbours.h"
#include "host/video/host_look.h"
#include "host/video/video_neighbours.h"
#include "host/video/video_resolution.h"
#include "mods/mod_activation.h"
#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime.h"
#include "platform/psx_paths.h"
#include "psx_host_enh.h"
#include "psx_mod_host.h"
#include "psx_mod_options.h"
#include "core/psx_state_hooks.h"

namespace fs = std::filesystem;

namespace {

// Connects the mod runtime to the frame loop and the video units, starts it on first need, and
// activates plug-ins for a session. host_mod_rows_install places the small adapters below into the
// two tables, and later calls through those tables arrive here. Asking for the launcher's provider
// can itself start the runtime, through host_mod_runtime_ready. The tables are static because the
// setters receive their addresses.
HostModNeighbours s_mod_row;
HostVideoNeighbours s_video_row;
// Set before the attempt, so a failed start is neither repeated nor reported twice.
bool s_init_tried = false;

// This and the next three adapters give the calls the void signature used by the table's entries.
void feature_set_option(const char* p, const char* f, const char* o, const char* v)
{
    psx_mod_feature_set_option(p, f, o, v);
}
void set_option_live(const char* p, const char* f, const char* o, const char* v) { psx_mod_set_option_live(p, f, o, v); }
void feature_enable(const char* p, const char* f, int on) { psx_mod_feature_enable(p, f, on); }
void save_selection() { psx_mod_save_selection(); }

const DeduzoLauncherCModProvider* launcher_provider()
{
    // Null tells the launcher side that there is no provider, because the runtime could not start.
    if (!host_mod_runtime_ready(startup_session()))
        return nullptr;
    return KelvaniteV4::mod_runtime_launcher_provider();
}

void enh_requests(HostEnhRequests* out)
{
    if (!out) return;
    // The request is read into a local and then rebuilt group by group. The braces below are
    // filled by position, so a change in the field order of HostEnhRequests must be followed here.
    HostEnhancementRequests r{};
    psx_host_enh_requests(&r);
    *out = HostEnhRequests{{r.crt_requested, r.crt_screen_kind, r.crt_scanlines, r.crt_strength},
                           {r.image_requested, r.image_smoothing, r.image_texture_filter, r.image_fmv_filter},
                           r.audio_requested,
                           {r.rewind_requested, r.rewind_depth, r.rewind_interval},
                           {r.resolution_requested, r.resolution_lines}};
}

int internal_resolution_request() { return int(psx_mod_internal_resolution_request()); }

// A live resolution change; 0 (the change is rolled back) in netplay.
int apply_resolution(int)
{
    if (psx_netplay_active()) return 0;
    HostEnhRequests r;
    // The argument is unused; the wanted value is read afresh from the requests. No request, or a
    // value of 0, means nothing to apply.
    enh_requests(&r);
    if (!r.resolution.requested || r.resolution.value == 0) return 0;
    // The value -2 also sets the second argument: a request of 720 calls with (720, false, 0), one
    // of -2 with (-2, true, 0).
    return video_resolution_apply_live(r.resolution.value, r.resolution.value == -2, 0);
}

fs::path boot_exe_path(const StartupSession& s)
{
    const fs::path& exe = s.title.exe;
    // Only a relative path with a known project root is joined: root /games/a and disc/boot.exe
    // give /games/a/disc/boot.exe. An empty path must stay empty, since joining it would yield the
    // folder itself.
    if (exe.empty() || exe.is_absolute() || s.title.project_root.empty()) return exe;
    return s.title.project_root / exe;
}

} // namespace

void host_mod_rows_install(void)
{
    s_mod_row = *host_mod_neighbours();
    s_mod_row.mod_note_vsync_forced_off = mod_runtime_note_vsync_forced_off;
    s_mod_row.mod_feature_set_option = feature_set_option;
    s_mod_row.mod_set_option_live = set_option_live;
    s_mod_row.mod_feature_enable = feature_enable;
    s_mod_row.mod_save_selection = save_selection;
    s_mod_row.mod_option_live_capable = psx_mod_option_live_capable;
    s_mod_row.mod_option_live_host_only = psx_mod_option_live_host_only;
    s_mod_row.mod_launcher_provider = launcher_provider;
    host_mod_neighbours_set(&s_mod_row);
    s_video_row = *host_video_neighbours();
    s_video_row.enh_requests = enh_requests;
    s_video_row.mod_internal_resolution_request = internal_resolution_request;
    host_video_neighbours_set(&s_video_row);
    psx_host_enh_set_live_applier(host_look_apply_live);
    psx_host_enh_set_resolution_applier(apply_resolution);
}

bool host_mod_runtime_ready(StartupSession& s)
{
    // Asked before s_init_tried, which is also set after a successful start and would otherwise
    // make later calls answer false.
    if (KelvaniteV4::mod_runtime_status().initialised) return true;
    if (s_init_tried) return false;
    s_init_tried = true;
    const fs::path root = KelvaniteV4::path_from_utf8(psx_exe_dir()) / "mods";
    std::string error;
    if (!KelvaniteV4::mod_runtime_initialize(root, s.title.id, s.entry_pc, boot_exe_path(s), &error)) {
        std::fprintf(stderr, "kelvanite: mods unavailable: %s\n", error.c_str());
        return false;
    }
    return true;
}

void host_mod_session_activate(void)
{
    // Both resets must precede activation, since they would wipe what the plug-ins ask for; the
    // resolution is taken last, once all requests are in.
    psx_host_enh_reset();
    psx_mod_internal_resolution_reset();
    ::mod_runtime_activate_plugins();
    session_internal_resolution();
}
