// Hardware event ring and GPU timeline: readers and controls. The writers
// are declared in diag_hooks.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/diag_hooks.h"

extern "C" {

typedef struct EventRingRecord {
    uint64_t seq, cycle;
    uint32_t pc, func, ovl, istat, imask, aux;
    uint16_t kind;
    uint8_t mode, detail;
} EventRingRecord;
#define EVENT_RING_SIZE 65536u

void event_ring_clear(void);
// Held records oldest first as a JSON array file ("event_ring.json" when
// path is null): count written, -1 when the file cannot be opened.
int event_ring_dump_file(const char *path);
// {"total":..,"events":[..]} with the last n records (256 when n < 1).
int event_ring_dump_json(char *buffer, size_t size, int n);

typedef struct GpuTimelineRecord {
    uint64_t cycle;
    uint32_t frame, value, value2;
    uint8_t kind;
} GpuTimelineRecord;
#define GPU_TIMELINE_SIZE 32768u

int gpu_timeline_set_frozen(int frozen);
uint64_t gpu_timeline_total(void);
int gpu_timeline_get(uint64_t seq, GpuTimelineRecord *out);
const char *gpu_timeline_kind_name(uint32_t kind);

}  // extern "C"
