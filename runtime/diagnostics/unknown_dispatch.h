// Unknown-dispatch ring with its per-address count table, and the (unfed)
// dispatch-target ring. The recorder is declared in diag_hooks.h.
#pragma once

#include <cstdint>

#include "diagnostics/diag_hooks.h"

extern "C" {

typedef struct UnknownDispatchRecord {
    uint64_t seq;
    uint32_t addr, phys, ra, a0, a1, frame;
} UnknownDispatchRecord;
#define UNKNOWN_DISPATCH_RING 65536u
#define UNKNOWN_DISPATCH_TABLE 1024u

UnknownDispatchRecord crash_trace_unknown_get(uint64_t index);
uint64_t crash_trace_unknown_seq_get(void);
uint64_t crash_trace_unknown_unique_get(void);

// Count table access for the summary command: slot i's address and count.
typedef struct UnknownDispatchCount {
    uint32_t phys;
    uint64_t count;
} UnknownDispatchCount;
UnknownDispatchCount *unknown_dispatch_table(void);
// Empties the count table and recounts what the ring still holds.
void unknown_dispatch_recount(void);

}  // extern "C"
