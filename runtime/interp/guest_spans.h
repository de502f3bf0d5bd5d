// Guest spans: a stretch [start, end) of guest code run through the
// interpreter even where a native body exists (render passes re-run the
// game's own drawing code this way). Calls out of the span run natively and
// must return into it; a failure leaves a record for the inspection side.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// Failure reasons of a span run.
enum {
    SPAN_FAIL_PC_ZERO = 1,      // the next PC became 0
    SPAN_FAIL_LEFT = 2,         // control left other than by a call returning into the span
    SPAN_FAIL_BAIL = 3,         // a call bail was raised
    SPAN_FAIL_BUDGET = 4,       // the instruction budget was exceeded
    SPAN_FAIL_DISPATCH = 5,     // the fallback dispatcher could not run a PC inside it
    SPAN_FAIL_ARGUMENTS = 6,    // invalid arguments (or a span already active)
    SPAN_FAIL_WRONG_RETURN = 7, // a call out returned somewhere else
};

// 1 when control reached end; 0 on failure (record filled).
int32_t interp_run_span(CPUState* cpu, uint32_t start, uint32_t end, uint32_t max_instructions);
// Failure record, eight words: reason, pc, start, end, return address or
// next PC followed, detail (reason 7: where the call returned), and the
// instructions interpreted (64-bit, low word first).
void interp_span_last_failure(uint32_t out[8]);

void interp_span_get(uint32_t* lo_out, uint32_t* hi_out);
void interp_span_set(uint32_t lo, uint32_t hi);
// The active span [lo, hi) (hi = 0: none); written by guest_spans.cpp only.
extern uint32_t g_guest_span_lo, g_guest_span_hi;
// Physical pc inside the active span.
static inline int32_t guest_span_contains(uint32_t physical) {
    return g_guest_span_hi != 0 && physical >= g_guest_span_lo && physical < g_guest_span_hi;
}

#ifdef __cplusplus
}
#endif
