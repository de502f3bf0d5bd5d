// Program entry: the environment's switches and the compiled-in BIOS, then
// the whole run, which is the host's start-up call.
#include "config/psx_switches.h"
#include "host/startup/bundled_bios.h"
#include "host/startup/startup.h"

int main(int argc, char** argv)
{
    // the environment is read once, before anything asks for a switch
    psx_switches_load();
    psx_register_bundled_bios();
    return host_main(argc, argv);
}
