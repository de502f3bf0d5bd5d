// Diagnostic records of the DMA controller, read by the inspection server.
#pragma once
#include <stdint.h>

#include "core/device_rows.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DmaTraceRecord {
    uint64_t seq;
    uint32_t frame;
    uint32_t kind;      // 0x53 start, 0x43 completion, 0x57 DICR write
    uint32_t channel;   // 0xFFFFFFFF for a DICR write
    uint32_t words;     // start records
    uint32_t reg_addr;  // 0x1F8010F4 for DICR writes
    uint32_t value;     // written DICR value
    uint32_t byte_mask; // DICR writes
    uint32_t madr, bcr, chcr, dpcr;
    uint32_t dicr_before, dicr_after;
    uint32_t istat_before, istat_after;
    uint32_t func;
    uint32_t last_store_pc;
} DmaTraceRecord;

typedef struct CdromDmaHistoryEntry {
    uint64_t seq;
    uint32_t frame;
    uint32_t start_addr, cur_addr;
    uint32_t words_requested, words_moved;
    uint32_t bcr, chcr;
    uint32_t dpcr_start, dicr_start, istat_start;
    uint32_t dpcr_end, dicr_end, istat_end;
    uint32_t func, last_store_pc;
    CdromDebugState drive; // at the start of the transfer
    uint8_t completed;
    uint32_t first_words[16];
    uint32_t last_words[16];
} CdromDmaHistoryEntry;

typedef struct DmaGpuHoldStats {
    uint64_t holds, cycles, host_us, steps, iterations;
    uint64_t exc_holds, exc_cycles, exc_host_us;
} DmaGpuHoldStats;

typedef struct DmaGpuHoldRecord {
    uint64_t seq;
    uint64_t start_cycle;
    uint32_t cycles, steps, iterations, host_us;
    uint32_t frame, last_store_pc, madr;
    uint8_t in_exception, still_active;
} DmaGpuHoldRecord;

typedef struct DmaCancelledWalk {
    uint32_t last_store_pc, chcr, nodes, steps, cycles, polls;
} DmaCancelledWalk;

typedef struct DmaGpuOtStats {
    uint64_t walks_started, starts_while_busy, walks_completed, cancellations;
    uint32_t last_nodes, last_steps, last_cycles;
    uint32_t max_nodes, max_steps, max_cycles;
    uint64_t chcr_reads, chcr_reads_in_walk;
    uint32_t polls_this_walk;
    uint64_t cancelled_seq;
    DmaCancelledWalk cancelled[8];
} DmaGpuOtStats;

typedef struct DmaChannelState {
    uint32_t madr, bcr, chcr;
    uint8_t busy;
    uint32_t remaining_words, remaining_cycles;
} DmaChannelState;

typedef struct DmaDebugState {
    uint32_t dpcr, dicr;
    DmaChannelState ch[7];
} DmaDebugState;

// Copy up to max of the newest records, oldest first; return the count copied.
uint32_t dma_debug_get_trace(DmaTraceRecord* out, uint32_t max);
void dma_debug_clear_trace(void);
// Records ever written to the DMA trace and to the CD-ROM transfer history.
uint64_t dma_debug_trace_total(void);
uint64_t dma_debug_cdrom_history_total(void);
uint32_t dma_debug_get_cdrom_history(CdromDmaHistoryEntry* out, uint32_t max);
void dma_debug_clear_cdrom_history(void);
// Statistics and up to max of the newest hold records, oldest first.
uint32_t dma_debug_get_gpu_hold(DmaGpuHoldStats* stats, DmaGpuHoldRecord* out, uint32_t max);
void dma_debug_get_gpu_ot_stats(DmaGpuOtStats* out);
void dma_debug_get_state(DmaDebugState* out);

#ifdef __cplusplus
}
#endif
