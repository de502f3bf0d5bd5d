// Whether the inspection server runs, for the fatal halt and the reports.
#pragma once

#include "diagnostics/diag_hooks.h"

extern "C" {

int debug_server_is_running(void);
int debug_server_port(void);
/* Time the server's sends were stalled and clients it dropped. */
uint64_t debug_server_get_tcp_stall_ms(void);
uint32_t debug_server_get_tcp_drops(void);

}  // extern "C"
