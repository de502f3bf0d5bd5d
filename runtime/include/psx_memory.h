/* The guest memory bus: main RAM, scratchpad, BIOS ROM, the I/O page, the
   cache-control word and the two mod arenas, reached through the six
   CPUState accessors, the host writers and the peeks. Also the RAM-size
   geometry and the arena allocators. Plain C: generated code includes it. */
#ifndef PSX_MEMORY_H
#define PSX_MEMORY_H

#include <stddef.h>
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- storage geometry ---- */
#define PSX_RAM_CAPACITY 0x800000u     /* 8 MiB backing store */
#define PSX_SCRATCHPAD_BYTES 0x400u
#define PSX_BIOS_ROM_BYTES 0x80000u
#define PSX_MOD_MEMORY_BYTES 0x100000u
#define PSX_MOD_GPU_DMA_MEMORY_BYTES 0x800000u

/* Main RAM for the inline RAM path of generated code; always 8 MiB behind it.
   Addressable bytes are g_psx_ram_size; every RAM address is masked with
   g_psx_ram_mask (0x1FFFFF for 2 MiB, 0x7FFFFF for 8 MiB). */
extern uint8_t* const g_psx_ram;
/* The array g_psx_ram points at. Generated code (built with PSX_RAM_DIRECT)
   indexes it by name through PSX_RAM_BASE: no pointer to load first. */
extern uint8_t g_psx_ram_cells[];
#ifdef PSX_RAM_DIRECT
#define PSX_RAM_BASE g_psx_ram_cells
#else
#define PSX_RAM_BASE g_psx_ram
#endif
extern uint32_t g_psx_ram_size;
extern uint32_t g_psx_ram_mask;

/* The first 2 MiB of main RAM sit at the same offsets at either size, so
   translated code's inline paths, which take only addresses there (bits
   21-28 and 30 clear: PSX_RAM_LOW_TEST), mask with a constant and read no
   mask. The 2 MiB mirrors and the upper 6 MiB of the 8 MiB size take the
   bus. */
#define PSX_RAM_LOW_TEST 0x5FE00000u
#define PSX_RAM_LOW_MASK 0x1FFFFFu

/* The cells' address for those inline paths, as a value the compiler
   cannot rebuild: a body takes it once and keeps it (in a register or its
   frame) where each access took a lea of its own, and reaches the page map
   behind the cells (dirty_ram.h) off it too. */
#if defined(PSX_RAM_DIRECT) && defined(__x86_64__) && defined(__PIE__) && defined(__GNUC__) && !defined(__clang__)
static inline __attribute__((always_inline)) uint8_t* psx_body_ram_base(void)
{
    uint8_t* p;
    __asm__("lea g_psx_ram_cells(%%rip), %0" : "=r"(p));
    if (!p)
        __builtin_unreachable();
    return p;
}
#define PSX_BODY_RAM_BASE psx_body_ram_base()
#else
#define PSX_BODY_RAM_BASE PSX_RAM_BASE
#endif

/* Whether an access at address is a plain main-RAM access (KSEG2 is not:
   the bus answers it): the one test of every inline RAM path. */
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
static inline int psx_ram_plain(uint32_t address)
{
    return (address & 0x1F800000u) == 0 && address < 0xC0000000u;
}

/* Guest PC of the last store instruction; translated code writes it before
   every store. */
extern uint32_t g_debug_last_store_pc;

/* The CPU's status register as the bus reads it (cache isolation), or null. */
extern uint32_t* g_memory_sr_ptr;

/* ---- guest accessors (installed in CPUState) ---- */
uint32_t psx_read_word(uint32_t address);
uint16_t psx_read_half(uint32_t address);
uint8_t psx_read_byte(uint32_t address);
void psx_write_word(uint32_t address, uint32_t value);
void psx_write_half(uint32_t address, uint16_t value);
void psx_write_byte(uint32_t address, uint8_t value);

/* A CPU state as the machine starts it: zero-filled, the six accessors
   above installed, no load pending. */
struct CPUState;
void psx_cpu_state_reset(struct CPUState* ctx);

/* Same behaviour under a second name. */
uint32_t psx_guest_read_word(uint32_t address);
uint16_t psx_guest_read_half(uint32_t address);
uint8_t psx_guest_read_byte(uint32_t address);

/* ---- host access on the guest's behalf ---- */
void psx_host_write_word(uint32_t address, uint32_t value);
void psx_host_write_half(uint32_t address, uint16_t value);
void psx_host_write_byte(uint32_t address, uint8_t value);

/* Side-effect-free aligned word read of RAM, scratchpad or BIOS ROM only;
   1 and *out (when non-null) on success, 0 otherwise. */
int psx_peek_word(uint32_t address, uint32_t* out);
/* Raw word read without the load/store hooks and data-shard notes. */
uint32_t psx_peek_word_untraced(uint32_t address);

/* ---- raw decoding without hooks ---- */
uint32_t psx_read_word_raw(uint32_t address);
uint16_t psx_read_half_raw(uint32_t address);
uint8_t psx_read_byte_raw(uint32_t address);
void psx_write_word_raw(uint32_t address, uint32_t value);
void psx_write_half_raw(uint32_t address, uint16_t value);
void psx_write_byte_raw(uint32_t address, uint8_t value);

/* ---- CPU byte and halfword stores ----
   The CPU drives its whole register onto the bus for SB and SH; a 32-bit
   I/O register (memory control, interrupts, DMA, root counters) takes that
   whole value, shifted to the addressed lane. Narrow stores to the I/O page
   go through psx_io_store_narrow, which hands the register to the bus
   around the accessor call; everything else is the plain accessor. */
