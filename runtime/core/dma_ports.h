/* The devices behind the DMA channels: 0 MDEC in, 1 MDEC out, 2 GPU,
   3 CD-ROM, 4 SPU. Each device installs a row for its channel; an empty
   channel has nothing behind it: never ready, words written are lost,
   words read are 0. The DMA controller's own channels (5, the expansion
   port, and 6, the ordering-table clear) need no device. Plain C. */
#ifndef PSX_CORE_DMA_PORTS_H
#define PSX_CORE_DMA_PORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_DMA_DEVICE_CHANNELS 5u

/* A complete row: every entry set. */
typedef struct PsxDmaPort {
    const char* name;
    /* From RAM to the device. source: the RAM address the word came from. */
    int (*write_ready)(void);
    void (*write_word)(uint32_t source, uint32_t word);
    /* A contiguous run of words, words[k] from RAM address source + 4k;
       returns how many the device took. */
    uint32_t (*write_words)(uint32_t source, const uint32_t* words, uint32_t count);
    /* From the device to RAM. */
    int (*read_ready)(void);
    uint32_t (*read_word)(void);
    /* Words of a transfer whose block size reads 0 (a CD-ROM sector). */
    uint32_t (*block_words)(void);
    /* A transfer began or ended at address (the channel's address at that
       point), moving words in the given direction. */
    void (*note_start)(uint32_t address, int to_device);
    void (*note_end)(uint32_t address, uint32_t words, int to_device);
} PsxDmaPort;

/* Null empties the channel. */
void dma_set_port(uint32_t channel, const PsxDmaPort* port);
void dma_reset_ports(void);
/* The row in place (the empty row when none); never null below
   PSX_DMA_DEVICE_CHANNELS. */
const PsxDmaPort* dma_port(uint32_t channel);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_DMA_PORTS_H */
