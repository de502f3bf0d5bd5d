// The guest memory bus: storage of RAM, scratchpad and BIOS ROM, address
// decoding for every width, the public accessors with their load/store-log
// and data-shard hooks, the host writers, peeks, the RAM write path with its
// tracking (the title's store rules are asked of core/title.h), and
// memory_init.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "core/bus_ports.h"
#include "core/device_rows.h"
#include "core/memory_deps.h"
#include "core/memory_internal.h"
#include "core/dirty_ram.h"
#include "core/render_pass_journal.h"
#include "core/title.h"

// Main RAM under the name generated code indexes it by (psx_memory.h), with
// the slack below, and behind it the dirty-page map (dirty_ram.h).
extern "C" {
alignas(64) uint8_t g_psx_ram_cells[DIRTY_RAM_MAP_AT + DIRTY_RAM_PAGES];
}

namespace {

// Four bytes of slack behind RAM, scratchpad and ROM: translated code has no
// alignment checks, so a misaligned word at the last offset of a buffer must
// not reach host memory beyond it. No aligned guest address reaches the slack.
constexpr uint32_t kSlack = 4;
// Keeps the dirty-page map behind the slack, so a misaligned access at the end of RAM cannot touch
// a map entry.
static_assert(DIRTY_RAM_MAP_AT >= PSX_RAM_CAPACITY + kSlack);
// Binding a sized reference, not a pointer, makes sizeof ram cover RAM and slack alone; the memset
// in memory_init depends on this to leave the map behind it untouched.
uint8_t (&ram)[PSX_RAM_CAPACITY + kSlack] = reinterpret_cast<uint8_t (&)[PSX_RAM_CAPACITY + kSlack]>(g_psx_ram_cells);
alignas(64) uint8_t scratchpad[PSX_SCRATCHPAD_BYTES + kSlack];
alignas(64) uint8_t bios_rom[PSX_BIOS_ROM_BYTES + kSlack];

uint32_t cache_ctrl;
uint32_t s_bios_checksum;
// Set while a logged access performs its raw read or write, so public accesses nested inside it
// are not logged as well.
int32_t s_ls_op_active;

constexpr uint32_t kCacheCtrlAddr = 0xFFFE0130u;

// Accepts the low 8 MB of each segment below 0xC0000000. Masking then folds mirrors: with the 2 MB
// mask, 0x80210000 becomes offset 0x10000.
inline bool is_ram(uint32_t a) { return a < 0xC0000000u && (a & 0x1F800000u) == 0; }

// Decoding shared by every width for everything that is not plain RAM.
uint32_t read_decoded(uint32_t a, uint32_t w) {
    // Must precede the next test, which would otherwise swallow this address. Byte and halfword
    // reads of it do end there and count as ignored.
    if (a == kCacheCtrlAddr && w == 4) return cache_ctrl;
    if (a > 0xBFFFFFFFu) {
        ++g_kseg2_ignored_reads;
        return 0;
    }
    const uint32_t phys = a & 0x1FFFFFFFu;
    uint32_t v = 0;
    // The caller has already taken out RAM, so phys is at least 0x00800000 here and the
    // subtraction cannot wrap.
    if (phys < 0x01000000u) {  // 0x00800000-0x00FFFFFF: GPU-DMA arena window
        return mod_gpu_dma_arena_read(phys - 0x00800000u, w, &v) ? v : 0;
    }
    if (phys < 0x1F000000u) return 0;
    if (phys < 0x1F800000u) {
        if (mod_arena_read(phys - 0x1F000000u, w, &v)) return v;
        // Where the arena has no bytes, the expansion region reads as all ones at the access
        // width.
        return w == 4 ? 0xFFFFFFFFu : w == 2 ? 0xFFFFu : 0xFFu;
    }
    if (phys < 0x1F800400u) return mem_ld(scratchpad + (phys & 0x3FFu), w);
    if (phys >= 0x1F801000u && phys < 0x1F804000u) return mmio_read(phys, w);
    if (phys >= 0x1FC00000u && phys < 0x1FC80000u) return mem_ld(bios_rom + (phys & 0x7FFFFu), w);
    return 0;
}

template <uint32_t w>
inline uint32_t read_raw(uint32_t a) {
    if (is_ram(a)) {
        const uint32_t p = a & g_psx_ram_mask;
        const uint32_t v = mem_ld(ram + p, w);
        // The watch sees word reads only, which is why psx_read_word tests the flag before its
        // fast path and the narrower readers do not.
        if (w == 4 && g_ram_read_watch_active) g_psx_diag->debug_server_trace_ram_read_watch(p, v);
        return v;
    }
    return read_decoded(a, w);
}

template <uint32_t w>
void ram_store(uint32_t p, uint32_t value) {
    // When the title's rule takes the store, nothing further happens here: no trace, no dirty note
    // and no write to RAM.
    if (w == 4 && __builtin_expect(psx_title_store_watched(p, g_debug_last_store_pc), 0) &&
        psx_title_ram_word_store(p, value, g_debug_last_store_pc))
        return;
    // Words stored during a DMA transfer are attributed to the code that started it, if known, and
    // not to the last CPU store.
    const uint32_t writer =
        (g_dma_exec_depth > 0 && g_dma_initiator_pc != 0) ? g_dma_initiator_pc : g_debug_last_store_pc;
    if (g_parity_trace_armed) g_psx_diag->parity_trace_note_write(p, w, writer);
    if (g_card_data_writes_armed) (void)g_psx_diag->card_data_writes_check(p, value, w);
    // The note comes before mem_st, while RAM still holds the old bytes.
    dirty_ram_note_ram_store(p, value, w);
    if (g_dma_exec_depth > 0 || g_host_store_depth > 0) g_psx_precision->invalidate_word(p);
    mem_st(ram + p, value, w);
}

template <uint32_t w>
void write_raw(uint32_t a, uint32_t value) {
    // Counts every store that arrives, including those that are isolated, ignored or dropped
    // below.
    ++g_guest_store_count;
    if (g_psx_track_last_store) {
        if (w == 4) {
            g_guest_last_store_addr = a;
            g_guest_last_store_val = value;
        } else {
            // A narrow store clears the record, so an older word store cannot pass for the latest
            // one.
            g_guest_last_store_addr = 0xFFFFFFFFu;
        }
    }
    // Isolation is tested ahead of all decoding: while it holds, a guest store reaches neither RAM
    // nor I/O, nor the cache control register.
    if (memory_cache_isolated_for_guest()) {
        memory_isolated_store(a, value, w);
        return;
    }
    if (w == 4 && a == kCacheCtrlAddr) {
        cache_ctrl = value;
        return;
    }
    if (a > 0xBFFFFFFFu) {
        ++g_kseg2_ignored_writes;
        return;
    }
    // Addresses from 0xC0000000 up have returned above, so this mask alone decides what is RAM.
    if ((a & 0x1F800000u) == 0) {
        ram_store<w>(a & g_psx_ram_mask, value);
        return;
    }
    // Addresses that match no branch, the BIOS ROM among them, drop the store without an error.
    const uint32_t phys = a & 0x1FFFFFFFu;
    if (phys < 0x01000000u) {
        (void)mod_gpu_dma_arena_write(phys - 0x00800000u, value, w);
    } else if (phys >= 0x1F000000u && phys < 0x1F800000u) {
        (void)mod_arena_write(phys - 0x1F000000u, value, w);
    } else if (phys >= 0x1F800000u && phys < 0x1F800400u) {
        if (g_dma_exec_depth > 0 || g_host_store_depth > 0) g_psx_precision->invalidate_word(phys);
        mem_st(scratchpad + (phys & 0x3FFu), value, w);
    } else if (phys >= 0x1F801000u && phys < 0x1F804000u) {
        mmio_write(phys, value, w);
    }
}

template <uint32_t w>
uint32_t public_read(uint32_t a) {
    // In mode 2 the hook supplies the value and the bus is not read here.
    if (g_ls_mode == 2) return g_psx_overlay->ls_read_hook(a, w, 0);
    if (g_ds_recording && g_dma_exec_depth == 0 && !psx_get_in_exception()) g_psx_overlay->ds_note_read(a, w);
    // In mode 1 the real read comes first and the hook then receives its value; the hook's result
    // is what the caller gets. Inside an exception the value is returned without the hook. DMA
    // accesses skip this branch altogether.
    if (g_ls_mode == 1 && !s_ls_op_active && !g_ls_suppress_record && g_dma_exec_depth < 1) {
        s_ls_op_active = 1;
        const uint32_t v = read_raw<w>(a);
        s_ls_op_active = 0;
        return psx_get_in_exception() ? v : g_psx_overlay->ls_read_hook(a, w, v);
    }
    return read_raw<w>(a);
}

template <uint32_t w>
inline void public_write(uint32_t a, uint32_t value) {
    // Cycles still owed by overlay code are settled before the store can have any effect.
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    // During a render pass the store goes to the journal and nothing below runs, neither logging
    // nor the raw write.
    if (g_psx_render_pass_active) {
        render_pass_store(a, value, w);
        return;
    }
    if (g_ls_mode == 2) {
        g_psx_overlay->ls_write_hook(a, w, value);
        return;
    }
    if (g_ds_recording) {
        if (g_dma_exec_depth < 1) {
            if (!psx_get_in_exception()) g_psx_overlay->ds_note_write(a, w);
        } else {
            g_psx_overlay->ds_note_dma_write();
        }
    }
    if (g_ls_mode == 1 && !s_ls_op_active && !g_ls_suppress_record && g_dma_exec_depth < 1) {
        // Unlike a read, a write is reported before it is performed; inside an exception it is
        // performed but not reported.
        if (!psx_get_in_exception()) g_psx_overlay->ls_write_hook(a, w, value);
        s_ls_op_active = 1;
        write_raw<w>(a, value);
        s_ls_op_active = 0;
        return;
    }
    write_raw<w>(a, value);
}

}  // namespace

