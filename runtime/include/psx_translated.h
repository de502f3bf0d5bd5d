/* What a translated function body needs of the runtime, in one header:
   - the word it keeps of the machine (PSX_BODY_*), read where the body
     starts and again after anything that calls out of it or services the
     devices; each generated file keeps its own out-of-line copy;
   - the plain store path it may take while that word allows (store_fast):
     inline for word stores and bursts of them, out of line for narrow ones;
   - the diagnostics flags and sink it reports through (diag_sink);
   - the precise-slice switch and the slice entry of timed blocks, which the
     interpreter area defines.
   Generated files and the body helpers include it; nothing in it reaches
   above the machine core except the slice pair, declared here. Plain C. */
#ifndef PSX_TRANSLATED_H
#define PSX_TRANSLATED_H

#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "core/diag_sink.h"
#include "core/dma.h"
#include "core/exec_state.h"
#include "core/render_pass.h"
#include "core/body_carry.h"
#include "core/store_fast.h"

#ifdef __cplusplus
extern "C" {
#endif
extern int32_t g_psx_precise_slice; /* mode switch, from PSX_PRECISE_SLICE */
/* 0: run the block natively; 1: the interpreter ran it, cpu->pc = next PC. */
int32_t psx_slice_block_impl(CPUState* cpu, uint32_t block_pc, uint32_t block_cycles, int32_t force);
#ifdef __cplusplus
}
#endif

/* A translated narrow store's plain path out of line, one copy per
   generated file: the page test, the store PC and the store itself take
   about 80 bytes inline at every site, and narrow stores are rare (a word
   store's plain path is inline). 1: stored; 0: the store takes the bus
   (nothing done). */
#define PSX_BODY_STORE_FN(name, align, bytes)                                                              \
    static inline __attribute__((noinline)) int name(uint32_t a, uint32_t v, uint32_t pc)                  \
    {                                                                                                      \
        if (__builtin_expect(!psx_store_page_fast(a, align), 0))                                           \
            return 0;                                                                                      \
        g_debug_last_store_pc = pc;                                                                        \
        psx_body_store_land(PSX_BODY_RAM_BASE, a, v, bytes);                                               \
        return 1;                                                                                          \
    }
PSX_BODY_STORE_FN(psx_body_st16, 1u, 2u)
PSX_BODY_STORE_FN(psx_body_st8, 0u, 1u)
#undef PSX_BODY_STORE_FN

static inline __attribute__((always_inline)) void psx_body_put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

/* Loads that follow one another off one base register, their plain path
   tested once: lo and hi the lowest and highest of their addresses, each
   one's distance from lo a multiple of its own alignment and align the
   widest one's (0, 1 or 3), so that lo aligned by it in plain RAM and hi in
   its page hold them all (they then read through psx_ram_at(lo)). */
static inline __attribute__((always_inline)) int psx_body_ram_span(uint32_t lo, uint32_t hi, uint32_t align)
{
    return ((lo & (PSX_RAM_LOW_TEST | align)) | ((lo ^ hi) >> DIRTY_RAM_PAGE_SHIFT)) == 0;
}
static inline __attribute__((always_inline)) const uint8_t* psx_ram_at(const uint8_t* ram, uint32_t a)
{
    return ram + (a & PSX_RAM_LOW_MASK);
}
static inline __attribute__((always_inline)) uint32_t psx_body_get32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
static inline __attribute__((always_inline)) uint16_t psx_body_get16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

/* The body word needs the runtime's timing header; the generator's tests
   stand in their own for the per-instruction form, which never reads it. */
#ifdef PSX_TIMING_FAST
/* The word bit by bit, each bit from its own test. */
static inline __attribute__((noinline)) uint32_t psx_body_flags_bits(const CPUState* ctx)
{
    uint32_t f = PSX_BODY_KNOWN;
    if (psx_cyc_run_clock_static())
        f |= PSX_BODY_CLOCK;
    if (psx_cyc_mem_run_ok())
        f |= PSX_BODY_MEM;
    if (psx_store_plain_now(ctx))
        f |= PSX_BODY_STORE;
    if (psx_ram_byte_direct_ok())
        f |= PSX_BODY_BYTE;
    if (!g_psx_precise_slice)
        f |= PSX_BODY_NOSLICE;
    return f;
}

/* The usual word, every bit set, in one test (what the bits ask to be zero
   taken together, the rest compared); else the word bit by bit, out of
   line so that the one test needs no frame. */
static inline __attribute__((noinline)) uint32_t psx_body_flags(const CPUState* ctx)
{
    if (__builtin_expect(((g_psx_gcs_recip_q16 ^ 0x10000u) | g_event_step_conservative |
                          (uint32_t)g_ls_replay_active | psx_in_device_service | (uint32_t)(g_psx_load_delay ^ 1) |
                          (uint32_t)g_ls_mode | (uint32_t)g_ds_recording | g_psx_render_pass_active |
                          (uint32_t)g_psx_track_last_store | (uint32_t)g_parity_trace_armed |
                          (uint32_t)g_card_data_writes_armed | (uint32_t)g_dma_exec_depth |
                          (uint32_t)g_host_store_depth | (uint32_t)g_ram_read_watch_active |
                          (uint32_t)g_psx_precise_slice) == 0 &&
                             g_psx_cyc_local_acc == 0 && g_overlay_flush_pending_cycles == 0 &&
                             g_psx_cyc_bb_defer > 0 && ctx->write_word == psx_write_word &&
                             ctx->write_half == psx_write_half && ctx->write_byte == psx_write_byte &&
                             (g_memory_sr_ptr == 0 || (*g_memory_sr_ptr & 0x10000u) == 0),
                         1))
        return PSX_BODY_FAST;
    return psx_body_flags_bits(ctx);
}
#endif /* PSX_TIMING_FAST */

#endif /* PSX_TRANSLATED_H */
