// The two mod arenas: the 1 MiB mod arena (guest 0x1F000000) and the 8 MiB
// GPU-DMA arena (guest 0x00800000). Bump allocation that never frees, the
// bus windows onto the allocated bytes, GPU/DMA address mapping, and the
// save-state record of both arenas.
#include "core/memory_internal.h"
#include "core/render_pass_journal.h"
#include "core/render_pass.h"

namespace {

alignas(64) uint8_t mod_memory[PSX_MOD_MEMORY_BYTES];
alignas(64) uint8_t mod_gpu_dma_memory[PSX_MOD_GPU_DMA_MEMORY_BYTES];
// Each counter is also the upper bound of its bus window: bytes at or beyond it can be neither
// read nor written. No code here lowers it.
uint32_t mod_memory_used;
uint32_t mod_gpu_dma_memory_used;

constexpr uint32_t kRecordVersion = 1;
constexpr uint32_t kHeaderBytes = 16;

// Returns the KSEG0 address of a zeroed block, or 0 with the arena unchanged when size is 0, align
// is no power of two or above 4096, or room runs out. With used 10, align 8 and size 6 the block
// sits at offset 16 and used becomes 22. Both bases are multiples of 4096, so an aligned offset
// gives an aligned guest address.
uint32_t arena_alloc(uint8_t* arena, uint32_t& used, uint32_t capacity, uint32_t kseg0_base, uint32_t size,
                     uint32_t align) {
    if (size == 0) return 0;
    if (align == 0) align = 1;
    if ((align & (align - 1)) != 0 || align > 4096) return 0;
    // Rounding up in 64 bits keeps the sum from wrapping.
    const uint64_t off = ((uint64_t)used + align - 1) & ~(uint64_t)(align - 1);
    // The first test must come first: capacity - off would wrap if off were past the end.
    if (off > capacity || capacity - off < size) return 0;
    memset(arena + off, 0, size);
    used = (uint32_t)off + size;
    return kseg0_base + (uint32_t)off;
}

// The whole access has to lie in the allocated part. With 16 bytes used, a word at offset 12
// passes and one at 14 fails, since 18 exceeds 16.
inline bool gpu_dma_inside(uint32_t offset, uint32_t width) {
    return mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_MEMORY_BYTES && offset < PSX_MOD_GPU_DMA_MEMORY_BYTES &&
           (uint64_t)offset + width <= mod_gpu_dma_memory_used;
}
inline bool mod_inside(uint32_t offset, uint32_t width) {
    return offset < PSX_MOD_MEMORY_BYTES && (uint64_t)offset + width <= mod_memory_used;
}

inline uint32_t put32(uint8_t* p, uint32_t v) {
    mem_st32(p, v);
    return 4;
}

}  // namespace

