// Render-pass store routing and the arena page journal (see header).
#include <stdlib.h>

#include "core/memory_deps.h"
#include "core/memory_internal.h"
#include "core/render_pass_journal.h"

namespace {

// Takes the stores of a render pass and makes the mod arenas undoable page by page. A store that
// hits the used part of an arena first saves the touched pages to a growing log, then writes;
// other stores go to the shared router with a context built for that call. A bitmap marks pages
// already saved, so a page is copied once per journal, before its first change. Rollback copies
// the pages back and clears both log and marks, ready for the next pass.
constexpr uint32_t kPage = 4096;
constexpr uint32_t kModPages = PSX_MOD_MEMORY_BYTES / kPage;          // 256
constexpr uint32_t kGpuDmaPages = PSX_MOD_GPU_DMA_MEMORY_BYTES / kPage;  // 2,048

struct JournalEntry {
    uint8_t* page;
    uint32_t bit;
    uint8_t saved[kPage];
};

JournalEntry* s_rp_mod_log;
uint32_t s_rp_mod_n;
uint32_t s_rp_mod_cap;
// One bit per page of both arenas: the mod arena uses bits 0 to 255, the GPU-DMA arena starts at
// 256.
uint32_t s_rp_mod_bits[(kModPages + kGpuDmaPages) / 32];

// length must not be 0, since the last page comes from offset + length - 1. A 4-byte store at
// offset 4094 ends at 4097 and so saves pages 0 and 1.
bool journal(int gpu_dma, uint32_t offset, uint32_t length) {
    uint8_t* arena = mod_arena_bytes(gpu_dma);
    const uint32_t base = gpu_dma ? kModPages : 0;
    const uint32_t first = offset >> 12;
    const uint32_t last = (offset + length - 1) >> 12;
    for (uint32_t page = first; page <= last; ++page) {
        const uint32_t bit = base + page;
        if (s_rp_mod_bits[bit >> 5] & (1u << (bit & 31))) continue;
        if (s_rp_mod_n == s_rp_mod_cap) {
            const uint32_t cap = s_rp_mod_cap ? s_rp_mod_cap * 2 : 64;
            void* grown = realloc(s_rp_mod_log, (size_t)cap * sizeof(JournalEntry));
            if (!grown) return false;
            s_rp_mod_log = static_cast<JournalEntry*>(grown);
            s_rp_mod_cap = cap;
        }
        // Marked only after the log has room, so a failed growth never leaves a page marked but
        // unsaved.
        s_rp_mod_bits[bit >> 5] |= 1u << (bit & 31);
        JournalEntry& e = s_rp_mod_log[s_rp_mod_n++];
        e.page = arena + (size_t)page * kPage;
        e.bit = bit;
        memcpy(e.saved, e.page, kPage);
        ++g_render_pass_mod_pages;
    }
    return true;
}

// Arena hit of a render-pass store: 0 mod arena, 1 GPU-DMA arena, -1 none.
int arena_of(uint32_t addr, uint32_t width, uint32_t* offset) {
    if (addr > 0xBFFFFFFFu || (addr & 0x1F800000u) == 0) return -1;
    const uint32_t p = addr & 0x1FFFFFFFu;
    if (p < g_psx_ram_size) return -1;
    const uint32_t gpu_used = mod_arena_used(1);
    // The whole store must lie in the used bytes: with 0x100 used, 4 bytes at offset 0xFE are no
    // hit.
    if (p >= 0x00800000u && p < 0x01000000u && gpu_used <= PSX_MOD_GPU_DMA_MEMORY_BYTES &&
        (uint64_t)(p - 0x00800000u) + width <= gpu_used) {
        *offset = p - 0x00800000u;
        return 1;
    }
    if (p >= 0x1F000000u && p < 0x1F800000u && (uint64_t)(p - 0x1F000000u) + width <= mod_arena_used(0)) {
        *offset = p - 0x1F000000u;
        return 0;
    }
    return -1;
}

}  // namespace

extern "C" {

uint64_t g_render_pass_mod_pages;
uint64_t g_render_pass_dropped_writes[6];

void render_pass_store(uint32_t addr, uint32_t value, uint32_t width) {
    uint32_t off = 0;
    const int arena = arena_of(addr, width, &off);
    if (arena >= 0) {
        // Without a saved page the change could not be undone, so the store is dropped.
        if (!journal(arena, off, width)) return;
        mem_st(mod_arena_bytes(arena) + off, value, width);
        return;
    }
    RenderPassStoreContext ctx;
    ctx.ram = memory_get_ram_ptr();
    ctx.ram_size = g_psx_ram_size;
    ctx.scratchpad = memory_get_scratchpad_ptr();
    ctx.scratchpad_size = PSX_SCRATCHPAD_BYTES;
    ctx.cache_isolated = memory_cache_isolated_for_guest() ? 1u : 0u;
    ctx.mmio_write = render_pass_mmio_write;
    // The router reports an isolated store as handled without writing anything, so its effect has
    // to be produced here.
    if (ctx.cache_isolated) memory_isolated_store(addr, value, width);
    const int32_t r = render_pass_store_to(&ctx, addr, value, width);
    if (r >= 0 && r < 6) ++g_render_pass_dropped_writes[r];
}

int render_pass_journal_all_used_pages(void) {
    for (int a = 0; a < 2; ++a) {
        const uint32_t used = mod_arena_used(a);
        if (used && !journal(a, 0, used)) return 0;
    }
    return 1;
}

void render_pass_mod_arenas_rollback(void) {
    for (uint32_t i = s_rp_mod_n; i-- > 0;) {
        JournalEntry& e = s_rp_mod_log[i];
        memcpy(e.page, e.saved, kPage);
        // Clearing the mark makes a later pass save the page afresh; the log's memory is kept for
        // it.
        s_rp_mod_bits[e.bit >> 5] &= ~(1u << (e.bit & 31));
    }
    s_rp_mod_n = 0;
}

uint32_t render_pass_journal_entries(void) { return s_rp_mod_n; }

uint64_t render_pass_mod_arenas_hash(void) {
    uint64_t h = 0x14650FB0739D0383ull;
    for (int a = 0; a < 2; ++a) {
        const uint8_t* p = mod_arena_bytes(a);
        const uint32_t n = mod_arena_used(a);
        for (uint32_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    }
    return h;
}

}  // extern "C"
