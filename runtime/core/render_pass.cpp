// Render-pass store routing, device-read gate and VRAM journal. RAM and
// scratchpad stores are written through the context (the pass's checkpoint
// puts them back); I/O stores reach the writer only for what re-running a
// frame's rendering code needs: the GPU ports with harmless GP1 commands,
// the interrupt registers, and the GPU and ordering-table DMA channels.
#include "core/render_pass.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Decides what re-run rendering code may touch and keeps the undo data for VRAM. A store goes
// through the router, which writes RAM and scratchpad itself, asks the classifier about I/O
// addresses and calls the context's writer only for accepted ones. Device reads pass a separate
// gate that acts only while the pass flag is set. For VRAM the policy call comes first: it clips
// the region and says whether the journal must save it before the write, and rollback later puts
// the saved pixels back.
void no_fault(uint32_t, uint32_t) {}
const RenderPassFaultRow kNeutralFault = {no_fault};
const RenderPassFaultRow* s_fault = &kNeutralFault;

// Expects a physical address. The gate strips the segment bits first, so 0xBF801800 is tested as
// 0x1F801800.
bool unrestorable_device(uint32_t p) {
    return (p >= 0x1F801040u && p <= 0x1F80105Fu) || (p >= 0x1F801800u && p <= 0x1F801803u) ||
           (p >= 0x1F801820u && p <= 0x1F801827u) || (p >= 0x1F801C00u && p <= 0x1F801FFFu);
}

}  // namespace

