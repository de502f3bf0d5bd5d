// Armed-on-demand traces for comparing runs event by event: the device
// interrupt trace and the parity trace of one guest thread. Writers and arm
// calls are declared in diag_hooks.h.
#pragma once

#include <cstdint>

#include "diagnostics/diag_hooks.h"

extern "C" {

typedef struct DeviceTraceRecord {
    uint64_t seq, cycle;
    uint32_t frame, source, value;
} DeviceTraceRecord;
#define DEVICE_TRACE_SIZE 0x100000u

int device_trace_is_armed(void);
void device_trace_reset(void);
uint64_t device_trace_total(void);
// The last min(total, capacity, n) records, oldest first.
uint32_t device_trace_get(DeviceTraceRecord *out, uint32_t n);
const char *device_source_str(uint32_t source);

// The armed flag itself, for the dispatch hook's one-load test and the
// bus's store path: g_parity_trace_armed (core/diag_sink.h).

#define PARITY_WATCH_MAX 6
typedef struct ParityRecord {
    uint64_t seq;
    uint32_t frame, kind;
    uint64_t cycle;
    uint32_t cur_tcb, pc, ra, sp, epc, state, target;
    uint32_t watch_value[PARITY_WATCH_MAX];
    uint32_t watch_pc[PARITY_WATCH_MAX];
    uint64_t watch_cycle[PARITY_WATCH_MAX];
    uint32_t watch_frame[PARITY_WATCH_MAX];
    uint32_t watch_tcb[PARITY_WATCH_MAX];
} ParityRecord;
#define PARITY_TRACE_SIZE 0x20000u

int parity_trace_is_frozen(void);
uint64_t parity_trace_total(void);
void parity_trace_reset(void);
void parity_trace_note_read(uint32_t address, uint32_t value, uint32_t pc);
uint32_t parity_trace_get(ParityRecord *out, uint32_t n);
uint32_t parity_trace_reads_get(ParityRecord *out, uint32_t n);
uint64_t parity_trace_reads_total(void);
const char *parity_kind_str(uint32_t kind);

}  // extern "C"
