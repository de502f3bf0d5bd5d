// Whether the inspection server runs, for the fatal halt and the reports.
#pragma once

#include "diagnostics/diag_hooks.h"

extern "C" {

int debug_server_is_running(void);
int debug_server_port(void);

}  // extern "C"
