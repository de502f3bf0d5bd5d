// Render-pass store routing and read gate. RAM and scratchpad stores are
// written through the context; I/O stores reach the writer only for the GPU
// command port, harmless GP1 queries and the GPU DMA channel registers, which
// is what re-running a frame's rendering code needs.
#include "core/render_pass.h"

#include <string.h>

namespace {
uint64_t g_render_pass_refused_reads; // reads the gate refused
}

extern "C" {

uint32_t g_psx_render_pass_active;

int render_pass_mmio_read_allowed(uint32_t address, uint32_t width) {
    (void)width;
    const uint32_t p = address & 0x1FFFFFFFu;
    const bool refused = (p >= 0x1F801040u && p <= 0x1F80105Fu) || (p >= 0x1F801800u && p <= 0x1F801803u) ||
                         (p >= 0x1F801820u && p <= 0x1F801827u) || (p >= 0x1F801C00u && p <= 0x1F801FFFu);
    if (refused) ++g_render_pass_refused_reads;
    return refused ? 0 : 1;
}

int32_t render_pass_store_to(const RenderPassStoreContext* ctx, uint32_t addr, uint32_t value, uint32_t width) {
    if (addr > 0xBFFFFFFFu) return RENDER_PASS_REFUSE_OTHER;
    if (ctx->cache_isolated) return RENDER_PASS_STORE_HANDLED;
    const uint32_t p = addr & 0x1FFFFFFFu;
    uint8_t* dst = nullptr;
    if ((addr & 0x1F800000u) == 0) {
        const uint32_t off = p & (ctx->ram_size - 1);
        if ((uint64_t)off + width > ctx->ram_size) return RENDER_PASS_REFUSE_OTHER;
        dst = ctx->ram + off;
    } else if (p >= 0x1F800000u && p < 0x1F800000u + ctx->scratchpad_size) {
        const uint32_t off = p - 0x1F800000u;
        if ((uint64_t)off + width > ctx->scratchpad_size) return RENDER_PASS_REFUSE_OTHER;
        dst = ctx->scratchpad + off;
    }
    if (dst) {
        memcpy(dst, &value, width == 4 ? 4 : width == 2 ? 2 : 1);
        return RENDER_PASS_STORE_HANDLED;
    }
    if (p >= 0x1F801C00u && p <= 0x1F801FFFu) return RENDER_PASS_REFUSE_SPU;
    if (p >= 0x1F801800u && p <= 0x1F801803u) return RENDER_PASS_REFUSE_CDROM;
    if (p >= 0x1F801100u && p <= 0x1F80112Fu) return RENDER_PASS_REFUSE_TIMERS;
    if (p >= 0x1F8010A0u && p <= 0x1F8010AFu) {  // GPU DMA channel
        ctx->mmio_write(p, value, width);
        return RENDER_PASS_STORE_HANDLED;
    }
    if (p >= 0x1F801080u && p <= 0x1F8010FFu) return RENDER_PASS_REFUSE_DMA;
    if (p == 0x1F801810u || p == 0x1F801814u) {
        const bool gp0 = p == 0x1F801810u && width == 4;
        const bool gp1_query = p == 0x1F801814u && width == 4 && (value >> 24) >= 0x10u && (value >> 24) <= 0x1Fu;
        if (!gp0 && !gp1_query) return RENDER_PASS_REFUSE_GPU_PORT;
        ctx->mmio_write(p, value, width);
        return RENDER_PASS_STORE_HANDLED;
    }
    return RENDER_PASS_REFUSE_OTHER;
}

}  // extern "C"
