// The decoder's rows in the core: its bus port and DMA channels 0 and 1.
#include "core/bus_ports.h"
#include "core/dma_ports.h"
#include "devices/mdec/mdec.h"

namespace {

// Channel 0 feeds the decoder, channel 1 drains it.
int never_ready() { return 0; }
void input_word(uint32_t, uint32_t word) { mdec_dma_write_word(word); }
void lose_word(uint32_t, uint32_t) {}
// Reports zero words taken, so a block sent towards the decoder on the output channel makes no
// progress.
uint32_t lose_words(uint32_t, const uint32_t*, uint32_t) { return 0; }
// The result can be smaller than count, because the decoder stops taking words as soon as a
// command leaves output to be read.
uint32_t input_words(uint32_t, const uint32_t* words, uint32_t count) { return mdec_dma_write_words(words, count); }
uint32_t zero_word() { return 0; }
uint32_t no_block() { return 0; }
void in_start(uint32_t address, int) { mdec_debug_dma_in_start(address); }
void in_end(uint32_t address, uint32_t words, int) { mdec_debug_dma_in_end(address, words); }
void out_start(uint32_t address, int) { mdec_debug_dma_out_start(address); }
void out_end(uint32_t address, uint32_t words, int) { mdec_debug_dma_out_end(address, words); }

const PsxIoPort kIoPort = {"mdec", mdec_read, mdec_write};
// The direction this channel lacks is filled with stubs that are never ready and yield zero, so
// each slot holds a callable function.
const PsxDmaPort kInPort = {"mdec in",  mdec_dma_write_ready, input_word, input_words, never_ready,
                            zero_word,  no_block,             in_start,   in_end};
const PsxDmaPort kOutPort = {"mdec out", never_ready,        lose_word, lose_words, mdec_dma_read_ready,
                             mdec_dma_read_word, no_block, out_start, out_end};

} // namespace

extern "C" void mdec_install(void)
{
    // The three tables have static storage, so the pointers handed over here stay valid after this
    // function returns.
    psx_bus_set_port(PSX_IO_MDEC, &kIoPort);
    dma_set_port(0, &kInPort);
    dma_set_port(1, &kOutPort);
}
