// Data shards: memoised calls of guest functions. A recording notes every
// byte a call reads and writes (fed by the memory bus); a later call with
// the same argument registers whose read bytes are unchanged gets the
// recorded writes, registers and cycles instead of running. Shards persist
// as ".dss" files under "<cache root>/<game>/datashards".
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "core/exec_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// g_ds_recording (non-zero while a shard is recorded): core/exec_state.h

// Sets and creates the shard directory (nothing when either is null).
void ds_init(const char* root, const char* game);
void ds_set_enabled(int32_t flag);
// Drops every shard held in memory, the loaded-key list, a running
// recording and the statistics; the directory and the switch stay.
void ds_clear(void);

// 1: replayed (cpu->pc = ra, the caller continues); 0: the function runs.
int32_t psx_datashard_enter(CPUState* cpu, uint32_t key);
void psx_datashard_ret(CPUState* cpu);

// Memory-bus notes; each does nothing unless recording and not poisoned.
void ds_note_read(uint32_t address, uint32_t bytes);
void ds_note_write(uint32_t address, uint32_t bytes);
void ds_note_dma_write(void);
void ds_note_thread_switch(void);
void ds_note_mmio(void);

// The statistics as JSON members without braces; returns the length.
size_t ds_stats_json(char* buffer, size_t size);

#ifdef __cplusplus
}
#endif
