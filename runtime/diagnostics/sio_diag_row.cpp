// The recorders' row for the controller port.
#include "diagnostics/sio_diag_row.h"

#include "devices/sio/sio_diag.h"
#include "diagnostics/diag_hooks.h"

namespace {

const SioDiagRow k_row = {debug_server_poll,     debug_server_log_sio_write, starvation_ring_record,
                          event_ring_record_aux, card_read_summary_record,   card_data_writes_arm};

}  // namespace

void diag_install_sio_row() { sio_set_diag_row(&k_row); }
