// Connects the controller port to the recorders: inspection-server poll,
// write log, pacing trace, event ring and the memory-card recorders.
#pragma once

// Installs the recorders' row in the port; start-up calls it once.
void diag_install_sio_row();
