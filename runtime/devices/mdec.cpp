// Idle motion decoder: status reports an empty output FIFO and the DMA
// enables written through the control word; input words are consumed.
#include "devices/mdec.h"

#include "core/bus_ports.h"
#include "core/dma_ports.h"

namespace {

constexpr uint32_t kStatReset = 0x80040000u;  // output FIFO empty, current block 4
uint32_t s_ctrl_dma;                           // control bits 30 (DMA in) and 29 (DMA out)
uint64_t s_words_in;

}  // namespace

extern "C" {

uint32_t mdec_read(uint32_t address) {
    if ((address & 0xFu) == 4) {
        // status bit 28: DMA in request, bit 27: DMA out request
        return kStatReset | ((s_ctrl_dma & (1u << 30)) ? (1u << 28) : 0u);
    }
    return 0;
}

void mdec_write(uint32_t address, uint32_t value) {
    if ((address & 0xFu) == 4) {
        if (value & 0x80000000u) s_ctrl_dma = 0;  // reset
        else s_ctrl_dma = value & (3u << 29);
    } else {
        ++s_words_in;
    }
}

int mdec_dma_write_ready(void) { return 1; }
void mdec_dma_write_word(uint32_t word) {
    (void)word;
    ++s_words_in;
}
uint32_t mdec_dma_write_words(const uint32_t* words, uint32_t count) {
    (void)words;
    s_words_in += count;
    return count;
}
int mdec_dma_read_ready(void) { return 0; }
uint32_t mdec_dma_read_word(void) { return 0; }
void mdec_debug_dma_in_start(uint32_t) {}
void mdec_debug_dma_out_start(uint32_t) {}
void mdec_debug_dma_in_end(uint32_t, uint32_t) {}
void mdec_debug_dma_out_end(uint32_t, uint32_t) {}

}  // extern "C"

namespace {

// Channel 0 feeds the decoder, channel 1 drains it.
int never_ready() { return 0; }
void input_word(uint32_t, uint32_t word) { mdec_dma_write_word(word); }
void lose_word(uint32_t, uint32_t) {}
uint32_t lose_words(const uint32_t*, uint32_t) { return 0; }
uint32_t zero_word() { return 0; }
uint32_t no_block() { return 0; }
void in_start(uint32_t address, int) { mdec_debug_dma_in_start(address); }
void in_end(uint32_t address, uint32_t words, int) { mdec_debug_dma_in_end(address, words); }
void out_start(uint32_t address, int) { mdec_debug_dma_out_start(address); }
void out_end(uint32_t address, uint32_t words, int) { mdec_debug_dma_out_end(address, words); }

const PsxIoPort kIoPort = {"mdec", mdec_read, mdec_write};
const PsxDmaPort kInPort = {"mdec in",  mdec_dma_write_ready, input_word, mdec_dma_write_words, never_ready,
                            zero_word,  no_block,             in_start,   in_end};
const PsxDmaPort kOutPort = {"mdec out", never_ready,        lose_word, lose_words, mdec_dma_read_ready,
                             mdec_dma_read_word, no_block, out_start, out_end};

}  // namespace

extern "C" void mdec_install(void) {
    psx_bus_set_port(PSX_IO_MDEC, &kIoPort);
    dma_set_port(0, &kInPort);
    dma_set_port(1, &kOutPort);
}
