// Dispatch trace hook: the dispatch tail, the stack-domain ring, the armed
// function-entry trace and the game-started marker. The hook itself and the
// marker are declared in diag_hooks.h; this header has the readers and the
// arm controls.
#pragma once

#include <cstdint>

#include "core/disp_tail.h"
#include "diagnostics/diag_hooks.h"

extern "C" {


typedef struct FntraceSpdomRecord {
    uint64_t seq, cycle;
    uint32_t prev_sp, new_sp, target, ra, thread, frame;
} FntraceSpdomRecord;
#define FNTRACE_SPDOM_SIZE 512u
extern FntraceSpdomRecord g_spdom_ring[FNTRACE_SPDOM_SIZE];
extern uint64_t g_spdom_seq;

// 0 clears the list and record-all; 0xFFFFFFFF records all; else appended
// when new and the list has room (32).
void fntrace_arm(uint32_t pc);
void fntrace_arm_clear(void);
uint32_t fntrace_arm_count(void);
uint32_t fntrace_arm_get(uint32_t i);
// Tokens separated by blanks, commas or semicolons: "all" or numbers.
void fntrace_arm_from_env(const char *name);
// Empties the function-entry ring (contents stay, treated as empty).
void fntrace_clear(void);

// The quiet record's row (core/disp_tail.h) worked out again: after a
// change of the dispatch hooks, of the row installed or of the trace's own
// rare state.
void fntrace_quiet_refresh(void);

// Helpers the parity trace shares with the hook.
uint32_t parity_host_frame(void);
uint64_t parity_host_cycle(void);
uint32_t parity_rw_cb(void *cpu, uint32_t address);

// Parses "lo,hi;lo,hi" into physical ranges: count, -1 on a syntax error,
// -2 when more than max ranges are given.
typedef struct PsxTraceRange {
    uint32_t lo, hi;
} PsxTraceRange;
int psx_debug_parse_trace_ranges(const char *text, PsxTraceRange *out, int max);

}  // extern "C"
