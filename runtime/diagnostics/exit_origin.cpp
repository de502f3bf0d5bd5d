// Who asked the process to end, for the last-run report. One pointer store:
// signal and console handlers on other threads set it too.
#include <atomic>

#include "diagnostics/diag_hooks.h"

namespace {
std::atomic<const char *> s_exit_origin{"unknown"};
}

extern "C" {

void psx_crash_trace_set_exit_origin(const char *label) {
    if (label) s_exit_origin.store(label, std::memory_order_relaxed);
}

const char *psx_crash_trace_exit_origin(void) { return s_exit_origin.load(std::memory_order_relaxed); }

}  // extern "C"
