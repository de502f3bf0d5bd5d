// The dispatch tail's ring and the trace state its usual record reads
// (core/disp_tail.h).
#include "core/disp_tail.h"

extern "C" {

FntraceDispTail g_disp_tail[FNTRACE_DISP_TAIL_SIZE];
uint64_t g_disp_tail_seq = 0;
uint32_t g_disp_spdom_sp = 0;
uint64_t g_disp_last_flat = 0;
const void* g_disp_quiet_row = nullptr;

} // extern "C"