extern "C" {

uint8_t* const g_psx_ram = ram;
// Size and mask describe the same 2 MB (0x200000 - 1 = 0x1FFFFF) and must change together:
// psx_peek_word checks against the size, while the accessors fold with the mask.
uint32_t g_psx_ram_size = 0x200000u;
uint32_t g_psx_ram_mask = 0x1FFFFFu;
uint32_t g_debug_last_store_pc;
uint32_t* g_memory_sr_ptr;

uint64_t g_guest_store_count;
int32_t g_psx_track_last_store;
uint32_t g_guest_last_store_addr = 0xFFFFFFFFu;
uint32_t g_guest_last_store_val;
uint64_t g_mmio_access_count;
uint64_t g_mmio_pure_read_count;
uint64_t g_kseg2_ignored_reads;
uint64_t g_kseg2_ignored_writes;
// A depth and not a flag, so that nested host writes keep the host state until the outermost one
// ends.
int32_t g_host_store_depth;

// ---- public accessors ----
uint32_t psx_read_word(uint32_t a) {
    // With no log, recording or watch active, a RAM read needs just the mask and the load. A new
    // read hook in the slow path needs its switch tested here too, or RAM reads will bypass it.
    if (is_ram(a) && !(g_ls_mode | g_ds_recording | g_ram_read_watch_active)) return mem_ld32(ram + (a & g_psx_ram_mask));
    return public_read<4>(a);
}
uint16_t psx_read_half(uint32_t a) {
    if (is_ram(a) && !(g_ls_mode | g_ds_recording)) return mem_ld16(ram + (a & g_psx_ram_mask));
    return (uint16_t)public_read<2>(a);
}
uint8_t psx_read_byte(uint32_t a) {
    if (is_ram(a) && !(g_ls_mode | g_ds_recording)) return ram[a & g_psx_ram_mask];
    return (uint8_t)public_read<1>(a);
}
void psx_write_word(uint32_t a, uint32_t v) { public_write<4>(a, v); }
void psx_write_half(uint32_t a, uint16_t v) { public_write<2>(a, v); }
void psx_write_byte(uint32_t a, uint8_t v) { public_write<1>(a, v); }

void psx_cpu_state_reset(CPUState* ctx) {
    // Clearing has to come first, as it would wipe the accessor pointers set below.
    memset(ctx, 0, sizeof *ctx);
    ctx->read_word = psx_read_word;
    ctx->write_word = psx_write_word;
    ctx->read_half = psx_read_half;
    ctx->write_half = psx_write_half;
    ctx->read_byte = psx_read_byte;
    ctx->write_byte = psx_write_byte;
    ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
}

uint32_t psx_guest_read_word(uint32_t a) { return psx_read_word(a); }
uint16_t psx_guest_read_half(uint32_t a) { return psx_read_half(a); }
uint8_t psx_guest_read_byte(uint32_t a) { return psx_read_byte(a); }

void psx_host_write_word(uint32_t a, uint32_t v) {
    // The raised depth turns off cache isolation for this store, so a host write lands in memory
    // even while the guest has its cache isolated. It also makes the RAM and scratchpad paths
    // invalidate the word's precision entry.
    ++g_host_store_depth;
    public_write<4>(a, v);
    --g_host_store_depth;
}
void psx_host_write_half(uint32_t a, uint16_t v) {
    ++g_host_store_depth;
    public_write<2>(a, v);
    --g_host_store_depth;
}
void psx_host_write_byte(uint32_t a, uint8_t v) {
    ++g_host_store_depth;
    public_write<1>(a, v);
    --g_host_store_depth;
}

// ---- raw ----
uint32_t psx_read_word_raw(uint32_t a) { return read_raw<4>(a); }
uint16_t psx_read_half_raw(uint32_t a) { return (uint16_t)read_raw<2>(a); }
uint8_t psx_read_byte_raw(uint32_t a) { return (uint8_t)read_raw<1>(a); }
void psx_write_word_raw(uint32_t a, uint32_t v) { write_raw<4>(a, v); }
void psx_write_half_raw(uint32_t a, uint16_t v) { write_raw<2>(a, v); }
void psx_write_byte_raw(uint32_t a, uint8_t v) { write_raw<1>(a, v); }

// ---- peeks ----
int psx_peek_word(uint32_t a, uint32_t* out) {
    // Unlike the accessors, this refuses what it cannot read without side effects: I/O, arenas,
    // misaligned addresses and the top segment return 0 and leave *out unchanged.
    if (a > 0xBFFFFFFFu || (a & 3u)) return 0;
    const uint32_t phys = a & 0x1FFFFFFFu;
    const uint8_t* src;
    if ((a & 0x1F800000u) == 0) {
        const uint32_t p = phys & g_psx_ram_mask;
        if (p + 4 > g_psx_ram_size) return 0;
        src = ram + p;
    } else if (phys >= 0x1F800000u && phys < 0x1F800400u) {
        src = scratchpad + (phys - 0x1F800000u);
    } else if (phys >= 0x1FC00000u && phys < 0x1FC80000u) {
        src = bios_rom + (phys - 0x1FC00000u);
    } else {
        return 0;
    }
    // out may be null when the caller only asks whether the address can be peeked.
    if (out) *out = mem_ld32(src);
    return 1;
}
uint32_t psx_peek_word_untraced(uint32_t a) { return read_raw<4>(a); }

// ---- lifecycle and host helpers ----
void memory_init(const char* bios_path) {
    psx_ram_apply_size_request();
    memset(ram, 0, sizeof ram);
    memset(scratchpad, 0, sizeof scratchpad);
    memory_mmio_reset();
    dirty_ram_reset_for_boot();
    psx_kernel_bless_reset_for_boot();

    FILE* f = fopen(bios_path, "rb");
    if (!f) {
        fprintf(stderr, "FATAL: cannot open BIOS file: %s\n", bios_path);
        exit(1);
    }
    const size_t got = fread(bios_rom, 1, PSX_BIOS_ROM_BYTES, f);
    fclose(f);
    // A short file is fatal; of a longer one, only the first PSX_BIOS_ROM_BYTES are used.
    if (got < PSX_BIOS_ROM_BYTES) {
        fprintf(stderr, "FATAL: BIOS file %s is %zu bytes (expected %d)\n", bios_path, got, (int)PSX_BIOS_ROM_BYTES);
        exit(1);
    }
    uint32_t sum = 0;
    // Sum of the little-endian words modulo 2^32: 0xFFFFFFFF and 2 would add up to 1.
    for (uint32_t i = 0; i < PSX_BIOS_ROM_BYTES; i += 4) sum += mem_ld32(bios_rom + i);
    s_bios_checksum = sum;
}

uint8_t* memory_get_ram_ptr(void) { return ram; }
uint8_t* memory_get_scratchpad_ptr(void) { return scratchpad; }
uint32_t memory_get_ram_bytes(void) { return g_psx_ram_size; }
const uint8_t* memory_get_bios_rom_ptr(void) { return bios_rom; }
void memory_clear_low_boot_scratch(void) { memset(ram, 0, 16); }
void memory_set_sr_ptr(uint32_t* sr) { g_memory_sr_ptr = sr; }
// Until a status register pointer is set this reads as 0, and the isolation test below likewise
// reports no isolation.
uint32_t memory_get_sr(void) { return g_memory_sr_ptr ? *g_memory_sr_ptr : 0; }
uint32_t memory_get_bios_checksum(void) { return s_bios_checksum; }
uint32_t memory_get_cache_ctrl(void) { return cache_ctrl; }

int memory_cache_isolated_for_guest(void) {
    return g_memory_sr_ptr && (*g_memory_sr_ptr & 0x10000u) && g_dma_exec_depth == 0 && g_host_store_depth == 0;
}

void memory_isolated_store(uint32_t a, uint32_t value, uint32_t w) {
    // A log being recorded in mode 1 is marked here because the store goes to the cache and not to
    // the address it names.
    if (g_ls_mode == 1) g_psx_overlay->ls_shadow_record_unreplayable();
    psx_icache_isc_store(cache_ctrl, a, value);
    // Bit 7 must be set and bit 0 clear. The bytes are placed singly so that each wraps inside the
    // 1 KB scratchpad: a word at offset 0x3FE fills 0x3FE, 0x3FF, 0 and 1.
    if ((cache_ctrl & 0x81u) == 0x80u) {
        for (uint32_t i = 0; i < w; ++i) scratchpad[(a + i) & 0x3FFu] = (uint8_t)(value >> (8 * i));
    }
}

// Where a CPU store to GP0 comes from: the GP0 port itself, unless the
// title knows the packet its code sends from.
uint32_t memory_gp0_source_for_cpu_store(void) {
    uint32_t packet;
    // packet has a value only when the title call reports success, so it must not be used on the
    // other path.
    return psx_title_gp0_source(debug_cpu_ptr, g_debug_last_store_pc, &packet) ? packet : 0x1F801810u;
}

}  // extern "C"
