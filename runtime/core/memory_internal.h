// Bus internals shared by the bus units (decoding, I/O page, arenas,
// render-pass journal, code-RAM tracking). Not for other subsystems.
#pragma once
#include <stdint.h>
#include <string.h>

#include "psx_memory.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "guest memory is stored little-endian");

// Little-endian loads and stores on host bytes (unaligned-safe).
static inline uint32_t mem_ld32(const uint8_t* p) { uint32_t v; memcpy(&v, p, 4); return v; }
static inline uint16_t mem_ld16(const uint8_t* p) { uint16_t v; memcpy(&v, p, 2); return v; }
static inline void mem_st32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
static inline void mem_st16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
static inline uint32_t mem_ld(const uint8_t* p, uint32_t width) {
    return width == 4 ? mem_ld32(p) : width == 2 ? mem_ld16(p) : p[0];
}
static inline void mem_st(uint8_t* p, uint32_t value, uint32_t width) {
    if (width == 4) mem_st32(p, value);
    else if (width == 2) mem_st16(p, (uint16_t)value);
    else p[0] = (uint8_t)value;
}

extern "C" {

// Arena windows of the bus. Read: 1 and *value when [offset, offset+width)
// lies inside the allocated bytes. Write: 1 when stored.
int mod_arena_read(uint32_t offset, uint32_t width, uint32_t* value);
int mod_arena_write(uint32_t offset, uint32_t value, uint32_t width);
int mod_gpu_dma_arena_read(uint32_t offset, uint32_t width, uint32_t* value);
int mod_gpu_dma_arena_write(uint32_t offset, uint32_t value, uint32_t width);

// The arena bytes and their used counts (gpu_dma 0: mod arena, 1: GPU-DMA arena).
uint8_t* mod_arena_bytes(int gpu_dma);
uint32_t mod_arena_used(int gpu_dma);

// I/O page access after the bus decoded phys into 0x1F801000-0x1F803FFF.
uint32_t mmio_read(uint32_t phys, uint32_t width);
void mmio_write(uint32_t phys, uint32_t value, uint32_t width);
// memory_init's reset of the I/O page storage (memory control, RAM size,
// interrupt status and mask).
void memory_mmio_reset(void);

// The store of a cache-isolated write (status register bit 16): instruction
// cache tag update and the scratchpad copy when cache control asks for it.
void memory_isolated_store(uint32_t address, uint32_t value, uint32_t width);
// 1 when the status register isolates the cache and neither DMA nor a host
// writer is storing.
int memory_cache_isolated_for_guest(void);

// Code-RAM tracking hooks of the RAM write path.
void dirty_ram_note_ram_store(uint32_t offset, uint32_t value, uint32_t width);
}
