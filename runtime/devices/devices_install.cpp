// Installs the rows of every device of the area in the core.
#include "devices/devices_install.h"

#include "devices/cdrom/cdrom.h"
#include "devices/devices_state_rows.h"
#include "devices/gte/gte.h"
#include "devices/gte/gte_hooks.h"
#include "devices/mdec/mdec.h"
#include "devices/pgxp/pgxp.h"
#include "devices/sio/sio.h"
#include "devices/spu/spu.h"
#include "overlay/overlay_loader.h"

namespace {

// The geometry unit keeps no precise records while a shadow run re-executes
// guest code.
const GteOverlayRow kOverlayRow = {psx_overlay_shadow_diff_active};

} // namespace

extern "C" void devices_install(void)
{
    sio_install();
    cdrom_install();
    mdec_install();
    spu_install();
    pgxp_install();
    gte_install();
    gte_overlay_row_set(&kOverlayRow);
    devices_state_rows_install();
}
