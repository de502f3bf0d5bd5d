// State and helpers shared by the DMA controller's files: the channel
// registers and transfer records (dma.cpp), the GPU list walk
// (dma_gpu_walk.cpp), the diagnostic rings (dma_trace.cpp) and the snapshot
// (dma_snapshot.cpp).
#pragma once
#include <stdint.h>

#include "core/device_deps.h"
#include "core/device_rows.h"
#include "core/dma_gpu_ll.h"
#include "core/dma_ports.h"

namespace dma_internal {

enum : uint32_t {
    CHCR_FROM_RAM = 1u << 0,
    CHCR_STEP_BACK = 1u << 1,
    CHCR_START = 1u << 24,
    CHCR_TRIGGER = 1u << 28,
    DICR_FORCE = 1u << 15,
    DICR_MASTER_ENABLE = 1u << 23,
    DICR_FLAGS = 0x7F000000u,
    DICR_WRITABLE = 0x00FF807Fu,
    DMA_IRQ_LINE = 3,
    MAX_WORDS = 0x80000,
    WALK_NODE_LIMIT = 0x40000,
    LIST_END = 0xFFFFFFu,
};

struct Channel {
    uint32_t madr, bcr, chcr;
};

struct AsyncRecord {
    uint8_t active;
    uint8_t started;
    uint32_t total;
    uint32_t remaining;
    uint32_t credit;
    uint32_t start;
};

struct DelayedCompletion {
    uint8_t active;
    uint32_t words;
    uint32_t cycles;
};

extern Channel channels[7];
extern uint32_t dpcr;
extern uint32_t dicr; // bit 31 is computed on read, never stored
extern AsyncRecord mdec_async[2];
extern AsyncRecord cdrom_async;
extern gpu_ll_state gpu_linked_list;
extern DelayedCompletion delayed_complete[7];
// The device rows of channels 0-4 (dma_ports.h); never null.
extern const PsxDmaPort* ports[PSX_DMA_DEVICE_CHANNELS];

inline uint32_t dicr_with_master(uint32_t v) {
    const bool master = (v & DICR_FORCE) || ((v & DICR_MASTER_ENABLE) && (v & DICR_FLAGS));
    return master ? (v | 0x80000000u) : (v & 0x7FFFFFFFu);
}

inline bool channel_enabled(int n) { return (dpcr >> (4 * n + 3)) & 1; }

inline uint32_t ram_addr(uint32_t a) { return a & g_psx_ram_mask & 0x7FFFFCu; }

inline uint32_t step_addr(uint32_t a, uint32_t chcr) {
    a += (chcr & CHCR_STEP_BACK) ? (uint32_t)-4 : 4u;
    return a & g_psx_ram_mask & 0x7FFFFFu;
}

inline bool in_boot_window(uint32_t a) { return a >= 0x1C0000u && a <= 0x1FFFFFu; }

inline uint32_t bytes_to_ram_end(uint32_t a) { return a < g_psx_ram_size ? g_psx_ram_size - a : 0; }

void complete_transfer(int n);
// The clock recomputes its deadline at its next charge.
void refresh_deadline();

// Diagnostic rings (dma_trace.cpp).
void trace_record(uint32_t kind, uint32_t ch, uint32_t words, uint32_t reg, uint32_t value,
                  uint32_t mask, uint32_t dicr_before, uint32_t istat_before);
void cd_history_open(uint32_t start, uint32_t words);
void cd_history_word(uint32_t address, uint32_t word);
void cd_history_close(bool completed);
void cd_history_forget(); // a restored state has no open entry
void cd_log_add(int32_t lba, uint32_t address, uint32_t bytes);
void trace_reset();

// GPU linked-list walk of channel 2 (dma_gpu_walk.cpp).
void walk_start();
bool walk_can_run();
bool walk_should_hold();
void walk_hold();
void walk_advance(uint32_t cycles);
uint32_t walk_cycles_to_event();
// false: every word through the port's one-word slot, one step per service
void walk_set_runs(bool on);
bool gpu_runs();
void walk_cancel();
void walk_note_chcr_poll();
void walk_reset();

} // namespace dma_internal
