// Test helper for the host glue's steps that work beside the executable:
// run from a copy in a scratch package folder. The first word picks the
// step; results are "key=value" lines on standard output.
//   prepare-disc <source>       the launcher's disc preparation
//   play <disc>                 the launcher step with a launcher that plays <disc>
//   relaunch <value file>       the in-game menu's relaunch
//   relaunch-fail <value file>  the same after this executable was removed
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "config/game_options.h"
#include "config/host_paths.h"
#include "host/startup/host_session_neighbours.h"
#include "host/frame/host_pause.h"
#include "host/startup/host_relaunch.h"
#include "host/launcher/launcher_bridge.h"
#include "host/menu/menu_exchange.h"
#include "host/startup/psx_runtime.h"
#include "host/startup/runtime_paths.h"
#include "platform/psx_paths.h"
#include "platform/psx_process.h"

namespace {

std::string g_play_disc;

int playing_launcher(const char*, DeduzoLauncherCSettings* s, const DeduzoLauncherCGameInfo*, void*, const char*,
                     char* boot_path, int boot_path_size)
{
    snprintf(boot_path, size_t(boot_path_size), "%s", g_play_disc.c_str());
    s->bios_path[0] = 0;
    s->renderer_index = 0;
    return DEDUZO_LAUNCHER_PLAY;
}

void shutdown_note() { fprintf(stderr, "probe: shutdown_runtime\n"); }

// The menu's relaunch as the host pause service carries it out.
int relaunch(int argc, char** argv, bool fail)
{
    if (getenv("GLUE_PROBE_CHILD")) {
        // the new instance: note its arguments beside the executable
        std::ofstream out(psx_exe_relative("relaunched.txt"));
        for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
        return 0;
    }
    psx_runtime_install(); // as the program does first: the options read guest RAM through the bus
    const uint32_t addr = 0x80010000u;
    const uint8_t size = 1;
    const char* name = "volume";
    game_options_configure(argv[2], &addr, &size, &name, nullptr, nullptr, 1);
    static HostSessionNeighbours nb = *host_session_neighbours_neutral();
    nb.shutdown_runtime = shutdown_note;
    nb.relaunch_self = host_relaunch_self_now;
    host_session_neighbours_set(&nb);
    host_relaunch_remember_args(argc, argv);
    psx_env_set("GLUE_PROBE_CHILD", "1");
    if (fail) unlink(psx_exe_path().c_str());
    HostMenuExchange& ex = host_menu_exchange();
    ex.on = 1;
    ex.exit = HOST_MENU_EXIT_RELAUNCH;
    host_pause_service();
    return 9; // not reached
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 3) return 2;
    const std::string cmd = argv[1];
    g_lnch_argv0 = argv[0];
    if (cmd == "prepare-disc") {
        char result[512], error[256];
        const int answer = ae_prepare_disc(argv[2], result, sizeof result, error, sizeof error);
        printf("answer=%d\nresult=%s\nerror=%s\n", answer, result, error);
        return 0;
    }
    if (cmd == "play") {
        g_play_disc = argv[2];
        g_lnch_settings_path = KelvaniteV4::path_utf8(exe_dir_from_argv(argv[0]) / "settings.toml");
        static HostSessionNeighbours nb = *host_session_neighbours_neutral();
        nb.launcher_run_window = playing_launcher;
        host_session_neighbours_set(&nb);
        LauncherTitle title;
        LauncherSession session;
        session.bios_path = "bios/old.bin";
        const int r = launcher_bridge_run(title, session);
        printf("result=%d\nbios_argument=%s\ndisc_path=%s\nrenderer=%d\n", r, session.bios_argument.c_str(),
               session.disc_path.c_str(), session.renderer);
        return 0;
    }
    if (cmd == "relaunch" || cmd == "relaunch-fail") return relaunch(argc, argv, cmd == "relaunch-fail");
    return 2;
}
