// Memory-card read summary and data-write watch: readers and resets. The
// writers are declared in diag_hooks.h.
#pragma once

#include <cstdint>

#include "diagnostics/diag_hooks.h"

extern "C" {

typedef struct CardReadSummary {
    uint64_t seq, cycle;
    uint32_t func, store_pc;
    uint16_t sector;
    uint8_t slot, cmd, checksum, data_idx;
    uint32_t dest;
    uint8_t data[16];
} CardReadSummary;
#define CARD_READ_SUMMARY_MAX 32u

void card_read_summary_set_dest(uint32_t dest);
// Pointer to the records held (at most 32); the count is returned.
uint32_t card_read_summary_get(const CardReadSummary **out);
void card_read_summary_reset(void);

typedef struct CardDataWrite {
    uint64_t seq, cycle;
    uint32_t address, store_pc, func, value;
    uint16_t state;
    uint8_t idx, size, slot;
} CardDataWrite;
#define CARD_DATA_WRITES_SIZE 4096u

uint32_t card_data_writes_get(const CardDataWrite **out, uint64_t *total, uint32_t *head);
void card_data_writes_reset(void);

}  // extern "C"
