// The device-register traces of the inspection server: the read and write
// rings the bus hooks fill and the read-range table that selects reads.
#pragma once

#include <stdint.h>

extern "C" {

#define DEBUG_MMIO_RING 262144u
#define DEBUG_MMIO_RANGES 8u

typedef struct DebugMmioRecord {
    uint64_t seq;
    uint32_t addr, val, func, pc, cpu_pc, ra, sp, a0, a1, a2, a3, sr, epc, i_stat, i_mask, frame;
    uint8_t w;
} DebugMmioRecord;

typedef struct DebugMmioRange {
    uint32_t lo, hi;
} DebugMmioRange;

typedef struct DebugMmioState {
    DebugMmioRecord *rring, *wring;
    uint64_t rseq, wseq;
    uint32_t rhead, whead;
    DebugMmioRange ranges[DEBUG_MMIO_RANGES];
    int range_count;
    int armed;  // the hooks record only while the server runs
} DebugMmioState;
extern DebugMmioState g_debug_mmio;

// Server start: both rings allocated and emptied, the two built-in read
// ranges (the CD-ROM registers, interrupt status and mask).
void debug_mmio_start(void);
void debug_mmio_stop(void);

}  // extern "C"
