// State of the hang-investigation commands: the freeze target with its
// register snapshot and the gate window (stored and reported; nothing uses
// them yet), the call-focus ring (no recorder yet), and the histogram of
// recently entered functions that "freeze_check" reports.
#pragma once

#include <stdint.h>

extern "C" {

typedef struct DebugFreezeTarget {
    uint32_t on_target;
    int snap_valid;
    uint32_t snap_pc, snap_insn, snap_tcb;
    uint32_t snap_gpr[32];
    uint32_t gate_lo, gate_hi;
} DebugFreezeTarget;
extern DebugFreezeTarget g_debug_freeze_target;

#define DEBUG_CALL_FOCUS_RING 1048576u
typedef struct DebugCallFocusRecord {
    uint64_t seq;
    uint32_t func, ra, pc, frame;
    // sp, v0, v1, a0..a3, t0, t1, s0..s3, stk10, stk14, stk18, stk20, stk40,
    // obj, obj10, obj14, obj18, obj30
    uint32_t w[23];
    uint32_t obj30_0, obj30_1, obj34, obj35, obj36, obj37, obj38, obj3c, obj40;
    // obj44, obj45, obj46, obj49, obj4a, obj50, obje0, obje3, obje4, obje5,
    // obje6, obje8, obje9, objea
    uint32_t tail[14];
} DebugCallFocusRecord;
typedef struct DebugCallFocus {
    DebugCallFocusRecord *ring;
    uint64_t seq;
} DebugCallFocus;
extern DebugCallFocus g_debug_call_focus;

// Server start: the call-focus ring allocated and emptied.
void debug_freeze_start(void);

#define DEBUG_HIST_SLOTS 16u
typedef struct DebugHistEntry {
    uint32_t func, count;
} DebugHistEntry;
// The most entered of n function addresses, oldest first: a table of at
// most 16 where a newcomer to a full table replaces the lowest-placed entry
// of the smallest count only while that count is 1; sorted by count,
// highest first, ties in table order. Returns the entries used; lo and hi
// are the lowest and highest address seen (0 when n is 0).
int debug_freeze_hist(const uint32_t *funcs, uint32_t n, DebugHistEntry *out, uint32_t *lo, uint32_t *hi);

}  // extern "C"
