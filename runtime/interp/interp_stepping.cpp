// Stepping and breakpoints answer with fixed results: nothing steps, no
// breakpoint can be set and the trace stays empty.
#include "interp/interp_stepping.h"

void interp_init(void) {}
int32_t interp_step(CPUState*) { return 0; }
int32_t interp_run(CPUState*, uint32_t) { return 0; }
int32_t interp_hit_breakpoint(uint32_t) { return 0; }
int32_t interp_break_add(uint32_t) { return -1; }
int32_t interp_break_remove(uint32_t) { return 0; }
void interp_break_clear_all(void) {}
void interp_trace_enable(int32_t) {}
int32_t interp_trace_count(void) { return 0; }
int32_t interp_trace_get(int32_t, uint32_t*, uint32_t*) { return 0; }
