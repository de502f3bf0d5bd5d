// Program entry: the environment's switches, the compiled-in BIOS and the
// launcher behind the host's session row, then the whole run, which is the
// host's start-up call. The program links every area, so its entry may
// reach the launcher, which sits above the host.
#include "config/psx_switches.h"
#include "host/startup/bundled_bios.h"
#include "host/startup/startup.h"
#include "launcher/launcher_host_row.h"

int main(int argc, char** argv)
{
    // the environment is read once, before anything asks for a switch
    psx_switches_load();
    psx_register_bundled_bios();
    launcher_install_host_row();
    return host_main(argc, argv);
}
