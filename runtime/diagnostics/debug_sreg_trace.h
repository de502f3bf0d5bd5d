// The saved-register trace: snapshots of a guest thread's saved registers,
// kept in a ring that exists whether or not the server started.
#pragma once

#include <stdint.h>

extern "C" {

#define DEBUG_SREG_RING 262144u

typedef struct DebugSregRecord {
    uint64_t seq;
    uint32_t tcb, func, ra, sp;
    uint32_t s[8];
    uint32_t prev_s[4];
    uint32_t a[4];
    uint32_t stk10, stk14, stk18, stk1c, stk20, stk28, stk40;
    uint32_t task_ptr, task_state, task_mode, task_submode;
    uint32_t frame;
    uint8_t reason;
} DebugSregRecord;

// Appends one snapshot: its seq and prev_s fields are filled here (prev_s
// from the same thread's last snapshot, or its own s0..s3 the first time).
void debug_sreg_record(const DebugSregRecord *snapshot);

}  // extern "C"
