// The controller's scheduled events: the VBlank schedule (raised on the
// clock, held while a memory-card exchange progresses) and the SPU sample
// events that pump audio mid-frame, with their clock rows.
#include "core/interrupts.h"

#include "config/psx_switches.h"
#include "core/device_rows.h"
#include "core/diag_sink.h"

#include "core/psx_idle_skip.h"
#include "core/interrupts_internal.h"

using namespace irq_internal;

namespace {

// Kept outside IrqState, so assigning a fresh record does not drop it. While it is null, VBlank
// skips the pump and sample events report no deadline.
psx_audio_pump_fn s_midframe_audio_pump; // installed from outside, kept across resets

int spu_sample_events_on() { return (int)psx_switch(PSX_SW_SPU_SAMPLE_EVENTS); }

// Raises one VBlank per elapsed period, so a backlog is worked off one by one: a count of two
// periods plus 100 cycles makes two passes and leaves 100. Breaking out for a card exchange leaves
// the count untouched, so the VBlank stays due and is tried again at the next service.
void vblank_service()
{
    while (irq.cycles_since_vblank >= g_psx_vblank_cycles) {
        const uint64_t now = psx_cycle_count;
        // A memory-card exchange holds the VBlank until it progresses or
        // stalls for ten periods.
        if (g_psx_serial->card_protocol_active() && now - irq.last_sio_progress_cycle < 10ull * g_psx_vblank_cycles)
            break;
        // Subtracting the period instead of clearing the count keeps the overshoot, so late
        // service does not shift later VBlanks.
        irq.cycles_since_vblank -= g_psx_vblank_cycles;
        irq.dispatch_count = 0;
        g_psx_diag->event_ring_record_aux(10, 16, (uint32_t)now);
        g_psx_diag->event_ring_record_aux(9, 16, (uint32_t)(now + g_psx_vblank_cycles));
        // The pending bit is set before the refresh, so that a cause derived from i_stat already
        // includes this VBlank.
        i_stat |= 1u;
        psx_irq_refresh_cause_ip2();
        g_psx_diag->device_trace_note(0, 0);
        g_vblank_raise_count++;
        g_psx_diag->event_ring_record(3, 0);
        g_psx_gpu->vblank_tick();
        psx_guest_cycle_scale_vblank();
        if (s_midframe_audio_pump)
            s_midframe_audio_pump(psx_cycle_count);
    }
}

uint32_t vblank_cycles_to_irq(uint32_t irq_mask)
{
    return (irq_mask & (1u << PSX_IRQ_VBLANK)) ? interrupts_cycles_to_vblank() : PSX_NO_EVENT;
}
// Idle skipping stops at every VBlank, enabled or not.
uint32_t vblank_cycles_to_observable(uint32_t) { return interrupts_cycles_to_vblank(); }
// Goes through the same query as the deadline column, so calls made from here also move the query
// counters.
uint32_t spu_sample_cycles_to_observable(uint32_t irq_mask)
{
    return (irq_mask & (1u << PSX_IRQ_SPU)) ? psx_spu_sample_event_cycles_to_next() : PSX_NO_EVENT;
}
// The cycle argument is ignored because the service works out its phase from psx_cycle_count.
void spu_sample_advance(uint32_t) { psx_spu_sample_event_service(); }

} // namespace

namespace irq_internal {

const PsxClockRow kVblankClockRow = {"interrupts", interrupts_cycles_to_vblank, vblank_cycles_to_irq,
                                     vblank_cycles_to_observable, interrupts_advance_cycles};
// Sample events raise no interrupt of their own.
const PsxClockRow kSpuSampleClockRow = {"spu_samples", psx_spu_sample_event_cycles_to_next, nullptr,
                                        spu_sample_cycles_to_observable, spu_sample_advance};

} // namespace irq_internal

void irq_internal::note_sio_progress()
{
    const uint32_t seq = g_psx_serial->exchange_seq();
    // Any change of the sequence number counts as progress, not just an increase, so a wrap of the
    // counter is harmless.
    if (seq != irq.last_sio_seq_seen) {
        irq.last_sio_seq_seen = seq;
        irq.last_sio_progress_cycle = psx_cycle_count;
    }
}

