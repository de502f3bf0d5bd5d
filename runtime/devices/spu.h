// Sound processor register interface (0x1F801C00-0x1F801FFF), sound RAM
// transfers for DMA channel 4 and the audio trace. Voices and mixing are the
// sound side's; here the registers are storage with the status mirror and
// the transfer address.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint32_t spu_read(uint32_t address);
void spu_write(uint32_t address, uint32_t value);
uint32_t spu_ctrl_read(void);
void spu_dma_write(uint32_t word);
uint32_t spu_dma_read(void);
void audio_trace_event(uint32_t kind, uint32_t value, uint32_t address);

/* Audio trace events recorded since start-up. */
extern uint64_t g_audio_trace_events;

#ifdef __cplusplus
}
#endif
