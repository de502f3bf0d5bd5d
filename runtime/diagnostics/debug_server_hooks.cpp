// The inspection server's trace hooks as the rest of the program calls
// them. Their rings belong to command families not built yet, so these
// record nothing; the RAM read watch, which feeds the frame recorder, lives
// with the frame history, and the device-register hooks with their rings.
#include "diagnostics/diag_hooks.h"

extern "C" {

void debug_server_trace_dispatch(uint32_t) {}
void debug_server_log_thread_event(int, CPUState *, uint32_t, uint32_t) {}
void debug_server_log_restore_event(int, ...) {}
void debug_server_log_probe(void) {}
void debug_server_log_sio_write(uint32_t, uint32_t, int) {}

}  // extern "C"
