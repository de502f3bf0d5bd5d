// Fatal guest errors end here. For now the halt records the first reason,
// prints one line and exits with status 1 (or, with the inspection server
// listening, keeps serving it); the crash and freeze reports join this unit
// once they exist.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "diagnostics/debug_server_status.h"

namespace {
int s_halted = 0;
}

extern "C" {

const char *volatile g_psx_fatal_reason = nullptr;

void psx_crash_trace_install_handlers(void) {}
void psx_crash_trace_dump(const char *, const char *) {}

void freeze_heartbeat_start(const char *) {}
void freeze_heartbeat_set_paused(int) {}

void psx_fatal_halt(const char *message) {
    if (!s_halted) {
        s_halted = 1;
        if (!g_psx_fatal_reason) g_psx_fatal_reason = message ? message : "(fatal)";
    }
    const char *reason = g_psx_fatal_reason;
    if (!debug_server_is_running()) {
        std::fprintf(stderr, "FATAL: %s\n", reason);
        std::fflush(stderr);
        std::exit(1);
    }
    std::fprintf(stderr,
                 "FATAL: %s \xE2\x80\x94 emulation halted; TCP debug server stays live on port %d for post-mortem "
                 "ring queries.\n",
                 reason, debug_server_port());
    std::fflush(stderr);
    for (;;) {
        debug_server_poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // extern "C"
