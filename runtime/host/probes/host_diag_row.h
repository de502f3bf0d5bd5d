// The host's row in the diagnostics' reports: its stack profile and its
// present counters.
#pragma once

void host_diag_row_install();
