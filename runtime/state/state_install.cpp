// The save states' rows in the areas below.
#include "state/state_install.h"

#include "core/psx_state_hooks.h"
#include "diagnostics/diag_state_row.h"
#include "state/boot_state.h"
#include "state/boot_state_internal.h"
#include "state/psx_rewind.h"
#include "state/state_commands.h"
#include "state/state_safe_point.h"

namespace {
// Connects the save states to the diagnostics, the core and the inspection server in one call;
// this row is static because its address is handed over.
const DiagStateRow kDiagRow = {boot_state_trigger_capture};
} // namespace

extern "C" void state_install(void)
{
    diag_state_row_set(&kDiagRow);
    boot_state::state_rows_install();
    psx_state_set_rewind_poll(psx_rewind_poll_now);
    // Sets the safe-point action according to what is already waiting, if anything.
    state_safe_point_update();
    debug_commands_register(g_state_debug_commands);
}
