// Interrupt controller: I_STAT and I_MASK, the IP2 bit of Cause that they
// drive, the controller's record and its lifecycle (reset, clock rows,
// resync after a restored state). Delivery, the scheduled events and the
// diagnostics are units of their own (interrupts_*.cpp).
#include "core/interrupts.h"

#include <string.h>

#include "psx_dispatch.h"
#include "core/device_rows.h"
#include "core/service_order.h"
#include "core/diag_sink.h"
#include "core/exec_state.h"
#include "core/interrupts_internal.h"

extern "C" {
// The last value is last_check_cycle: all ones means no check has run, because 0 is a real cycle
// that a comparison could match.
PsxIrqHot g_psx_irq_hot = {0, 0, 0, 0, 0, 0, ~0ull};
uint32_t i_stat;
uint32_t i_mask;
uint32_t g_exc_escape_reason;
int32_t g_pending_exception_longjmp;
void* g_exception_owner_fiber;
PsxIrqCtxEntry g_irqctx_ring[PSX_IRQCTX_RING_SIZE];
uint64_t g_irqctx_seq;
uint64_t g_irq_deliver_count;
uint64_t g_vblank_deliver_count;
uint64_t g_cdrom_deliver_count;
uint64_t g_vblank_raise_count;
uint64_t g_nestgate_depth;
uint64_t g_nestgate_rfepend;
uint64_t g_nestgate_escreason;
uint64_t g_nestgate_iec;
uint64_t g_exc_exits_total;
uint64_t g_exc_cycles_total;
uint64_t g_exc_src_deliveries[12];
uint64_t g_exc_src_cycles[12];
}

namespace irq_internal {
IrqState irq;
uint32_t* s_cause_ptr;
} // namespace irq_internal

using namespace irq_internal;

extern "C" {

// ---- controller ----

void psx_irq_refresh_cause_ip2(void)
{
    // Without an attached CPU state a raise only reaches i_stat; psx_irq_set_cause_ptr refreshes
    // IP2 on attaching, so the line is not lost.
    if (!s_cause_ptr)
        return;
    if (pending_lines())
        *s_cause_ptr |= kCauseIP2;
    else
        *s_cause_ptr &= ~kCauseIP2;
}

void psx_irq_raise(uint32_t line, uint32_t detail)
{
    i_stat |= 1u << (line & 31u);
    psx_irq_refresh_cause_ip2();
    g_psx_diag->device_trace_note(line, detail);
}

void psx_irq_set_cause_ptr(uint32_t* cause)
{
    s_cause_ptr = cause;
    psx_irq_refresh_cause_ip2();
}

// ---- lifecycle ----

void interrupts_init(void)
{
    irq = IrqState{};
    g_psx_irq_hot = PsxIrqHot{};
    // Value initialization left 0 here, which would read as a check made at cycle 0.
    g_psx_irq_hot.last_check_cycle = kNoCycle;
    i_stat = 0;
    i_mask = 0;
    g_exception_owner_fiber = nullptr;
    g_pending_exception_longjmp = 0;
    g_rfe_escape_pending = 0;
    g_exc_escape_reason = 0;
    g_irq_deliver_count = g_vblank_deliver_count = g_cdrom_deliver_count = g_vblank_raise_count = 0;
    g_nestgate_depth = g_nestgate_rfepend = g_nestgate_escreason = g_nestgate_iec = 0;
    g_exc_exits_total = g_exc_cycles_total = 0;
    memset(g_exc_src_deliveries, 0, sizeof g_exc_src_deliveries);
    memset(g_exc_src_cycles, 0, sizeof g_exc_src_cycles);
    g_irqctx_seq = 0;
    g_psx_dispatch_depth = 0;
    // The baseline is the exchange number of the moment, not zero, so exchanges made before the
    // reset do not count as new ones.
    irq.last_sio_seq_seen = g_psx_serial->exchange_seq();
    irq.last_sio_progress_cycle = psx_cycle_count;
    // Runs after i_stat and i_mask are cleared, so an IP2 bit left in the attached CPU state goes
    // with them.
    psx_irq_refresh_cause_ip2();
    interrupts_install();
}

void interrupts_install(void)
{
    psx_clock_set_row(PSX_SERVICE_INTERRUPTS, &kVblankClockRow);
    psx_clock_set_row(PSX_SERVICE_SPU_SAMPLES, &kSpuSampleClockRow);
}

// Drops only what belongs to the host run before the restore: the exception frame, escapes,
// latches and the deferred switch. i_stat, i_mask and the delivery counters stay untouched, and
// IP2 is not recomputed here.
void interrupts_resync_after_restore(void)
{
    g_psx_irq_hot.in_exception = 0;
    irq.exception_nest_depth = 0;
    g_rfe_escape_pending = 0;
    g_exc_escape_reason = 0;
    g_exception_owner_fiber = nullptr;
    g_pending_exception_longjmp = 0;
    // The context pointer belongs to a delivery in progress; with in_exception cleared no frame
    // may be reached through it.
    irq.s_exc_ctx = nullptr;
    irq.post_exception_cooldown_until = 0;
    psx_irq_clear_resume_latches();
    g_psx_irq_hot.defer_switch_pending = 0;
    irq.s_defer_switch_from = 0;
    irq.s_defer_switch_target = 0;
    g_ls_suppress_record = 0;
    irq.last_sio_seq_seen = g_psx_serial->exchange_seq();
    irq.last_sio_progress_cycle = psx_cycle_count;
    g_psx_gpu->vblank_clear_deferred_present();
}

} // extern "C"

