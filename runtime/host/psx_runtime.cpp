// Installs every area's rows, in area order.
#include "host/psx_runtime.h"

#include "devices/devices_init.h"
#include "mods/mod_guest_functions.h"

extern "C" void psx_runtime_install(void)
{
    devices_init();
    mod_guest_functions_init();
}