extern "C" {

uint32_t psx_mod_memory_alloc(uint32_t size, uint32_t align) {
    return arena_alloc(mod_memory, mod_memory_used, PSX_MOD_MEMORY_BYTES, 0x9F000000u, size, align);
}
uint32_t psx_mod_gpu_dma_memory_alloc(uint32_t size, uint32_t align) {
    return arena_alloc(mod_gpu_dma_memory, mod_gpu_dma_memory_used, PSX_MOD_GPU_DMA_MEMORY_BYTES, 0x80800000u, size,
                       align);
}
uint32_t psx_mod_memory_used(void) { return mod_memory_used; }
uint32_t psx_mod_gpu_dma_memory_used(void) { return mod_gpu_dma_memory_used; }

// A return of 0 leaves *value untouched.
int mod_arena_read(uint32_t offset, uint32_t width, uint32_t* value) {
    if (!mod_inside(offset, width)) return 0;
    *value = mem_ld(mod_memory + offset, width);
    return 1;
}
int mod_arena_write(uint32_t offset, uint32_t value, uint32_t width) {
    if (!mod_inside(offset, width)) return 0;
    mem_st(mod_memory + offset, value, width);
    return 1;
}
int mod_gpu_dma_arena_read(uint32_t offset, uint32_t width, uint32_t* value) {
    if (!gpu_dma_inside(offset, width)) return 0;
    *value = mem_ld(mod_gpu_dma_memory + offset, width);
    return 1;
}
int mod_gpu_dma_arena_write(uint32_t offset, uint32_t value, uint32_t width) {
    if (!gpu_dma_inside(offset, width)) return 0;
    mem_st(mod_gpu_dma_memory + offset, value, width);
    return 1;
}

uint8_t* mod_arena_bytes(int gpu_dma) { return gpu_dma ? mod_gpu_dma_memory : mod_memory; }
uint32_t mod_arena_used(int gpu_dma) { return gpu_dma ? mod_gpu_dma_memory_used : mod_memory_used; }

// Keeps a 24-bit word address that falls on allocated arena bytes and folds any other into RAM.
// With 0x100 bytes used, 0x808000FC gives 0x8000FC, while 0x80800100 is past the end and gives
// 0x100 under the RAM mask.
uint32_t psx_mod_gpu_dma_resolve_address(uint32_t addr) {
    const uint32_t a = addr & 0xFFFFFCu;
    if (a >= 0x800000u) {
        const uint32_t off = a - 0x800000u;
        if (off <= 0x7FFFFEu && mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_MEMORY_BYTES &&
            off + 4 <= mod_gpu_dma_memory_used)
            return a;
    }
    return a & g_psx_ram_mask & 0x7FFFFFu;
}

// Dropping the top three bits makes the KUSEG, KSEG0 and KSEG1 forms of an address equal. An empty
// range is never contained.
int psx_mod_gpu_dma_memory_contains(uint32_t addr, uint32_t len) {
    if (len == 0) return 0;
    const uint32_t off = (addr & 0x1FFFFFFFu) - 0x800000u;  // wraps huge below the window
    return mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_MEMORY_BYTES && off <= 0x7FFFFFu &&
           (uint64_t)off + len <= mod_gpu_dma_memory_used;
}

// Unlike psx_mod_gpu_dma_resolve_address this keeps 29 address bits, so 0x01800000 is not taken
// for the arena but folded into RAM.
uint32_t psx_gpu_packet_key(uint32_t addr) {
    const uint32_t a = addr & 0x1FFFFFFCu;
    const uint32_t off = a - 0x800000u;
    if (a >= 0x800000u && off <= 0x7FFFFCu && mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_MEMORY_BYTES &&
        off + 4 <= mod_gpu_dma_memory_used)
        return a;
    return a & g_psx_ram_mask & 0x7FFFFFu;
}

// ---- save-state record ----
uint32_t psx_mod_memory_snapshot_bytes(void) {
    if (mod_memory_used == 0 && mod_gpu_dma_memory_used == 0) return 0;
    return kHeaderBytes + mod_memory_used + mod_gpu_dma_memory_used;
}

// Depends on the two used counts alone, not on the contents, so equal allocation totals give equal
// cookies.
uint32_t psx_mod_memory_layout_cookie(void) {
    if (mod_memory_used == 0 && mod_gpu_dma_memory_used == 0) return 0;
    return mod_gpu_dma_memory_used ^ (mod_memory_used * 16777619u) ^ 0x4D4F4402u;
}

// The buffer must hold psx_mod_memory_snapshot_bytes() bytes, as no size is passed. Four header
// words come first, then the used bytes of the mod arena, then those of the GPU-DMA arena.
void psx_mod_memory_snapshot_write(uint8_t* buf) {
    if (!buf || (mod_memory_used == 0 && mod_gpu_dma_memory_used == 0)) return;
    uint8_t* p = buf;
    p += put32(p, kRecordVersion);
    p += put32(p, PSX_MOD_GPU_DMA_MEMORY_BYTES);
    p += put32(p, mod_memory_used);
    p += put32(p, mod_gpu_dma_memory_used);
    memcpy(p, mod_memory, mod_memory_used);
    memcpy(p + mod_memory_used, mod_gpu_dma_memory, mod_gpu_dma_memory_used);
}

// A record fits only if both arenas already hold exactly the byte counts it was written with, so
// the mods must have made their allocations before a load.
int psx_mod_memory_snapshot_validate(const uint8_t* buf, uint32_t size) {
    if (!buf || size < kHeaderBytes) return 0;
    if (mod_memory_used == 0 && mod_gpu_dma_memory_used == 0) return 0;
    if ((uint64_t)size != (uint64_t)kHeaderBytes + mod_memory_used + mod_gpu_dma_memory_used) return 0;
    return mem_ld32(buf) == kRecordVersion && mem_ld32(buf + 4) == PSX_MOD_GPU_DMA_MEMORY_BYTES &&
           mem_ld32(buf + 8) == mod_memory_used && mem_ld32(buf + 12) == mod_gpu_dma_memory_used;
}

int psx_mod_memory_snapshot_read(const uint8_t* buf, uint32_t size) {
    if (!psx_mod_memory_snapshot_validate(buf, size)) return 0;
    // This must precede the copies: a refusal by the journal during a render pass leaves both
    // arenas as they were.
    if (g_psx_render_pass_active && !render_pass_journal_all_used_pages()) return 0;
    memcpy(mod_memory, buf + kHeaderBytes, mod_memory_used);
    memcpy(mod_gpu_dma_memory, buf + kHeaderBytes + mod_memory_used, mod_gpu_dma_memory_used);
    return 1;
}

}  // extern "C"
