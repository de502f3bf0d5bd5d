// The interrupt controller's accessors and delivery diagnostics: counters,
// the freeze and check-path reports, and the co-simulation hash.
#include "core/interrupts.h"

#include <stdio.h>

#include "core/exec_state.h"
#include "core/interrupts_internal.h"

using namespace irq_internal;

extern "C" {

// ---- accessors and diagnostics ----

int psx_get_in_exception(void) { return g_psx_irq_hot.in_exception ? 1 : 0; }
uint64_t psx_exception_setjmp_epoch(void) { return irq.g_exc_setjmp_epoch; }
uint32_t psx_last_irq_check_pc(void) { return g_psx_irq_hot.last_check_pc; }
uint32_t psx_compiled_irq_resume_pc(void) { return irq.s_compiled_interrupt_resume_pc; }
uint64_t psx_last_irq_check_cycle(void) { return g_psx_irq_hot.last_check_cycle; }
uint64_t psx_interrupt_total_checks(void) { return irq.total_checks; }
uint64_t psx_interrupt_fast_maintenance(void) { return g_psx_irq_hot.fast_maintenance; }
uint32_t psx_irq_resume_context_snapshot_site(void) { return g_cosim_dirty_pump_site; }
uint32_t psx_irq_resume_context_snapshot_pc(void) { return g_dirty_safe_resume_pc; }

// Null pointers are skipped, so a caller can ask for just the values it wants. The cooldown is
// stored as an absolute cycle and reported as what is left: with an end at 5000 and the clock at
// 4200 it gives 800, and from 5000 on it gives 0 instead of an unsigned wrap.
void psx_get_freeze_diag(uint64_t* checks, uint64_t* dispatches, uint64_t* in_exc, uint64_t* cooldown_left,
                         uint64_t* entries, uint64_t* reentry_blocks)
{
    const uint64_t now = psx_cycle_count;
    if (checks) *checks = irq.total_checks;
    if (dispatches) *dispatches = irq.dispatch_count;
    if (in_exc) *in_exc = g_psx_irq_hot.in_exception;
    if (cooldown_left)
        *cooldown_left = irq.post_exception_cooldown_until > now ? irq.post_exception_cooldown_until - now : 0;
    if (entries) *entries = irq.exception_entries_total;
    if (reentry_blocks) *reentry_blocks = irq.exception_reentry_blocks;
}

void psx_interrupt_delivery_diag(uint64_t* need_defer, uint64_t* need_irq, uint64_t* skip_none, uint64_t* skip_sr,
                                 uint64_t* skip_cooldown, uint64_t* skip_nested)
{
    if (need_defer) *need_defer = irq.s_need_defer;
    if (need_irq) *need_irq = irq.s_need_irq;
    if (skip_none) *skip_none = irq.s_skip_none;
    if (skip_sr) *skip_sr = irq.s_skip_sr;
    if (skip_cooldown) *skip_cooldown = irq.s_skip_cooldown;
    if (skip_nested) *skip_nested = irq.s_skip_nested;
}

void psx_interrupt_check_path_diag(uint64_t* entry, uint64_t* fast_sr, uint64_t* fast_none, uint64_t* checks,
                                   uint64_t* evaluations, uint64_t* deliveries)
{
    // Fast maintenance checks are not included in path_entry_less, so they are added back here and
    // again for fast_none. With 70 in path_entry_less and 30 fast checks, entry reads 100.
    if (entry) *entry = g_psx_irq_hot.path_entry_less + g_psx_irq_hot.fast_maintenance;
    if (fast_sr) *fast_sr = irq.s_irq_path_fast_sr;
    if (fast_none) *fast_none = g_psx_irq_hot.path_fast_none_less + g_psx_irq_hot.fast_maintenance;
    if (checks) *checks = irq.total_checks;
    if (evaluations) *evaluations = irq.s_irq_path_eval;
    if (deliveries) *deliveries = g_irq_deliver_count;
}

// Folds 13 bytes into the seed: four of the VBlank count, eight of the last serial progress cycle,
// one of the exception flag. Shifting takes the low byte first whatever the host byte order. Two
// runs compare equal only if both feed the same fields in the same order, so adding or moving a
// field changes every hash.
uint64_t interrupts_cosim_hash(uint64_t seed)
{
    uint64_t h = seed;
    const auto step = [&h](uint8_t b) {
        h ^= b;
        h *= 0x100000001B3ull;
    };
    for (int i = 0; i < 4; i++)
        step((uint8_t)(irq.cycles_since_vblank >> (8 * i)));
    for (int i = 0; i < 8; i++)
        step((uint8_t)(irq.last_sio_progress_cycle >> (8 * i)));
    step((uint8_t)g_psx_irq_hot.in_exception);
    return h;
}

void interrupts_cosim_dump(uint32_t* since_vblank, uint32_t* in_exc)
{
    if (since_vblank) *since_vblank = irq.cycles_since_vblank;
    if (in_exc) *in_exc = g_psx_irq_hot.in_exception;
}

void interrupts_log_last_vblank_irqctx(const char* tag)
{
    // Until the ring has wrapped, only the first g_irqctx_seq slots hold entries; after that all
    // of them do.
    const uint64_t n = g_irqctx_seq < PSX_IRQCTX_RING_SIZE ? g_irqctx_seq : PSX_IRQCTX_RING_SIZE;
    for (uint64_t i = 0; i < n; i++) {
        // Walks from the newest entry back to the oldest. The mask replaces a modulo and needs a
        // power-of-two ring size: with 256 slots and a sequence of 300, the first slot read is 299
        // & 255 = 43.
        const PsxIrqCtxEntry& e = g_irqctx_ring[(g_irqctx_seq - 1 - i) & (PSX_IRQCTX_RING_SIZE - 1)];
        if (!e.vblank_pending)
            continue;
        fprintf(stderr,
                "kelvanite: rb irqctx %s vb seq=%llu cyc=%llu restored=%u same_thr=%u reason=%u exit_pc=%08x "
                "epc=%08x v0_exit=%08x v0_saved=%08x v1_exit=%08x v1_saved=%08x\n",
                tag ? tag : "?", (unsigned long long)e.seq, (unsigned long long)e.entry_cycle, e.restored,
                e.same_thread, e.exit_reason, e.exit_pc, e.epc, e.v0_exit, e.v0_saved, e.v1_exit, e.v1_saved);
        // Only the newest entry with a pending VBlank is printed; if the ring holds none, nothing
        // is written.
        return;
    }
}

} // extern "C"
