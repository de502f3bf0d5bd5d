/* Main-RAM stores of translated code that skip the bus accessor when the
   bus would do nothing but count and land them: no hook, trace, journal or
   cache isolation is active (checked once where a run of code starts), and
   the page is neither watched by the code-RAM tracker nor holds code the
   interpreter ran. Everything else takes the accessor. Also the test for
   byte loads read straight from RAM, as the timed byte load does. Plain C. */
#ifndef PSX_CORE_STORE_FAST_H
#define PSX_CORE_STORE_FAST_H

#include <stdint.h>
#include <string.h>

#include "psx_cpu_state.h"
#include "psx_memory.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/dma.h"
#include "core/exec_state.h"
#include "core/render_pass.h"

/* Whether the bus would only count and land a RAM store now. */
static inline __attribute__((always_inline)) int psx_store_plain_now(const CPUState* ctx)
{
    return ctx->write_word == psx_write_word && ctx->write_half == psx_write_half &&
           ctx->write_byte == psx_write_byte && g_overlay_flush_pending_cycles == 0 &&
           (g_psx_render_pass_active | (uint32_t)g_ls_mode | (uint32_t)g_ds_recording |
            (uint32_t)g_psx_track_last_store | (uint32_t)g_parity_trace_armed | (uint32_t)g_card_data_writes_armed |
            (uint32_t)g_dma_exec_depth | (uint32_t)g_host_store_depth) == 0 &&
           (g_memory_sr_ptr == 0 || (*g_memory_sr_ptr & 0x10000u) == 0);
}

/* The host offset in g_psx_ram of a RAM address in the low 2 MiB
   (PSX_RAM_LOW_TEST), 64 bits wide: indexing with it takes no zero
   extension. */
static inline __attribute__((always_inline)) uint64_t psx_ram_off(uint32_t address)
{
    return address & (uint64_t)PSX_RAM_LOW_MASK;
}

/* Whether the RAM page at host offset off is one nothing watches: neither
   bitmap has its bit, read as the page's byte of the map the tracker keeps
   of both. */
static inline __attribute__((always_inline)) int psx_store_off_plain(uint64_t off)
{
    return g_dirty_ram_store_page_map[off >> DIRTY_RAM_PAGE_SHIFT] == 0;
}

/* Whether a store to address lands in a RAM page nothing watches; then
   psx_store_land puts it there. The interpreter's form, in 32-bit steps:
   its loop measured faster so than through psx_store_off_plain. */
static inline __attribute__((always_inline)) int psx_store_page_plain(uint32_t address)
{
    if (!psx_ram_plain(address))
        return 0;
    const uint32_t page = (address & g_psx_ram_mask) >> DIRTY_RAM_PAGE_SHIFT;
    return (((g_dirty_ram_store_watch_bitmap[page >> 5] | g_dirty_ram_exec_page_bitmap[page >> 5]) >> (page & 31u)) &
            1u) == 0;
}

/* psx_store_page_plain with the address test of translated bodies
   (psx_body_ram: one test, conservative, the low 2 MiB only), which also
   turns away an address not aligned by align (0, 1 or 3) to the slow path. */
static inline __attribute__((always_inline)) int psx_store_page_fast(uint32_t address, uint32_t align)
{
    return (address & (PSX_RAM_LOW_TEST | align)) == 0 && psx_store_off_plain(psx_ram_off(address));
}

/* psx_store_page_fast with the page map read off ram, the body's
   PSX_BODY_RAM_BASE. */
static inline __attribute__((always_inline)) int psx_store_page_at(const uint8_t* ram, uint32_t address, uint32_t align)
{
    return (address & (PSX_RAM_LOW_TEST | align)) == 0 &&
           ram[DIRTY_RAM_MAP_AT + (psx_ram_off(address) >> DIRTY_RAM_PAGE_SHIFT)] == 0;
}

/* Word stores that follow one another off one base register, their plain
   path tested once: lo and hi the lowest and highest of their addresses,
   all of them apart by multiples of 4, so that one page nothing watches
   with lo aligned in RAM holds them all. Then n stores are counted, pc (the
   last one's) is the store PC, and the host address of lo is returned for
   them to land through; 0: nothing done, each store goes its own way. */
static inline __attribute__((always_inline)) uint8_t* psx_store_span_at(uint8_t* ram, uint32_t lo, uint32_t hi,
                                                                        uint32_t pc, uint32_t n)
{
    if (((lo ^ hi) >> DIRTY_RAM_PAGE_SHIFT) != 0 || !psx_store_page_at(ram, lo, 3u))
        return 0;
    g_debug_last_store_pc = pc;
    g_guest_store_count += n;
    return ram + psx_ram_off(lo);
}
static inline __attribute__((always_inline)) uint8_t* psx_store_span_fast(uint32_t lo, uint32_t hi, uint32_t pc,
                                                                          uint32_t n)
{
    return psx_store_span_at(PSX_RAM_BASE, lo, hi, pc, n);
}

/* Whether a byte load from plain RAM may read it directly now (no read
   watch, no DMA in progress), as psx_cyc_load_byte decides. */
static inline __attribute__((always_inline)) int psx_ram_byte_direct_ok(void)
{
    return g_ram_read_watch_active == 0 && g_dma_exec_depth <= 0;
}

/* A plain store landed uncounted: translated code counts a run's stores
   once, with its last. */
static inline __attribute__((always_inline)) void psx_store_put(uint32_t address, uint32_t value, uint32_t bytes)
{
    memcpy(PSX_RAM_BASE + (address & g_psx_ram_mask), &value, bytes);
}

static inline __attribute__((always_inline)) void psx_store_land(uint32_t address, uint32_t value, uint32_t bytes)
{
    ++g_guest_store_count;
    psx_store_put(address, value, bytes);
}

/* psx_store_put of an address psx_store_page_fast passed, ram the body's
   PSX_BODY_RAM_BASE. */
static inline __attribute__((always_inline)) void psx_body_store_put(uint8_t* ram, uint32_t address, uint32_t value,
                                                                     uint32_t bytes)
{
    memcpy(ram + psx_ram_off(address), &value, bytes);
}

static inline __attribute__((always_inline)) void psx_body_store_land(uint8_t* ram, uint32_t address, uint32_t value,
                                                                      uint32_t bytes)
{
    ++g_guest_store_count;
    psx_body_store_put(ram, address, value, bytes);
}

#endif /* PSX_CORE_STORE_FAST_H */
