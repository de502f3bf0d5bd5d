// Data shards: the memory-bus notes of a data-shard recording. Each note
// does nothing unless a recording is running and not poisoned.
#pragma once
#include <stdint.h>

#include "core/exec_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// g_ds_recording (non-zero while a shard is recorded): core/exec_state.h

void ds_note_read(uint32_t address, uint32_t bytes);
void ds_note_write(uint32_t address, uint32_t bytes);
void ds_note_dma_write(void);
void ds_note_thread_switch(void);
void ds_note_mmio(void);

#ifdef __cplusplus
}
#endif
