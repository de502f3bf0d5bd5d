// The handlers behind the last-run report: quit signals label the exit and
// leave through a normal exit (the exit handler writes the report), abort
// and faults write the report and a fatal freeze dump on the failing thread
// before the signal's default action ends the process. Everything on the
// signal paths is async-signal-safe: static buffers, raw descriptors.
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "diagnostics/crash_report.h"
#include "diagnostics/diag_format.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/freeze_watchdog.h"
#include "platform/psx_crash_signals.h"
#include "platform/psx_files.h"
#include "platform/psx_loaded_images.h"

namespace {

char s_signal_reason[64];
std::atomic<int> s_installed{0};

void record_fatal_reason(const char *reason) {
    __sync_bool_compare_and_swap(&g_psx_fatal_reason, static_cast<const char *>(nullptr), reason);
}

void psx_soft_exit_handler(int sig) {
    const char *origin = sig == SIGINT    ? "signal_sigint"
                         : sig == SIGTERM ? "signal_sigterm"
                         : sig == SIGHUP  ? "console_close"  // the terminal went away
                                          : "signal_soft";
    psx_crash_trace_set_exit_origin(origin);
}

void psx_signal_handler(int sig) {
    diag_format(s_signal_reason, sizeof s_signal_reason, "signal_%d", sig);
    crash_report_write(s_signal_reason, nullptr, 1);
    record_fatal_reason(s_signal_reason);
    freeze_heartbeat_fatal_dump(s_signal_reason);
}

void psx_seh_handler(const PsxFaultInfo *fault) {
    crash_report_write("seh", fault, 1);
    record_fatal_reason("seh");
    freeze_heartbeat_fatal_dump("seh");
}

void psx_atexit_handler() {
    psx_crash_signals_exiting();
    if (!g_psx_fatal_reason) crash_report_write("atexit", nullptr, 0);
}

const PsxSignalHandlers kHandlers = {psx_soft_exit_handler, psx_signal_handler, psx_seh_handler};

}  // namespace

extern "C" void psx_crash_trace_install_handlers(void) {
    if (s_installed.exchange(1)) return;
    psx_modules_refresh();
    psx::remove_stale_temporaries("psx_last_run_report.json");  // of killed runs
    psx_crash_signals_install(&kHandlers);
    std::atexit(psx_atexit_handler);
}
