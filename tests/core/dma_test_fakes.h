// Fake console around the DMA controller and root counters: RAM, a minimal
// clock that services devices at their next event, and recording device ports.
#pragma once
#include <stdint.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

struct FatalHalt : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct IrqEvent {
    uint32_t line;
    uint64_t cycle;
};

struct Gp0Word {
    uint32_t source;
    uint32_t word;
};

struct FakeWorld {
    std::vector<IrqEvent> irqs;
    std::vector<Gp0Word> gp0;
    uint32_t gpuread_next = 0x1000;
    std::vector<uint32_t> spu_written;
    uint32_t spu_read_next = 0x5000;
    std::vector<uint32_t> audio_kinds;
    // MDEC: input accepted while space > 0; output words queued.
    uint32_t mdec_in_space = 0xFFFFFFFF;
    std::vector<uint32_t> mdec_in;
    std::deque<uint32_t> mdec_out;
    uint32_t mdec_in_end_words = 0, mdec_out_end_words = 0;
    // CD-ROM data FIFO.
    std::deque<uint32_t> cd_fifo;
    uint32_t cd_sector_words = 512;
    int32_t cd_lba = -1;
    struct Range {
        uint32_t address, bytes;
    };
    std::vector<Range> before_dma, on_dma;
    uint64_t exec_marked_bytes = 0;
    uint64_t dma_stores = 0;    // RAM stores made while a DMA ran
    uint64_t plain_stores = 0;  // RAM stores outside DMA
    std::vector<std::pair<uint32_t, uint32_t>> gpu_notes; // kind, a
    int32_t max_depth_in_service = 0; // DMA depth seen when a service began
};

extern FakeWorld g_fake;

// Reset RAM, fake devices, clock and the units under test.
void fake_reset();
// Run the fake clock n cycles, servicing devices at each next event.
void fake_run(uint64_t n);
uint64_t fake_now();
uint32_t ram_word(uint32_t address);
void set_ram_word(uint32_t address, uint32_t value);
