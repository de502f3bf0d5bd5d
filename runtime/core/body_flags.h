/* The word a translated function body keeps of the machine (PSX_BODY_*),
   read where the body starts and again after anything that calls out of
   it or services the devices. Included by the generated function files,
   where each file keeps its own out-of-line copy. Plain C. */
#ifndef PSX_CORE_BODY_FLAGS_H
#define PSX_CORE_BODY_FLAGS_H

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
#include "interp/precise_slice.h"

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

#endif /* PSX_CORE_BODY_FLAGS_H */
