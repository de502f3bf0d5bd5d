/* A translated body's usual start (psx_body.h): the clean test of the
   load-delay state, the tick count to the host poll and the devices'
   deadline, inline here so that the direct call's step back (interp) makes
   the start it hands over itself, with no call into the body's paths. */
#ifndef PSX_CORE_BODY_START_H
#define PSX_CORE_BODY_START_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "core/body_carry.h"
#include "core/interrupts.h"
#include "psx_body.h"
#include "psx_cpu_state.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"

/* The load-delay state as psx_body_ld_clean reads it: the entries, then
   the no-register entry, the slot, the last and the pending register and
   the pending delay, 40 bytes in all. */
static_assert(offsetof(CPUState, load_stall_slot) == offsetof(CPUState, load_stall) + 33 &&
                  offsetof(CPUState, last_load_reg) == offsetof(CPUState, load_stall) + 34 &&
                  offsetof(CPUState, pending_load_reg) == offsetof(CPUState, load_stall) + 35 &&
                  offsetof(CPUState, pending_load_delay) == offsetof(CPUState, load_stall) + 36,
              "load-delay state layout");

/* The clean class (the usual state where a body starts) in one test of the
   40 bytes: entries 0-31 empty, no last or pending register, the
   no-register entry holding the delay's low byte, the slot on any of
   entries 0-31 (so that the entry it names is empty). */
static inline __attribute__((always_inline)) bool psx_body_ld_clean(const CPUState* ctx)
{
    const uint8_t* st = ctx->load_stall;
    uint64_t w0, w1, w2, w3, t;
    memcpy(&w0, st, 8);
    memcpy(&w1, st + 8, 8);
    memcpy(&w2, st + 16, 8);
    memcpy(&w3, st + 24, 8);
    memcpy(&t, st + 32, 8);
    // the no-register entry against the delay's low byte, the last and the
    // pending register against none, the slot's bits above entry 31
    const uint32_t rest =
        ((uint32_t)t ^ (uint32_t)(uint8_t)(t >> 32) ^ PSX_CPU_NO_LOAD_REG * 0x01010000u) & 0xFFFFE0FFu;
    return ((w0 | w1 | w2 | w3) | rest) == 0;
}

/* dl stays below the batch's range so that a body's charges between two
   transfers cannot wrap it. */
#define PSX_BODY_DEADLINE_CAP 0xFFFF0000u

/* dl for the word pf; 0 too while the cache model is not on: the taken
   miss's fast path then needs no test of its own. */
static inline uint64_t psx_body_deadline(uint32_t pf)
{
    if (__builtin_expect((pf & (PSX_BODY_ALL | PSX_BODY_WALK | 0x7FFF0000u)) != PSX_BODY_ALL || g_psx_icache_active != 1,
                         0))
        return 0;
    if (__builtin_expect(psx_next_service_cycle <= psx_cycle_count, 0))
        return 0;
    const uint64_t d = psx_next_service_cycle - psx_cycle_count;
    return d < PSX_BODY_DEADLINE_CAP ? d : PSX_BODY_DEADLINE_CAP;
}

/* tk and fmr from the interrupt code's counter: the check that makes the
   counter a multiple of 0x4000 polls the host, so it is the one at which tk
   reaches 0. */
static inline void psx_body_tick_load(PsxBody* b)
{
    const uint64_t fm = g_psx_irq_hot.fast_maintenance;
    // the checks to the next multiple of 0x4000 past fm, 1 to 0x4000:
    // -(fm + 1) = ~fm, without a branch
    b->tk = ((uint32_t)~fm & 0x3FFFu) + 1u;
    b->fmr = fm + b->tk;
}

/* The word of a start carried in with the interrupt state quiet and the
   load-delay state clean, as most starts are. */
#define PSX_BODY_CARRIED_QUIET_CLEAN (PSX_BODY_FAST | PSX_BODY_IRQ | PSX_LD_CLEAN << PSX_BODY_LD_SHIFT)

/* A start's tk, fmr and dl for its word pf; inline in each way to the
   word, so that the usual one's deadline test folds. */
static inline __attribute__((always_inline)) uint32_t psx_body_started(PsxBody* b, uint32_t pf)
{
    psx_body_tick_load(b);
    b->dl = psx_body_deadline(pf);
    return pf;
}

/* The start again after a direct call came back with the carried word and
   the interrupt state quiet (hand 3), where the load-delay state is clean:
   the depth back, the entry words cleared, the word. 0 (no word has it)
   when the state is not clean: nothing done. */
static inline __attribute__((always_inline)) uint32_t psx_body_again_clean(CPUState* ctx, PsxBody* b)
{
    if (__builtin_expect(!psx_body_ld_clean(ctx), 0))
        return 0;
    g_psx_cyc_bb_defer += 1;
    g_psx_body_entry_quiet = 0;
    g_psx_body_entry = 0;
    return psx_body_started(b, PSX_BODY_CARRIED_QUIET_CLEAN);
}

#endif /* PSX_CORE_BODY_START_H */
