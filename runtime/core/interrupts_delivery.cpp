// Exception delivery. Translated code asks at every block end whether an
// interrupt must be taken. A delivery runs the guest's exception handler
// through a nested dispatch on the host stack of the interrupted function,
// under a setjmp frame that the handler's RFE unwinds; the interrupted
// function then just continues. Also the resume latches and snapshot safety,
// the deferred guest-thread switch and the escapes. Frames here are left by
// longjmp, so nothing on them has a destructor.
#include "core/interrupts.h"

#include <setjmp.h>
#include <string.h>

#include "psx_dispatch.h"
#include "config/psx_switches.h"
#include "core/body_carry.h"
#include "core/dma.h"
#include "core/mod_hooks.h"
#include "core/psx_fiber.h"
#include "core/scheduler.h"
#include "core/title.h"
#include "core/traps.h"
#include "core/diag_sink.h"
#include "core/exec_state.h"
#include "core/overlay_hooks.h"
#include "core/psx_state_hooks.h"
#include "core/psx_idle_skip.h"
#include "core/interrupts_internal.h"

using namespace irq_internal;

namespace {

// The single jump target for all escapes. A nested delivery overwrites it, so deliver() copies it
// into its frame before its setjmp and puts it back afterwards; otherwise the outer handler's RFE
// would jump into a dead frame.
jmp_buf exception_jmpbuf;

// ---- environment ----

int clear_resume_latch_on() { return psx_switch(PSX_SW_EXC_CLEAR_RESUME_LATCH) != 0; }

// Picks the rule by which deliver() restores the interrupted registers. A switch value of -1 means
// automatic: mode 3 while the self check is enabled, else mode 1. Values other than 1 and 3 fall
// to the strictest rule there.
int same_thread_restore_mode()
{
    const int mode = (int)psx_switch(PSX_SW_SAME_THREAD_RESTORE);
    if (mode == -1)
        return psx_selfcheck_enabled() ? 3 : 1;
    return mode;
}

int defer_switch_on() { return (int)psx_switch(PSX_SW_DEFER_SWITCH); }

// ---- helpers ----

uint32_t& sr_of(CPUState* ctx) { return ctx->cop0[PSX_COP0_SR]; }
uint32_t& cause_of(CPUState* ctx) { return ctx->cop0[PSX_COP0_CAUSE]; }

// Bits 8 and 9 are the two software interrupts, each masked by the SR bit at the same position.
// IEc is not looked at, so a caller must test it before delivering.
uint32_t soft_pending(CPUState* ctx) { return cause_of(ctx) & sr_of(ctx) & 0x300u; }

// The interpreter's safe resume PC wins over the one armed by compiled code. 0 means that no
// resume point is known.
uint32_t latch_pc() { return g_dirty_safe_resume_pc ? g_dirty_safe_resume_pc : irq.s_compiled_interrupt_resume_pc; }

// Idle skip looks at checks made with nothing pending; it may advance time
// and raise a line.
void idle_check(CPUState* ctx, uint32_t latch)
{
    psx_idle_note_check(ctx, latch);
}

// A negative setting means undecided and is settled by the call; after that only a positive value
// counts as on.
bool idle_skip_on()
{
    const int32_t on = g_idle_skip_enabled;
    return (on < 0 ? psx_idle_skip_is_enabled() : on) > 0;
}

// Takes back the increment a check makes before its evaluation. Each way out after that increment
// must pass here, also a longjmp, which would skip the caller's own call. The floor at zero covers
// a resync that cleared the count in between.
void suppress_end()
{
    if (g_ls_suppress_record > 0)
        g_ls_suppress_record--;
}

void host_polls(CPUState* ctx, uint32_t pc)
{
    savestate_poll(ctx, pc);
    psx_netplay_poll_snap(ctx, pc);
    psx_selfcheck_poll(ctx, pc);
    psx_rewind_poll(ctx, pc);
}

void fast_maintenance(CPUState* ctx)
{
    // the entry and nothing-pending counts are kept less this one, which
    // only the quiet end moves alone
    g_psx_irq_hot.fast_maintenance++;
    g_psx_irq_hot.path_entry_less--;
    // The reported count is this field plus fast_maintenance, so -1 here and +1 above leave it
    // unchanged. A caller that found nothing pending adds 1 first, and its total rises by one; the
    // masked-line path adds nothing, and its total stays.
    g_psx_irq_hot.path_fast_none_less--;
    if ((g_psx_irq_hot.fast_maintenance & 0x3FFFu) == 0 || g_psx_savestate_pending) {
        host_polls(ctx, irq.s_compiled_interrupt_resume_pc);
        g_psx_diag->debug_server_poll();
    }
}

void refuse(uint32_t kind)
{
    // Only a change of kind is recorded, so a refusal repeated at each block end cannot flood the
    // event ring. deliver() sets the kind back to 0, which lets the next refusal be recorded
    // again.
    if (irq.s_last_refusal != kind) {
        irq.s_last_refusal = kind;
        g_psx_diag->event_ring_record(2, kind);
    }
}

bool rom_address(uint32_t phys) { return phys >= 0x1FC00000u && phys <= 0x1FC7FFFFu; }

// A PC the handler may return to: word aligned, in RAM or the BIOS ROM.
bool usable_epc(uint32_t pc)
{
    // 0 stands for no PC, and the low two bits must be clear: 0x80010002 is rejected. The segment
    // bits are then dropped, so cached and uncached addresses of one word are judged alike.
    if (pc == 0 || (pc & 3u))
        return false;
    const uint32_t phys = pc & 0x1FFFFFFFu;
    return (phys < g_psx_ram_size || rom_address(phys)) && psx_is_dispatchable(pc);
}

uint32_t source_index(uint32_t pending)
{
    for (uint32_t line = 0; line <= 10; line++)
        if (pending & (1u << line))
            return line;
    return 11;
}

// The target of a deferred switch may be entered once the interrupted code
// reaches a check at a resumable PC with its thread still current.
void try_deferred_switch(CPUState* ctx, uint32_t latch)
{
    // Not a resumable point yet. The pending flag stays set, so the next check tries again.
    if (!latch || (latch & 3u) || !psx_is_dispatchable(latch) || g_cosim_dirty_pump_site != 0)
        return;
    // The guest has changed threads by itself since the deferral. Saving this context under the
    // old thread would corrupt it, so the switch is dropped.
    if (psx_sched_current_tcb(ctx) != irq.s_defer_switch_from) {
        g_psx_irq_hot.defer_switch_pending = 0;
        g_psx_diag->debug_server_log_thread_event(33, ctx, irq.s_defer_switch_from, irq.s_defer_switch_target);
        return;
    }
    const uint32_t from = irq.s_defer_switch_from, target = irq.s_defer_switch_target;
    // All bookkeeping has to be finished before the jump at the end, which does not come back. The
    // latch becomes the PC at which the outgoing thread later resumes.
    g_psx_irq_hot.defer_switch_pending = 0;
    psx_sched_save_context(ctx, from, latch);
    psx_sched_set_current_tcb(ctx, target);
    g_psx_diag->debug_server_log_thread_event(32, ctx, from, target);
    irq.s_compiled_interrupt_resume_pc = 0;
    g_dirty_interp_active = 0;
    suppress_end();
    psx_scheduler_longjmp(PSX_SCHED_ESC_SWITCH, target, 0);
}

// The vector a BIOS puts at 0x80, lui k0, hi / addiu k0, k0, lo / jr k0 /
// nop, while those words stand there: its target, which it leaves in k0.
bool bios_vector_target(uint32_t* target)
{
    uint32_t w[4];
    for (uint32_t i = 0; i < 4; i++)
        if (!psx_peek_word(0x80000080u + 4 * i, &w[i]))
            return false;
    // The low half is sign-extended as addiu does it: hi 0x0001 with lo 0x8C80 gives 0x00010000 +
    // 0xFFFF8C80 = 0x00008C80. A vector with other words is left to run as guest code.
    if ((w[0] >> 16) != 0x3C1Au || (w[1] >> 16) != 0x275Au || w[2] != 0x03400008u || w[3] != 0)
        return false;
    *target = ((w[0] & 0xFFFFu) << 16) + (uint32_t)(int32_t)(int16_t)(w[1] & 0xFFFFu);
    return true;
}

// What one delivery must put back, kept on the host stack so that nested deliveries each have
// their own. deliver() fills it before setjmp and does not assign to it afterwards, which is why
// its values can still be relied on after a longjmp.
struct DeliveryFrame {
    uint32_t gpr[32];
    uint32_t hi, lo;
    uint32_t sr_at_entry;
    uint32_t entry_tcb;
    uint32_t latch;
    uint32_t epc;
    uint32_t istat_at_entry;
    uint32_t prev_in_exception;
    uint64_t entry_cycle;
    uint64_t slot;
    uint32_t source;
    void* prev_owner;
    int32_t prev_pending;
    int32_t saved_interp;
    uint32_t saved_safe_pc;
    int cleared_safe_pc;
    int32_t saved_phase;
    int32_t saved_depth;
    uint32_t saved_snapshot_depth;
    FunctionEntryContext mod_ctx;
    jmp_buf saved_jmpbuf;
    struct PsxBody* saved_body;
};

// Runs the guest's exception handler and decides what the interrupted
// code sees afterwards.
void deliver(CPUState* ctx, uint32_t pending, uint32_t latch)
{
    DeliveryFrame f;
    irq.s_last_refusal = 0;

    // 8.1 records
    g_psx_diag->event_ring_record_aux(1, 0, latch);
    g_irq_deliver_count++;
    if (pending & 1u)
        g_vblank_deliver_count++;
    if (pending & 4u)
        g_cdrom_deliver_count++;
    // The slot number is kept in the frame because a nested delivery advances the sequence before
    // this one ends. The ring size is a power of two, so the mask wraps it: slot 4097 uses entry
    // 1.
    f.slot = g_irqctx_seq++;
    PsxIrqCtxEntry& e = g_irqctx_ring[f.slot & (PSX_IRQCTX_RING_SIZE - 1)];
    memset(&e, 0, sizeof e);
    e.seq = f.slot;
    e.entry_cycle = psx_cycle_count;
    psx_peek_word(0x80000000u | PSX_TITLE_WATCHED_WORD, &e.game_word);
    e.i_stat = i_stat;
    e.i_mask = i_mask;
    e.sr = sr_of(ctx);
    e.frame = (uint32_t)s_frame_count;
    e.vblank_pending = pending & 1u;
    e.cdrom_dma_active = (uint32_t)dma_cdrom_transfer_active();
    e.dma_depth = g_dma_exec_depth;
    e.latch_pc = latch;
    e.sp = ctx->gpr[29];
    e.pump_site = g_cosim_dirty_pump_site;
    g_psx_overlay->ls_note_exception_entry();

    // 8.2 enter the exception
    f.prev_in_exception = g_psx_irq_hot.in_exception;
    // Compared with i_stat after the handler to see whether it acknowledged anything, which
    // decides the cooldown.
    f.istat_at_entry = i_stat;
    f.entry_cycle = psx_cycle_count;
    f.source = source_index(pending);
    f.sr_at_entry = sr_of(ctx);
    g_psx_irq_hot.in_exception = 1;
    irq.exception_nest_depth++;
    irq.exception_entries_total++;
    // taken between instructions, never in a delay slot: BD and BT clear
    cause_of(ctx) &= ~0xC000007Cu;
    psx_irq_refresh_cause_ip2();
    // A mark left from an earlier RFE would end this handler at its first escape check.
    g_rfe_escape_pending = 0;
    // Pushes the three pairs of mode and enable bits by one, dropping the oldest. Low bits 0x05
    // become 0x14: IEc is now off, and the former current pair sits in the previous one.
    sr_of(ctx) = (sr_of(ctx) & ~0x3Fu) | ((sr_of(ctx) << 2) & 0x3Fu);

    // 8.3 where the handler returns
    uint32_t epc;
    if (latch != 0) {
        // A latch that cannot be used leads to the sentinel; ctx->pc is not tried in its place, as
        // it counts only when there is no latch at all.
        epc = usable_epc(latch) ? latch : 0;
    } else if (psx_scheduler_top_level_resume_active() && usable_epc(ctx->pc)) {
        epc = ctx->pc;
    } else {
        epc = 0;
    }
    if (epc == 0) {
        // With no real return address the handler returns to the sentinel word. Reason 3 is set in
        // advance and survives psx_rfe_mark_escape; psx_rfe_escape_check turns it into 1 only if
        // the handler leaves for another PC.
        psx_host_write_word(PSX_EXC_SENTINEL_PC, 0);
        epc = PSX_EXC_SENTINEL_PC;
        g_exc_escape_reason = 3;
    } else {
        g_exc_escape_reason = 0;
    }
    ctx->cop0[PSX_COP0_EPC] = epc;
    irq.g_exception_real_epc = epc;
    f.epc = epc;
    f.latch = latch;
    e.epc = epc;

    // 8.4 interrupted registers and thread
    memcpy(f.gpr, ctx->gpr, sizeof f.gpr);
    // The registers are saved before the vector is resolved, because taking the BIOS vector
    // directly overwrites k0 and the interrupted value must be the one kept.
    f.hi = ctx->hi;
    f.lo = ctx->lo;
    e.v0_saved = ctx->gpr[2];
    e.v1_saved = ctx->gpr[3];
    f.entry_tcb = psx_sched_current_tcb(ctx);

    // 8.5 the exception vector runs as code: a BIOS's own vector is taken
    // at once, the rest dispatched at the vector like any guest code
    uint32_t handler;
    // BEV selects the ROM vector, which is dispatched as it stands. When the RAM vector is
    // skipped, k0 gets the target, as the skipped instructions would have left it.
    if (sr_of(ctx) & kSrBEV)
        handler = 0xBFC00180u;
    else if (!bios_vector_target(&handler))
        handler = 0x80000080u;
    else
        ctx->gpr[26] = handler;

    // 8.6 frame
    f.prev_owner = g_exception_owner_fiber;
    f.prev_pending = g_pending_exception_longjmp;
    // The jump frame lies on this fiber's stack, so only this fiber may longjmp to it.
    // deferred_exception_longjmp uses the owner to hand over from other fibers.
    g_exception_owner_fiber = psx_fiber_current();
    // A call bail still raised here belongs to the interrupted code and must not unwind the
    // handler's dispatch; it is cleared and counted.
    if (g_psx_call_bail) {
        g_psx_call_bail = 0;
        g_psx_bail_anomaly++;
    }
    f.saved_interp = g_dirty_interp_active;
    g_dirty_interp_active = 0;
    // The choice is remembered, so the safe PC is put back afterwards exactly when it was cleared
    // here.
    f.cleared_safe_pc = clear_resume_latch_on();
    f.saved_safe_pc = g_dirty_safe_resume_pc;
    if (f.cleared_safe_pc)
        g_dirty_safe_resume_pc = 0;
    memcpy(f.saved_jmpbuf, exception_jmpbuf, sizeof(jmp_buf));
    // the handler's RFE leaves its bodies without their exits
    f.saved_body = g_psx_body_cur;
    f.saved_phase = g_exec_phase;
    g_exec_phase = 3;
    // The handler starts its own nesting at zero; the interrupted depth comes back after the
    // handler, before the thread switch below reads it.
    f.saved_depth = g_psx_dispatch_depth;
    g_psx_dispatch_depth = 0;
    g_psx_mod_hooks->function_entry_context_save(&f.mod_ctx);
    f.saved_snapshot_depth = irq.s_snapshot_host_call_depth;
    // Numbers this jump frame. The escapes pass the number to the overlay loader's fixup.
    irq.g_exc_setjmp_epoch++;
    irq.s_exc_ctx = ctx;

    // 8.7 run the handler; its RFE (or the synthetic return) jumps back
    volatile uint32_t dispatch_pc = handler;
    for (;;) {
        int status;
        // setjmp may stand as the controlling expression of a switch, but the standard does not
        // allow its result to be assigned directly, hence the copy into status. Any value but 0
        // and 2 counts as an ordinary return.
        switch (setjmp(exception_jmpbuf)) {
        case 0: status = 0; break;
        case 2: status = 2; break;
        default: status = 1; break;
        }
        // A dispatch that simply returns also ends the handler, without the repairs below that a
        // longjmp makes necessary.
        if (status == 0) {
            psx_dispatch(ctx, dispatch_pc);
            break;
        }
        // The longjmp skipped the exits of everything above this frame, so counters and contexts
        // those calls had changed are set back by hand.
        g_psx_mod_hooks->function_entry_context_restore(&f.mod_ctx);
        irq.s_snapshot_host_call_depth = f.saved_snapshot_depth;
        g_psx_dispatch_depth = 0;
        // Still inside the same exception: the loop arms setjmp again and dispatches at the
        // restored PC, until that code ends the exception.
        if (status == 2) {
            // The guest restored a saved state: continue from there.
            g_irqctx_ring[f.slot & (PSX_IRQCTX_RING_SIZE - 1)].restore_escapes++;
            g_psx_diag->debug_server_log_restore_event(3, ctx->pc, 2);
            dispatch_pc = ctx->pc;
            continue;
        }
        g_psx_diag->debug_server_log_restore_event(4, ctx->pc, 1);
        break;
    }

    // 9. after the handler
    memcpy(exception_jmpbuf, f.saved_jmpbuf, sizeof(jmp_buf));
    g_psx_body_cur = f.saved_body;
    g_exception_owner_fiber = f.prev_owner;
    g_pending_exception_longjmp = f.prev_pending;
    g_dirty_interp_active = f.saved_interp;
    if (f.cleared_safe_pc)
        g_dirty_safe_resume_pc = f.saved_safe_pc;
    g_exec_phase = f.saved_phase;
    g_psx_dispatch_depth = f.saved_depth;
    // Only the outermost delivery clears the context; after a nested one the outer handler still
    // needs it for its escapes.
    irq.s_exc_ctx = f.prev_in_exception ? irq.s_exc_ctx : nullptr;

    const uint32_t reason = g_exc_escape_reason;
    const uint32_t cur_tcb = psx_sched_current_tcb(ctx);
    // A zero TCB at entry means the thread is unknown, and two unknown threads must not pass as
    // the same one.
    const bool same_thread = f.entry_tcb != 0 && cur_tcb == f.entry_tcb;
    const bool synthetic = f.epc == PSX_EXC_SENTINEL_PC;
    const bool synthetic_rule = synthetic && same_thread && (reason == 1 || reason == 2);
    const int mode = same_thread_restore_mode();
    // Compares without the segment bits, so a return to 0xA0012340 matches an EPC of 0x80012340.
    const bool at_epc = ((ctx->pc ^ irq.g_exception_real_epc) & 0x1FFFFFFFu) == 0;
    bool restore;
    // Mode 1 restores when the handler came back to the EPC, whatever the thread; mode 3 goes by
    // the thread and the escape reason instead. All modes restore for reason 3, the return through
    // the sentinel.
    if (mode == 1)
        restore = at_epc || reason == 3 || synthetic_rule;
    else if (mode == 3)
        restore = (same_thread && (reason == 1 || reason == 2)) || reason == 3;
    else
        restore = reason == 3 || synthetic_rule;
    // The sentinel is no place to continue. At top level the latched resume PC is used, or that of
    // the last check if none is latched; elsewhere the PC becomes 0 and the host stack carries on
    // the interrupted function.
    if (restore && synthetic_rule) {
        const uint32_t resume = irq.s_compiled_interrupt_resume_pc ? irq.s_compiled_interrupt_resume_pc
                                                                : g_psx_irq_hot.last_check_pc;
        ctx->pc = psx_scheduler_top_level_resume_active() ? resume : 0;
    }
    if (restore) {
        const uint32_t k0 = ctx->gpr[26];
        // A plain RFE back to the real EPC on the same thread leaves k0 as the handler left it,
        // since that register belongs to the exception handler by convention. The value is read
        // before the copy below replaces all registers.
        const bool keep_k0 = mode == 1 && f.prev_in_exception == 0 && reason == 1 && same_thread && !synthetic &&
                             ((ctx->pc ^ f.epc) & 0x1FFFFFFFu) == 0 &&
                             ((ctx->pc ^ irq.g_exception_real_epc) & 0x1FFFFFFFu) == 0;
        memcpy(ctx->gpr, f.gpr, sizeof f.gpr);
        ctx->hi = f.hi;
        ctx->lo = f.lo;
        if (keep_k0)
            ctx->gpr[26] = k0;
    }

    PsxIrqCtxEntry& x = g_irqctx_ring[f.slot & (PSX_IRQCTX_RING_SIZE - 1)];
    x.exit_reason = reason;
    x.exit_pc = ctx->pc;
    x.same_thread = same_thread;
    x.restored = restore;
    x.v0_exit = ctx->gpr[2];
    x.v1_exit = ctx->gpr[3];
    x.exit_cycle = psx_cycle_count;

    g_rfe_escape_pending = 0;
    g_exc_escape_reason = 0;
    // If the handler's RFE has already turned IEc on, SR is left alone. Otherwise the pop is done
    // here: low bits 0x04 become 0x01, and interrupts are enabled again.
    if (!(sr_of(ctx) & kSrIEc))
        sr_of(ctx) = (sr_of(ctx) & ~0x3Fu) | ((sr_of(ctx) >> 2) & 0xFu);
    g_psx_irq_hot.in_exception = f.prev_in_exception;
    if (irq.exception_nest_depth > 0)
        irq.exception_nest_depth--;
    const uint64_t now = psx_cycle_count;
    // Runs from entry to exit, so the cycles of a delivery nested in this handler count for both.
    const uint64_t spent = now - f.entry_cycle;
    g_exc_exits_total++;
    g_exc_cycles_total += spent;
    g_exc_src_deliveries[f.source]++;
    g_exc_src_cycles[f.source] += spent;

    // If a line is pending and I_STAT is just as at entry, the handler acknowledged nothing; 8192
    // cycles of pause let the interrupted code advance instead of entering again at once. SIO0
    // (bit 0x80), pending or just acknowledged, gets no pause, and everything else gets 128
    // cycles.
    if (pending_lines() && i_stat == f.istat_at_entry)
        irq.post_exception_cooldown_until = now + 8192;
    else if ((pending_lines() & 0x80u) || ((f.istat_at_entry & 0x80u) && !(i_stat & 0x80u)))
        irq.post_exception_cooldown_until = 0;
    else
        irq.post_exception_cooldown_until = now + 128;

    // 10. the handler switched guest threads
    if (f.prev_in_exception == 0 && psx_hle_scheduler_enabled() && f.entry_tcb && cur_tcb &&
        f.entry_tcb != cur_tcb && ctx->read_word(cur_tcb) == PSX_TCB_STATUS_IN_USE) {
        if (g_psx_overlay->overlay_loader_shadow_native_thread_switch_bail())
            return;
        // Deferral needs an interrupted function still on the host stack and a usable EPC with a
        // bit set in 0x1FFF0000: 0x80012340 gives 0x10000 and passes, 0x80001000 gives 0 and
        // switches at once.
        const bool defer = defer_switch_on() && (irq.g_exception_real_epc & 0x1FFF0000u) &&
                           (g_psx_dispatch_depth > 0 || g_call_unit_depth > 0) && usable_epc(f.epc);
        if (!defer) {
            g_psx_diag->debug_server_log_thread_event(30, ctx, f.entry_tcb, cur_tcb);
            irq.s_compiled_interrupt_resume_pc = 0;
            g_dirty_interp_active = 0;
            suppress_end();
            psx_scheduler_longjmp(PSX_SCHED_ESC_SWITCH, cur_tcb, 0);
        }
        // Undoes the handler's switch for now, whatever the restore rule above decided: registers,
        // SR, PC and current TCB are again those of the interrupted thread. The target is kept for
        // try_deferred_switch.
        memcpy(ctx->gpr, f.gpr, sizeof f.gpr);
        ctx->hi = f.hi;
        ctx->lo = f.lo;
        sr_of(ctx) = f.sr_at_entry;
        ctx->pc = f.epc;
        psx_sched_set_current_tcb(ctx, f.entry_tcb);
        irq.s_defer_switch_from = f.entry_tcb;
        irq.s_defer_switch_target = cur_tcb;
        g_psx_irq_hot.defer_switch_pending = 1;
        irq.s_compiled_interrupt_resume_pc = 0;
        g_psx_diag->debug_server_log_thread_event(31, ctx, f.entry_tcb, cur_tcb);
    }
}

} // namespace

