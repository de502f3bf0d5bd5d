// Render passes: the flag that reroutes the bus while a pass re-runs guest
// rendering code, the device-read gate, the store router that decides what
// a pass may change, and the VRAM write policy with its undo journal that
// the renderer keeps for writes outside the pass rectangle.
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

/* Refusal categories of render_pass_store_to (the index into the bus's
   dropped-write counters: spu, cd, timer, dma, gpu, other). */
enum {
    RENDER_PASS_STORE_HANDLED = -1,
    RENDER_PASS_REFUSE_SPU = 0,
    RENDER_PASS_REFUSE_CDROM = 1,
    RENDER_PASS_REFUSE_TIMERS = 2,
    RENDER_PASS_REFUSE_DMA = 3,
    RENDER_PASS_REFUSE_GPU_PORT = 4,
    RENDER_PASS_REFUSE_OTHER = 5,
};

/* What the gate asks of the transaction above it: a refused device read
   during a pass. The entry may leave by the transaction's abort and never
   return. The neutral row does nothing. */
typedef struct RenderPassFaultRow {
    void (*device_read_refused)(uint32_t address, uint32_t width);
} RenderPassFaultRow;
/* Null puts the neutral row back. */
void render_pass_fault_row_set(const RenderPassFaultRow* row);

/* 1 when the read may proceed. During a pass a read of a device the pass
   cannot restore (controller port, CD-ROM, MDEC, SPU) is reported through
   the fault row (which may abort the pass) and then refused with 0. */
int render_pass_mmio_read_allowed(uint32_t address, uint32_t width);
/* -1 when the store may reach the device at this physical I/O address,
   else the refusal category. */
int render_pass_mmio_class(uint32_t phys, uint32_t value, uint32_t width);
/* -1 when handled, else the refusal category. */
int32_t render_pass_store_to(const RenderPassStoreContext* ctx, uint32_t address, uint32_t value, uint32_t width);

/* ---- VRAM writes outside the pass rectangle ---- */
#define RENDER_PASS_JOURNAL_ENTRIES 64
typedef struct RenderPassVramJournal {
    int32_t count;
    int32_t x[RENDER_PASS_JOURNAL_ENTRIES], y[RENDER_PASS_JOURNAL_ENTRIES];
    int32_t w[RENDER_PASS_JOURNAL_ENTRIES], h[RENDER_PASS_JOURNAL_ENTRIES];
    uint16_t* saved[RENDER_PASS_JOURNAL_ENTRIES];
    uint64_t capacity[RENDER_PASS_JOURNAL_ENTRIES]; /* pixels */
} RenderPassVramJournal;

/* 0 write as is, 1 journal the (clipped, maybe widened) region first,
   2 refuse. */
int render_pass_vram_policy(const RenderPassVramJournal* journal, int pass_x, int pass_y, int pass_w, int pass_h,
                            int vram_w, int vram_h, int journaling_allowed, int* x, int* y, int* w, int* h);
/* Entry index, or -1. */
int render_pass_journal_add(RenderPassVramJournal* journal, const uint16_t* vram, int stride, int x, int y, int w,
                            int h);
/* Undoes every entry, newest first; buffers are kept. */
void render_pass_journal_rollback(RenderPassVramJournal* journal, uint16_t* vram, int stride);
void render_pass_journal_free(RenderPassVramJournal* journal);

#ifdef __cplusplus
}
#endif
