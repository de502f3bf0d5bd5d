// Segment-miss recorder: guest calls that reached a translated function only
// through an alias in another address segment. The writers are declared in
// diag_hooks.h.
#pragma once

#include <cstdint>

#include "diagnostics/diag_hooks.h"

extern "C" {

typedef struct PsxSegmentMiss {
    uint64_t seq;
    uint32_t pc, home, ra, sp, frame, kind;
} PsxSegmentMiss;
#define PSX_SEGMENT_MISS_RING 4096u
#define PSX_SEGMENT_MISS_TABLE 1024u

void psx_segment_miss_record(uint32_t pc, uint32_t home, uint32_t ra, uint32_t sp, uint32_t frame);
uint32_t psx_segment_miss_home(uint32_t pc, psx_is_entry_fn is_entry);
uint64_t psx_segment_miss_total(void);
uint32_t psx_segment_miss_unique(void);
void psx_segment_miss_get(PsxSegmentMiss *out, uint64_t n);
const char *psx_segment_miss_kind_name(uint32_t kind);
// Distinct misses by count descending, ties by pc ascending; arrays may be null.
uint32_t psx_segment_miss_summary(uint32_t pcs[], uint32_t homes[], uint64_t counts[], uint32_t kinds[],
                                  uint32_t n);
void psx_segment_miss_reset(void);

}  // extern "C"
