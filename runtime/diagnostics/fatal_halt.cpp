// Fatal guest errors end here. For now the halt records the reason, prints
// one line and exits with status 1; the crash and freeze reports take over
// this unit once they exist.
#include <cstdio>
#include <cstdlib>

#include "diagnostics/diag_hooks.h"

extern "C" {

const char *volatile g_psx_fatal_reason = nullptr;

void psx_crash_trace_install_handlers(void) {}
void psx_crash_trace_dump(const char *, const char *) {}

void freeze_heartbeat_start(const char *) {}
void freeze_heartbeat_set_paused(int) {}

void psx_fatal_halt(const char *message) {
    const char *reason = message ? message : "(null)";
    if (!g_psx_fatal_reason) g_psx_fatal_reason = reason;
    std::fprintf(stderr, "FATAL: %s\n", reason);
    std::fflush(stderr);
    std::exit(1);
}

}  // extern "C"
