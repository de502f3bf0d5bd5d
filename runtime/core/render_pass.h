// Render passes: the flag that reroutes the bus while a pass re-runs guest
// rendering code, the I/O read gate, and the store router that decides what
// a pass may change.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Nonzero while a render pass re-runs guest code. */
extern uint32_t g_psx_render_pass_active;

typedef void (*RenderPassMmioWriter)(uint32_t phys, uint32_t value, uint32_t width);

typedef struct RenderPassStoreContext {
    uint8_t* ram;
    uint32_t ram_size;
    uint8_t* scratchpad;
    uint32_t scratchpad_size;
    uint32_t cache_isolated;
    RenderPassMmioWriter mmio_write;
} RenderPassStoreContext;

/* Refusal categories of render_pass_store_to. */
enum {
    RENDER_PASS_STORE_HANDLED = -1,
    RENDER_PASS_REFUSE_SPU = 0,
    RENDER_PASS_REFUSE_CDROM = 1,
    RENDER_PASS_REFUSE_TIMERS = 2,
    RENDER_PASS_REFUSE_DMA = 3,
    RENDER_PASS_REFUSE_GPU_PORT = 4,
    RENDER_PASS_REFUSE_OTHER = 5,
};

/* 0 for devices a pass must not read (controller port, CD-ROM, MDEC, SPU). */
int render_pass_mmio_read_allowed(uint32_t address, uint32_t width);
/* -1 when handled, else the refusal category. */
int32_t render_pass_store_to(const RenderPassStoreContext* ctx, uint32_t address, uint32_t value, uint32_t width);


#ifdef __cplusplus
}
#endif
