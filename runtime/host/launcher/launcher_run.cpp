// The launcher step of start-up: both records built, the launcher run, its
// answer taken back and remembered in settings.toml.
#include <stdio.h>

#include "config/host_paths.h"
#include "host/launcher/launcher_bridge.h"
#include "host/startup/host_session_neighbours.h"

namespace {

// Runs the launcher once: it builds the game description and a settings block, opens the window,
// copies the answer into a snapshot and the session, and saves the snapshot. The description comes
// first because it decides offer_bios_choice, which the read-back tests. A failed save costs a
// message at most, and the run goes on.
void save_snapshot(const KelvaniteV4::UserSettings& snapshot)
{
    if (g_lnch_settings_path.empty()) return;
    try {
        if (!KelvaniteV4::save_user_settings(KelvaniteV4::path_from_utf8(g_lnch_settings_path), snapshot))
            fprintf(stderr, "kelvanite: cannot write %s; the launcher's choices apply to this run only\n",
                    g_lnch_settings_path.c_str());
    } catch (...) {
    }
}

} // namespace

int launcher_bridge_run(const LauncherTitle& title, LauncherSession& session)
{
    const HostSessionNeighbours* nb = host_session_neighbours();
    // Paths already set are kept; otherwise they must be filled before the description, which
    // points to them.
    if (g_rui_config_ini_path.empty()) ae_rui_set_sidecar_paths(g_lnch_argv0.c_str());
    DeduzoLauncherCGameInfo info;
    ae_fill_psx_launcher_game_info(&info, title);
    session.offer_bios_choice = info.bios_required != 0;
    KelvaniteV4::UserSettings snapshot = launcher_settings_snapshot(session);
    DeduzoLauncherCSettings block;
    launcher_settings_prefill(snapshot, session, title, &block);
    launcher_bios_precheck(&block);

    nb->launcher_set_preserve_sdl(1);
    char boot_path[1024] = {0};
    const int result = nb->launcher_run_window(info.title ? info.title : "Kelvanite", &block, &info, nullptr,
                                               session.disc_path.empty() ? nullptr : session.disc_path.c_str(),
                                               boot_path, int(sizeof boot_path));
    // Any other result leaves before the block is read, so nothing is taken over or saved.
    if (result != DEDUZO_LAUNCHER_PLAY && result != DEDUZO_LAUNCHER_CLOSED) return result;

    // The read-back takes this buffer as a string, so it must end in a zero whatever the launcher
    // wrote.
    boot_path[sizeof boot_path - 1] = 0;
    launcher_settings_read_back(result, block, boot_path, title, session, snapshot);
    if (result == DEDUZO_LAUNCHER_PLAY) {
        if (block.netplay_launch.valid) {
            // netplay is never offered here, so the launcher cannot return a match
            fprintf(stderr, "kelvanite: launcher returned a netplay match, but this build has no netplay\n");
        }
        session.netplay_from_lobby = false;
        // A closed launcher skips this step, yet its choices are still saved below for the next
        // start.
        launcher_session_take(snapshot, session);
    }
    save_snapshot(snapshot);
    return result;
}
