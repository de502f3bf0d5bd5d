// Installs the rows of every device of the area in the core.
#include "devices/devices_install.h"

#include "devices/cdrom.h"
#include "devices/gte.h"
#include "devices/mdec.h"
#include "devices/pgxp.h"
#include "devices/sio.h"
#include "devices/spu.h"

extern "C" void devices_install(void)
{
    sio_install();
    cdrom_install();
    mdec_install();
    spu_install();
    pgxp_install();
    gte_install();
}