extern "C" {

// ---- delivery ----

void psx_check_interrupts(CPUState* ctx)
{
    // Tested before the flush, so cycles batched while time is frozen do not enter the clock here.
    if (g_psx_guest_time_frozen)
        return;
    psx_cyc_batch_flush();
    psx_check_interrupts_flushed(ctx);
}

void psx_check_interrupts_flushed(CPUState* ctx)
{
    uint32_t latch = latch_pc();
    if (!g_psx_irq_hot.in_exception) {
        if (g_psx_savestate_pending)
            savestate_poll(ctx, latch);
        // Stored less the quiet ends: a quiet check adds 1 here, and fast_maintenance() takes it
        // off while raising its own count, so the reported sum rises by one.
        g_psx_irq_hot.path_entry_less++;
    }

    // Slow checks also service scheduled events or a deferred switch before evaluating; the short
    // path goes straight to the evaluation with a line known to be pending and enabled.
    bool slow;
    if (g_psx_irq_hot.in_exception) {
        // The usual case inside a handler: interrupts are off, so nothing could be delivered, and
        // the check ends without touching latch or counters.
        if (!(sr_of(ctx) & kSrIEc))
            return;
        slow = true;
    } else if (g_psx_irq_hot.defer_switch_pending) {
        slow = true;
    } else if (pending_lines()) {
        const uint32_t sr = sr_of(ctx);
        // A line is pending but SR masks it. This still counts as a maintenance tick, so host
        // polls go on while the guest keeps interrupts off.
        if (!(sr & kSrIEc) || !(sr & kSrIM2)) {
            irq.s_irq_path_fast_sr++;
            fast_maintenance(ctx);
            return;
        }
        // Short path: straight to the evaluation, events not serviced.
        g_psx_irq_hot.last_check_pc = latch;
        g_psx_irq_hot.last_check_cycle = psx_cycle_count;
        g_ls_suppress_record++;
        irq.total_checks++;
        if ((irq.total_checks & 0x3FFFu) == 0 || g_psx_savestate_pending) {
            host_polls(ctx, latch);
            g_psx_diag->debug_server_poll();
        }
        slow = false;
    } else if (soft_pending(ctx)) {
        slow = true;
    } else {
        // The latch is recorded before the idle check. That check may advance time and raise a
        // line, so the pending lines are read again below.
        if (idle_skip_on()) {
            g_psx_irq_hot.last_check_pc = latch;
            g_psx_irq_hot.last_check_cycle = psx_cycle_count;
            idle_check(ctx, latch);
        }
        if (!pending_lines()) {
            g_psx_irq_hot.path_fast_none_less++;
            fast_maintenance(ctx);
            return;
        }
        const uint32_t sr = sr_of(ctx);
        if (!(sr & kSrIEc) || !(sr & kSrIM2)) {
            irq.s_irq_path_fast_sr++;
            fast_maintenance(ctx);
            return;
        }
        // a line raised by the idle skip: the short path
        g_psx_irq_hot.last_check_pc = latch;
        g_psx_irq_hot.last_check_cycle = psx_cycle_count;
        g_ls_suppress_record++;
        irq.total_checks++;
        slow = false;
    }

    if (slow) {
        g_psx_irq_hot.last_check_pc = latch;
        g_psx_irq_hot.last_check_cycle = psx_cycle_count;
        // From here on each way out has to pass suppress_end().
        g_ls_suppress_record++;
        irq.total_checks++;
        if ((irq.total_checks & 0x3FFFu) == 0)
            g_psx_diag->debug_server_poll();
        note_sio_progress();
        // Inside a handler, scheduled events and host polls are left out; only the idle check may
        // run.
        if (g_psx_irq_hot.in_exception) {
            if (!pending_lines())
                idle_check(ctx, latch);
        } else {
            interrupts_service_scheduled_events();
            if (!pending_lines() && !soft_pending(ctx))
                idle_check(ctx, latch);
            // Read again, since the calls above may have changed the resume point; the polls and
            // the delivery must use the present one.
            latch = latch_pc();
            host_polls(ctx, latch);
            if (!g_psx_irq_hot.defer_switch_pending)
                irq.dispatch_count++;
            else
                try_deferred_switch(ctx, latch);
        }
    }

    // 6. evaluate
    irq.s_irq_path_eval++;
    // Taken afresh, because servicing events or skipping idle time may have changed the lines
    // since the path was chosen.
    const uint32_t pending = pending_lines();
    const uint32_t soft = soft_pending(ctx);
    if (!pending && !soft) {
        suppress_end();
        return;
    }

    // 7. gate
    const uint32_t sr = sr_of(ctx);
    const uint64_t now = psx_cycle_count;
    if (g_psx_irq_hot.in_exception) {
        uint32_t why = 0;
        // The depth is 1 in a first handler, so one further delivery may nest in it; at 2 the next
        // is refused.
        if (irq.exception_nest_depth >= 2) {
            g_nestgate_depth++;
            why = 1;
        } else if (g_rfe_escape_pending) {
            g_nestgate_rfepend++;
            why = 1;
        } else if (g_exc_escape_reason) {
            g_nestgate_escreason++;
            why = 1;
        } else if (!(sr & kSrIEc)) {
            g_nestgate_iec++;
            why = 1;
        }
        if (why) {
            irq.exception_reentry_blocks++;
            refuse(1);
            suppress_end();
            return;
        }
    }
    // 0 means no cooldown. It holds back software interrupts too and ends when the clock reaches
    // the stored cycle, not one after it.
    if (irq.post_exception_cooldown_until) {
        if (now < irq.post_exception_cooldown_until) {
            refuse(2);
            suppress_end();
            return;
        }
        irq.post_exception_cooldown_until = 0;
    }
    if (!(sr & kSrIEc)) {
        refuse(3);
        suppress_end();
        return;
    }
    // Hardware lines need IM2. Software interrupts do not, as soft_pending() has already applied
    // their own mask bits.
    if (!((pending && (sr & kSrIM2)) || soft)) {
        refuse(4);
        suppress_end();
        return;
    }

    deliver(ctx, pending, latch);
    suppress_end();
}

void psx_check_interrupts_at(CPUState* ctx, uint32_t resume_pc)
{
    // The old latch is put back because this check can run inside a handler while an outer check
    // still relies on its own. A thread switch by longjmp skips the last line, which is why those
    // paths zero the latch themselves.
    const uint32_t prev = irq.s_compiled_interrupt_resume_pc;
    irq.s_compiled_interrupt_resume_pc = resume_pc;
    psx_check_interrupts(ctx);
    irq.s_compiled_interrupt_resume_pc = prev;
}

void psx_check_interrupts_flushed_at(CPUState* ctx, uint32_t resume_pc)
{
    const uint32_t prev = irq.s_compiled_interrupt_resume_pc;
    irq.s_compiled_interrupt_resume_pc = resume_pc;
    psx_check_interrupts_flushed(ctx);
    irq.s_compiled_interrupt_resume_pc = prev;
}

int psx_interrupts_checked_at_current_cycle(uint32_t pc)
{
    // Both the cycle and the PC must match, the PC without its segment bits. Quiet ends with idle
    // skip off record nothing, so they do not count as a check here.
    return g_psx_irq_hot.last_check_cycle == psx_get_cycle_count() &&
           ((g_psx_irq_hot.last_check_pc ^ pc) & 0x1FFFFFFFu) == 0;
}

void psx_check_interrupts_dispatch_entry(CPUState* ctx, uint32_t pc)
{
    // Avoids a second check when a block end has just made one at this PC and no time has passed.
    if (psx_interrupts_checked_at_current_cycle(pc))
        return;
    psx_check_interrupts_at(ctx, pc);
}

int psx_interrupt_delivery_needed(CPUState* ctx)
{
    if (g_psx_guest_time_frozen)
        return 0;
    if (g_psx_irq_hot.defer_switch_pending) {
        irq.s_need_defer++;
        return 1;
    }
    if (!pending_lines() && !soft_pending(ctx)) {
        irq.s_skip_none++;
        return 0;
    }
    const uint32_t sr = sr_of(ctx);
    if (!(sr & kSrIEc) || !(sr & kSrIM2)) {
        irq.s_skip_sr++;
        return 0;
    }
    if (irq.post_exception_cooldown_until && psx_cycle_count < irq.post_exception_cooldown_until) {
        irq.s_skip_cooldown++;
        return 0;
    }
    // The same limit as the gate in the check: one nested level is allowed, and none once an RFE
    // is waiting to unwind.
    if (g_psx_irq_hot.in_exception && (irq.exception_nest_depth > 1 || g_rfe_escape_pending)) {
        irq.s_skip_nested++;
        return 0;
    }
    irq.s_need_irq++;
    return 1;
}

// ---- escapes ----

uint32_t psx_rfe_mark_escape(void)
{
    if (!g_psx_irq_hot.in_exception)
        return 0;
    g_rfe_escape_pending = 1;
    // Reason 3 is kept, because psx_rfe_escape_check must still see that the EPC was the sentinel.
    if (g_exc_escape_reason != 3)
        g_exc_escape_reason = 1;
    return 1;
}

void psx_rfe_escape_check(CPUState* ctx)
{
    // At the sentinel PC the synthetic return ends the handler, not this check. On a foreign fiber
    // the mark stays set, so the owner can act on it later.
    if (!g_rfe_escape_pending || !g_psx_irq_hot.in_exception || ctx->pc == PSX_EXC_SENTINEL_PC ||
        g_exception_owner_fiber != psx_fiber_current())
        return;
    g_rfe_escape_pending = 0;
    if (g_exc_escape_reason == 3)
        g_exc_escape_reason = 1;
    g_psx_overlay->overlay_loader_shadow_escape_fixup(irq.g_exc_setjmp_epoch, (int32_t)g_psx_irq_hot.in_exception);
    // Lands in deliver()'s setjmp with status 1, which ends the handler loop.
    longjmp(exception_jmpbuf, 1);
}

void deferred_exception_longjmp(int status, uint32_t pc)
{
    // Outside an exception the jump buffer has no live frame, and a longjmp to it would be
    // undefined.
    if (!g_psx_irq_hot.in_exception)
        trap_crash("exception escape outside an exception");
    g_psx_overlay->overlay_loader_shadow_escape_fixup(irq.g_exc_setjmp_epoch, (int32_t)pc);
    // Only the fiber that took the frame may jump to it; hand over.
    while (g_exception_owner_fiber != psx_fiber_current()) {
        // The status is left for the owner to jump with. The loop hands over again if this fiber
        // is resumed while it is still not the owner.
        g_pending_exception_longjmp = status;
        psx_fiber_switch(g_exception_owner_fiber);
    }
    longjmp(exception_jmpbuf, status);
}

void psx_exception_longjmp(void)
{
    const uint32_t pc = irq.s_exc_ctx ? irq.s_exc_ctx->pc : 0;
    g_psx_diag->debug_server_log_restore_event(2, pc, 1);
    deferred_exception_longjmp(1, pc);
}

int psx_restore_state_escape(void)
{
    // Outside an exception the caller gets 0 and goes on by itself. Inside one the call does not
    // return: status 2 makes deliver() dispatch again at the restored PC.
    if (!g_psx_irq_hot.in_exception)
        return 0;
    const uint32_t pc = irq.s_exc_ctx ? irq.s_exc_ctx->pc : 0;
    g_psx_diag->debug_server_log_restore_event(1, pc, 2);
    deferred_exception_longjmp(2, pc);
}

// ---- latches and snapshot safety ----

void psx_irq_arm_compiled_resume_pc(uint32_t pc)
{
    if (pc == 0 || (pc & 3u))
        return;
    irq.s_compiled_interrupt_resume_pc = pc;
    g_psx_irq_hot.last_check_pc = pc;
}

void psx_irq_clear_resume_latches(void)
{
    irq.s_compiled_interrupt_resume_pc = 0;
    g_psx_irq_hot.last_check_pc = 0;
    // Clearing the PC alone is not enough: without this, PC 0 could match at the recorded cycle.
    g_psx_irq_hot.last_check_cycle = kNoCycle;
}

int psx_irq_resume_context_snapshot_safe_at(uint32_t pc)
{
    // A mod function or host call in progress keeps part of its state on the host stack, where a
    // snapshot of the guest does not reach.
    if (g_psx_mod_hooks->function_entry_active() || irq.s_snapshot_host_call_depth != 0)
        return 0;
    const uint32_t site = g_cosim_dirty_pump_site;
    // With no pump site the answer is yes, whatever the depth or PC. With one, nested dispatches
    // or a zero PC make it no, and the tests below decide the rest.
    if (site == 0 || g_psx_dispatch_depth > 1 || pc == 0)
        return site == 0;
    if (g_psx_irq_hot.in_exception || g_call_unit_depth > 0 || (pc & 3u))
        return 0;
    // The PC must be the interpreter's recorded safe point, and the site one of 1 to 4 or 6; site
    // 5 is refused.
    return ((g_dirty_safe_resume_pc ^ pc) & 0x1FFFFFFFu) == 0 && ((site >= 1 && site <= 4) || site == 6);
}

int psx_irq_resume_context_snapshot_safe(void) { return psx_irq_resume_context_snapshot_safe_at(g_dirty_safe_resume_pc); }

void psx_snapshot_host_call_begin(void) { irq.s_snapshot_host_call_depth++; }
void psx_snapshot_host_call_end(void)
{
    // An end after a reset finds 0; going below it would wrap to 0xFFFFFFFF and bar snapshots from
    // then on.
    if (irq.s_snapshot_host_call_depth > 0)
        irq.s_snapshot_host_call_depth--;
}
void psx_snapshot_host_call_reset(void) { irq.s_snapshot_host_call_depth = 0; }
uint32_t psx_snapshot_host_call_depth(void) { return irq.s_snapshot_host_call_depth; }
void psx_snapshot_host_call_restore(uint32_t depth) { irq.s_snapshot_host_call_depth = depth; }

} // extern "C"