extern "C" {

uint32_t g_psx_render_pass_active;

void render_pass_fault_row_set(const RenderPassFaultRow* row) { s_fault = row ? row : &kNeutralFault; }

int render_pass_mmio_read_allowed(uint32_t address, uint32_t width) {
    if (!g_psx_render_pass_active || !unrestorable_device(address & 0x1FFFFFFFu)) return 1;
    s_fault->device_read_refused(address, width);
    return 0;
}

int render_pass_mmio_class(uint32_t p, uint32_t value, uint32_t width) {
    if (p == 0x1F801810u) return width == 4 ? RENDER_PASS_STORE_HANDLED : RENDER_PASS_REFUSE_GPU_PORT;
    if (p == 0x1F801814u) {
        // The command is the top byte of the word: 0x04000002 is command 0x04 and passes,
        // 0x08000001 is refused.
        const uint32_t cmd = value >> 24;
        return width == 4 && (cmd == 0x04u || cmd == 0x10u) ? RENDER_PASS_STORE_HANDLED : RENDER_PASS_REFUSE_GPU_PORT;
    }
    if (p >= 0x1F801070u && p <= 0x1F801077u) return RENDER_PASS_STORE_HANDLED;
    if (p >= 0x1F8010A0u && p <= 0x1F8010AFu) return RENDER_PASS_STORE_HANDLED;
    if (p >= 0x1F8010E0u && p <= 0x1F8010F7u) return RENDER_PASS_STORE_HANDLED;
    // The accepted DMA channels lie inside this range, so their tests must stay above this one.
    if (p >= 0x1F801080u && p <= 0x1F8010FFu) return RENDER_PASS_REFUSE_DMA;
    if (p >= 0x1F801C00u && p <= 0x1F801FFFu) return RENDER_PASS_REFUSE_SPU;
    if (p >= 0x1F801800u && p <= 0x1F801803u) return RENDER_PASS_REFUSE_CDROM;
    if (p >= 0x1F801100u && p <= 0x1F80112Fu) return RENDER_PASS_REFUSE_TIMERS;
    return RENDER_PASS_REFUSE_OTHER;
}

int32_t render_pass_store_to(const RenderPassStoreContext* ctx, uint32_t addr, uint32_t value, uint32_t width) {
    if (addr > 0xBFFFFFFFu) return RENDER_PASS_REFUSE_OTHER;
    if (ctx->cache_isolated) return RENDER_PASS_STORE_HANDLED;
    const uint32_t n = width == 4 ? 4 : width == 2 ? 2 : 1;
    uint32_t p = addr & 0x1FFFFFFFu;
    // The first test takes the low 8 MiB of each segment, whatever the RAM size, and the index
    // mask folds mirrors: with 2 MiB, 0x80200010 writes offset 0x10. The mask works only if
    // ram_size is a power of two.
    if ((addr & 0x1F800000u) == 0 || p < ctx->ram_size) {
        for (uint32_t i = 0; i < n; ++i) ctx->ram[(p + i) & (ctx->ram_size - 1)] = (uint8_t)(value >> (8 * i));
        return RENDER_PASS_STORE_HANDLED;
    }
    if (p < 0x1F800000u) return RENDER_PASS_REFUSE_OTHER;
    if (p < 0x1F800000u + ctx->scratchpad_size) {
        const uint32_t off = p - 0x1F800000u;
        // A store that crosses the end of the scratchpad loses its upper bytes instead of writing
        // past the buffer.
        for (uint32_t i = 0; i < n && off + i < ctx->scratchpad_size; ++i)
            ctx->scratchpad[off + i] = (uint8_t)(value >> (8 * i));
        return RENDER_PASS_STORE_HANDLED;
    }
    if (p < 0x1F801000u || p > 0x1F803FFFu) return RENDER_PASS_REFUSE_OTHER;
    const int r = render_pass_mmio_class(p, value, width);
    if (r == RENDER_PASS_STORE_HANDLED) ctx->mmio_write(p, value, width);
    return r;
}

int render_pass_vram_policy(const RenderPassVramJournal* j, int px, int py, int pw, int ph, int vw, int vh,
                            int journaling_allowed, int* x, int* y, int* w, int* h) {
    if (*w <= 0 || *h <= 0) return 0;
    // Clipping moves the edge and shrinks the size together: x = -4 with w = 10 becomes x = 0 with
    // w = 6.
    if (*x < 0) { *w += *x; *x = 0; }
    if (*y < 0) { *h += *y; *y = 0; }
    if (*w > vw - *x) *w = vw - *x;
    if (*h > vh - *y) *h = vh - *y;
    if (*w <= 0 || *h <= 0) return 0;
    // A write wholly inside the pass rectangle needs no undo; one that only overlaps it is treated
    // as outside.
    if (*x >= px && *y >= py && *x + *w <= px + pw && *y + *h <= py + ph) return 0;
    if (!journaling_allowed) return 2;
    for (int i = 0; i < j->count; ++i)
        if (*x >= j->x[i] && *y >= j->y[i] && *x + *w <= j->x[i] + j->w[i] && *y + *h <= j->y[i] + j->h[i]) return 0;
    if (j->count >= RENDER_PASS_JOURNAL_ENTRIES) return 2;
    if (j->count == RENDER_PASS_JOURNAL_ENTRIES - 1) {
        // the last entry saves everything, so nothing later can leak
        *x = 0;
        *y = 0;
        *w = vw;
        *h = vh;
    }
    return 1;
}

int render_pass_journal_add(RenderPassVramJournal* j, const uint16_t* vram, int stride, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0 || j->count >= RENDER_PASS_JOURNAL_ENTRIES) return -1;
    const int i = j->count;
    const uint64_t need = (uint64_t)w * (uint64_t)h;
    if (j->capacity[i] < need) {
        void* grown = realloc(j->saved[i], need * sizeof(uint16_t));
        // A failed realloc leaves the old buffer and the count alone, so the entries already made
        // can still be rolled back.
        if (!grown) return -1;
        j->saved[i] = static_cast<uint16_t*>(grown);
        j->capacity[i] = need;
    }
    for (int row = 0; row < h; ++row)
        memcpy(j->saved[i] + (size_t)row * w, vram + (size_t)(y + row) * stride + x, (size_t)w * sizeof(uint16_t));
    j->x[i] = x;
    j->y[i] = y;
    j->w[i] = w;
    j->h[i] = h;
    j->count = i + 1;
    return i;
}

void render_pass_journal_rollback(RenderPassVramJournal* j, uint16_t* vram, int stride) {
    // Entries may overlap, and a newer one then holds pixels the pass had already changed. The
    // oldest copy must be written last.
    for (int i = j->count; i-- > 0;)
        for (int row = 0; row < j->h[i]; ++row)
            memcpy(vram + (size_t)(j->y[i] + row) * stride + j->x[i], j->saved[i] + (size_t)row * j->w[i],
                   (size_t)j->w[i] * sizeof(uint16_t));
    j->count = 0;
}

void render_pass_journal_free(RenderPassVramJournal* j) {
    // Goes over every slot, not just count, because rollback sets count to 0 and keeps the
    // buffers.
    for (int i = 0; i < RENDER_PASS_JOURNAL_ENTRIES; ++i) {
        free(j->saved[i]);
        j->saved[i] = nullptr;
        j->capacity[i] = 0;
    }
    j->count = 0;
}

}  // extern "C"
