// The save states' rows in the areas below.
#include "state/state_install.h"

#include "diagnostics/diag_state_row.h"
#include "state/boot_state.h"

namespace {
const DiagStateRow kDiagRow = {boot_state_trigger_capture};
} // namespace

extern "C" void state_install(void) { diag_state_row_set(&kDiagRow); }