extern "C" {

// ---- VBlank and scheduled events ----

void interrupts_advance_cycles(uint32_t n)
{
    // Cycles are added even while an exception is being handled; a VBlank that falls due then is
    // delayed, not lost.
    irq.cycles_since_vblank += n;
    interrupts_service_scheduled_events();
}

void interrupts_service_scheduled_events(void)
{
    // Runs before the exception test so that progress made inside a handler is still stamped, and
    // before vblank_service, whose hold test reads that stamp.
    note_sio_progress();
    if (g_psx_irq_hot.in_exception)
        return; // VBlank waits until the handler has returned
    vblank_service();
}

// An overdue or held VBlank gives 0. With a period of 1000, a count of 400 gives 600, and 1000 or
// 1200 gives 0.
uint32_t interrupts_cycles_to_vblank(void)
{
    return irq.cycles_since_vblank >= g_psx_vblank_cycles ? 0 : g_psx_vblank_cycles - irq.cycles_since_vblank;
}

uint32_t interrupts_get_cycles_since_vblank(void) { return irq.cycles_since_vblank; }
// Storing a count at or past the period raises nothing here; the next service call does.
void interrupts_set_cycles_since_vblank(uint32_t n) { irq.cycles_since_vblank = n; }
// Rejects a pair in which either word has a bit above the low eleven lines, such as 0x800.
int interrupts_snapshot_valid(uint32_t stat, uint32_t mask) { return ((stat | mask) & ~kIrqLines) == 0; }

uint32_t cycles_to_next_event(void) { return psx_clock_cycles_to_irq(i_mask); }

void psx_set_midframe_audio_pump(psx_audio_pump_fn fn) { s_midframe_audio_pump = fn; }

// A refused query is counted under the first test that fails, so the three reject counters never
// overlap.
uint32_t psx_spu_sample_event_cycles_to_next(void)
{
    irq.g_spu_sample_deadline_queries++;
    if (!spu_sample_events_on()) {
        irq.g_spu_sample_mode_rejects++;
        return PSX_NO_EVENT;
    }
    if (!s_midframe_audio_pump) {
        irq.g_spu_sample_pump_null_rejects++;
        return PSX_NO_EVENT;
    }
    if (!(g_psx_spu->ctrl() & 0x40u)) {
        irq.g_spu_sample_ctrl_rejects++;
        return PSX_NO_EVENT;
    }
    irq.g_spu_sample_enabled_queries++;
    const uint32_t phase = (uint32_t)(psx_cycle_count % kSpuSampleCycles);
    irq.g_spu_sample_last_query_phase = phase;
    irq.g_spu_sample_last_query_delta = kSpuSampleCycles - phase;
    // At cycle 1000 the phase is 232 and the result 536. Exactly on a boundary the phase is 0 and
    // the result is a full 768, so the answer lies in 1 to 768 and never names the present cycle.
    return kSpuSampleCycles - phase;
}

void psx_spu_sample_event_service(void)
{
    irq.g_spu_sample_service_checks++;
    const uint32_t phase = (uint32_t)(psx_cycle_count % kSpuSampleCycles);
    if (phase == 0)
        irq.g_spu_sample_raw_boundaries++;
    if (!spu_sample_events_on() || !s_midframe_audio_pump || !(g_psx_spu->ctrl() & 0x40u))
        return;
    irq.g_spu_sample_enabled_services++;
    irq.g_spu_sample_last_service_phase = phase;
    // Pumps only when the clock stands exactly on a multiple of 768. An advance from 700 to 800
    // ends at phase 32 and pumps nothing, so the clock has to stop at the deadline that
    // psx_spu_sample_event_cycles_to_next gives.
    if (phase != 0)
        return;
    irq.g_spu_sample_service_pumps++;
    s_midframe_audio_pump(psx_cycle_count);
}

} // extern "C"
