// Motion decoder register interface (0x1F801820 data/command, 0x1F801824
// status/control) and its DMA channel 0/1 services. Decoding is the movie
// side's; here input is accepted and no output is produced.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Installs the decoder's rows in the core (bus, DMA channels 0 and 1).
void mdec_install(void);
uint32_t mdec_read(uint32_t address);
void mdec_write(uint32_t address, uint32_t value);
int mdec_dma_write_ready(void);
void mdec_dma_write_word(uint32_t word);
uint32_t mdec_dma_write_words(const uint32_t* words, uint32_t count);
int mdec_dma_read_ready(void);
uint32_t mdec_dma_read_word(void);
void mdec_debug_dma_in_start(uint32_t address);
void mdec_debug_dma_out_start(uint32_t address);
void mdec_debug_dma_in_end(uint32_t address, uint32_t words);
void mdec_debug_dma_out_end(uint32_t address, uint32_t words);

#ifdef __cplusplus
}
#endif
