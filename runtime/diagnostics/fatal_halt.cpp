// Fatal guest errors end here: the first one records its reason, writes
// the last-run report and a fatal freeze dump; then the process exits with
// status 1, or, with the inspection server listening, stays halted while
// the server keeps answering.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "diagnostics/crash_report.h"
#include "diagnostics/debug_server_status.h"
#include "diagnostics/diag_format.h"
#include "diagnostics/freeze_watchdog.h"

namespace {
int s_halted = 0;
// the caller's text may live on a stack that other threads outlive
char s_reason[384];
}  // namespace

extern "C" {

const char *volatile g_psx_fatal_reason = nullptr;

void psx_fatal_halt(const char *message) {
    if (!s_halted) {
        s_halted = 1;
        diag_format(s_reason, sizeof s_reason, "%s", message ? message : "(fatal)");
        __sync_bool_compare_and_swap(&g_psx_fatal_reason, static_cast<const char *>(nullptr),
                                     static_cast<const char *>(s_reason));
        crash_report_write(s_reason, nullptr, 0);
        freeze_heartbeat_fatal_dump(s_reason);
    }
    const char *reason = g_psx_fatal_reason ? g_psx_fatal_reason : s_reason;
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
