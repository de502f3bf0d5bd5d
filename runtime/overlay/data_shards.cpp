// Data-shard notes of the memory bus. Shard recording is started only by the
// data-shard recorder, which this build does not have yet, so every note
// sees no recording and does nothing.
#include "overlay/data_shards.h"


void ds_note_read(uint32_t, uint32_t) {}
void ds_note_write(uint32_t, uint32_t) {}
void ds_note_dma_write(void) {}
void ds_note_thread_switch(void) {}
void ds_note_mmio(void) {}
