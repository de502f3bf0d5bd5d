// Idle motion decoder: status reports an empty output FIFO and the DMA
// enables written through the control word; input words are consumed.
#include "devices/mdec.h"

namespace {

constexpr uint32_t kStatReset = 0x80040000u;  // output FIFO empty, current block 4
uint32_t s_ctrl_dma;                           // control bits 30 (DMA in) and 29 (DMA out)
uint64_t s_words_in;

}  // namespace

extern "C" {

uint64_t g_mdec_dma_in_words;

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
void mdec_debug_dma_in_end(uint32_t, uint32_t words) { g_mdec_dma_in_words += words; }
void mdec_debug_dma_out_end(uint32_t, uint32_t) {}

}  // extern "C"
