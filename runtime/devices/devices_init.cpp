// Starts every device of the area in its idle state; each device's init
// installs its own rows in the core.
#include "devices/devices_init.h"

#include "devices/cdrom.h"
#include "devices/sio.h"

extern "C" void devices_init(void)
{
    sio_init();
    cdrom_init();
}