void psx_io_store_narrow(struct CPUState* ctx, uint32_t address, uint32_t value, uint32_t width);
static inline void psx_cpu_store_byte(struct CPUState* ctx, uint32_t address, uint32_t value) {
    if (__builtin_expect((address & 0x1FFFF000u) == 0x1F801000u, 0)) psx_io_store_narrow(ctx, address, value, 1);
    else ctx->write_byte(address, (uint8_t)value);
}
static inline void psx_cpu_store_half(struct CPUState* ctx, uint32_t address, uint32_t value) {
    if (__builtin_expect((address & 0x1FFFF000u) == 0x1F801000u, 0)) psx_io_store_narrow(ctx, address, value, 2);
    else ctx->write_half(address, (uint16_t)value);
}

/* Read cycles of one access of `bytes` (4, 2 or 1) to an expansion region
   (1: 0x1F000000-0x1F7FFFFF, 2: 0x1F802000-0x1F803FFF, 3: 0x1FA00000-
   0x1FBFFFFF) as its memory-control delay/size register sets them: one bus
   cycle of (read delay + 1) clocks per unit of the bus width (8 or 16
   bits). 0 for any other address. */
uint32_t memory_expansion_read_cycles(uint32_t phys, uint32_t bytes);

/* ---- I/O page tables ---- */
uint32_t mmio_read32(uint32_t phys);
void mmio_write32(uint32_t phys, uint32_t value);
void mmio_write16(uint32_t phys, uint32_t value);
/* One I/O write of width 4, 2 or anything else (the byte table). */
void render_pass_mmio_write(uint32_t phys, uint32_t value, uint32_t width);
void interrupt_write_mask_masked(uint32_t bits, uint32_t lane_mask, uint32_t width);

/* ---- lifecycle and host helpers ---- */
/* Resets guest memory and loads the 512 KiB BIOS image; a missing or short
   file ends the process with code 1. */
void memory_init(const char* bios_path);
uint8_t* memory_get_ram_ptr(void);
uint8_t* memory_get_scratchpad_ptr(void);
uint32_t memory_get_ram_bytes(void);
const uint8_t* memory_get_bios_rom_ptr(void);
void memory_clear_low_boot_scratch(void);
void memory_set_sr_ptr(uint32_t* sr);
uint32_t memory_get_sr(void);
uint32_t memory_get_bios_checksum(void);
uint32_t memory_get_cache_ctrl(void);

typedef struct PsxImaskTraceRecord {
    uint32_t old_mask;
    uint32_t new_mask;
    uint32_t func;
    uint32_t store_pc;
    uint8_t width_bits;
    uint8_t bit7_set;
    uint8_t bit7_cleared;
    uint8_t in_exception;
} PsxImaskTraceRecord;
#define PSX_IMASK_TRACE_SIZE 4096u
const PsxImaskTraceRecord* memory_get_imask_trace(uint32_t* next_out, uint64_t* total_out);
uint32_t memory_get_imask_bit7_set_count(void);
uint32_t memory_get_imask_bit7_clear_count(void);

typedef struct PsxGameWordStore {
    uint64_t seq;
    uint32_t value, old_value, store_pc, dma_depth, dma_ch, dma_madr, dma_bcr, frame;
} PsxGameWordStore;
extern PsxGameWordStore g_d44_ring[32];
extern uint64_t g_d44_seq;

/* ---- counters (diagnostics) ---- */
extern uint64_t g_guest_store_count;
extern int32_t g_psx_track_last_store;
extern uint32_t g_guest_last_store_addr;
extern uint32_t g_guest_last_store_val;
extern uint64_t g_mmio_access_count;
/* Of those, reads that leave the device as it was and whose value changes
   only at a device event or a guest write (idle skip may jump a loop that
   polls them up to the next event). */
extern uint64_t g_mmio_pure_read_count;
extern uint64_t g_kseg2_ignored_reads;
extern uint64_t g_kseg2_ignored_writes;
extern uint64_t g_vblank_ack_count;
extern int32_t g_host_store_depth;
/* g_io_openbus_reads / g_io_openbus_writes are shared with DMA (core/dma.h). */

/* Interrupt status and mask (defined by the interrupt controller); the bus
   reads them and changes them through its acknowledge and masked writes. */
extern uint32_t i_stat;
extern uint32_t i_mask;

/* ---- RAM size (chosen once per boot inside memory_init) ---- */
int psx_mod_set_main_ram_8mb(int on);
void psx_ram_reset_size_request(void);
void psx_ram_apply_size_request(void);
int psx_ram_8mb_active(void);

/* ---- mod arenas ---- */
/* Bump allocators; 0 on failure. Return the KSEG0 address of the block. */
uint32_t psx_mod_memory_alloc(uint32_t size, uint32_t align);
uint32_t psx_mod_gpu_dma_memory_alloc(uint32_t size, uint32_t align);
uint32_t psx_mod_memory_used(void);
uint32_t psx_mod_gpu_dma_memory_used(void);
uint32_t psx_mod_gpu_dma_resolve_address(uint32_t address);
int psx_mod_gpu_dma_memory_contains(uint32_t address, uint32_t length);
uint32_t psx_gpu_packet_key(uint32_t address);

uint32_t psx_mod_memory_snapshot_bytes(void);
uint32_t psx_mod_memory_layout_cookie(void);
void psx_mod_memory_snapshot_write(uint8_t* buffer);
int psx_mod_memory_snapshot_validate(const uint8_t* buffer, uint32_t size);
int psx_mod_memory_snapshot_read(const uint8_t* buffer, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif /* PSX_MEMORY_H */
