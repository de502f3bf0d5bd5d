// The inspection server's hooks as the rest of the program calls them. The
// server is not part of the program yet, so it is never running: polls and
// the trace hooks return at once, and the RAM read watch, which records
// only into an armed frame recording of the server, records nothing.
#include "diagnostics/debug_server_status.h"

extern "C" {


int debug_server_is_running(void) { return 0; }
int debug_server_port(void) { return 0; }
uint64_t debug_server_get_tcp_stall_ms(void) { return 0; }
uint32_t debug_server_get_tcp_drops(void) { return 0; }

void debug_server_poll(void) {}
void debug_server_wait_if_paused(void) {}
void debug_server_shutdown(void) {}
void debug_server_trace_dispatch(uint32_t) {}
void debug_server_log_thread_event(int, CPUState *, uint32_t, uint32_t) {}
void debug_server_log_restore_event(int, ...) {}
void debug_server_log_probe(void) {}
void debug_server_log_sio_write(uint32_t, uint32_t, int) {}
void debug_server_trace_mmio_read(uint32_t, uint32_t, int) {}
void debug_server_trace_mmio_write(uint32_t, uint32_t, int) {}
void debug_server_trace_ram_read_watch(uint32_t, uint32_t) {}

}  // extern "C"
