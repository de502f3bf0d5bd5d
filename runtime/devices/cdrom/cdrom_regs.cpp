// The drive's register interface: bank-selected reads and writes of
// 0x1F801800-0x1F801803, the parameter and response FIFOs, the interrupt
// flag with its acknowledge, the one-entry queue for a command written while
// an interrupt is unacknowledged, the rule that an armed response reaches
// the interrupt controller 5000 cycles later, and the order of one service
// step of the drive.
#include <string.h>

#include "core/interrupts.h"
#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {

void cd_schedule_changed()
{
    // The clock planned its next service without the drive's new events.
    psx_next_service_cycle = 0;
    g_psx_cycle_fast_limit = 0;
}

// Callers fill the response before arming. A new generation and a cleared latch make this a fresh
// interrupt for the controller, and the due time holds it back until present_cdrom_irq finds it
// reached.
void cd_arm_irq(uint8_t n)
{
    cd.cdrom_irq_generation++;
    cd.irq_flag = n;
    cd.cdrom_intc_request_latched = 0;
    cd.cdrom_irq_present_due = cd_now() + kIrqPresentDelay;
    trace_cdrom('I', 0, n, 0);
    g_psx_diag->event_ring_record_aux(10, 19, n);
}

void cd_respond_stat(uint8_t irq)
{
    cd.response_fifo[0] = cd.stat_reg;
    cd.response_count = 1;
    cd.response_read = 0;
    cd_arm_irq(irq);
    // The due time has just been set in the future, so this call normally raises nothing; it
    // traces an interrupt that the guest has masked.
    fire_cdrom_irq();
}

namespace {

// The latch stops fire_cdrom_irq and present_cdrom_irq from raising the same interrupt twice.
void raise_at_intc()
{
    psx_irq_raise(PSX_IRQ_CDROM, cd.irq_flag);
    cd.cdrom_intc_request_latched = 1;
    cd.cdrom_intc_latched_generation = cd.cdrom_irq_generation;
    g_psx_diag->event_ring_record(3, 2);
    trace_cdrom('F', 0, cd.irq_flag, 0);
    if (cd.irq_flag == 1) cd_timing_mark_exposed(cd_now());
}

// Parameter FIFO empty is 0x08, room in it 0x10, response bytes left 0x20, requested data
// available 0x40. The busy bit 0x80 is set here just while a command is queued.
uint8_t status_byte()
{
    uint8_t v = cd.index_reg & 3u;
    if (cd.param_count == 0) v |= 0x08;
    if (cd.param_count <= 15) v |= 0x10;
    if (cd.response_read < cd.response_count) v |= 0x20;
    if ((cd.request_reg & 0x80) && slot_unread(cd.s_data_fifo)) v |= 0x40;
    if (cd.queued_cmd.valid) v |= 0x80;
    return v;
}

// The guest wants data the FIFO does not have while the ring holds more.
void note_starvation()
{
    if ((cd.request_reg & 0x80) && !slot_unread(cd.s_data_fifo) && cd.s_ring_read != cd.s_ring_write)
        s_ring_starved++;
}

// A second command written before the first has run replaces it. The parameters are copied out and
// the FIFO emptied, so the guest can already write those of its next command.
void queue_command(uint8_t cmd)
{
    CdQueuedCmd& q = cd.queued_cmd;
    q.cmd = cmd;
    memcpy(q.params, cd.param_fifo, sizeof q.params);
    q.count = cd.param_count < 0 ? 0 : cd.param_count > 16 ? 16 : cd.param_count;
    q.valid = 1;
    cd.param_count = 0;
    trace_cdrom('Q', 0, cmd, 0);
    cd_history_command('Q', cmd, q.params, q.count);
    cd_bisect_command("QUEUE", cmd, q.params, q.count);
}

void run_queued_command()
{
    CdQueuedCmd& q = cd.queued_cmd;
    const uint8_t cmd = q.cmd;
    memcpy(cd.param_fifo, q.params, sizeof cd.param_fifo);
    cd.param_count = q.count < 0 ? 0 : q.count > 16 ? 16 : q.count;
    // The entry is cleared before the command runs, so the same command cannot be taken from the
    // queue twice.
    q = CdQueuedCmd{};
    exec_command(cmd);
}

void write_request(uint8_t v)
{
    cd.request_reg = v;
    CdSectorSlot& fifo = cd.s_data_fifo;
    if (!(v & 0x80)) {
        // Dropping the request discards the rest of the sector for good: its ring slot was marked
        // as taken when it was loaded.
        fifo.size = 0;
        fifo.consumed = 0;
        return;
    }
    // A sector is loaded once: a slot already taken stays taken.
    CdSectorSlot& slot = cd.s_sector_ring[cd.s_ring_read];
    if (!slot_unread(fifo) && slot_unread(slot)) {
        fifo = slot;
        fifo.consumed = 0;
        slot.consumed = slot.size;
    }
}

// Clears the interrupt bits written as ones, then lets waiting work proceed: a lid response first,
// then an overdue second response, then the queued command.
void acknowledge(uint8_t v)
{
    const uint8_t old = cd.irq_flag;
    // Flag 3 with 0x07 written becomes 0. Flag 5 with 0x01 written becomes 4 and still counts as
    // unacknowledged.
    cd.irq_flag = (uint8_t)(old & ~(v & 0x1F));
    if ((old & 0x1F) && !(cd.irq_flag & 0x1F)) {
        cd.cdrom_intc_request_latched = 0;
        if (cd.s_lid_irq_pending && cd.irq_flag == 0) {
            arm_lid_open_response();
            fire_cdrom_irq();
            cd.s_lid_irq_pending = 0;
        }
    }
    if (v & 0x40) cd.param_count = 0;
    // A held sector is not announced at once but after a delay counted from this write. The test
    // for 0 keeps a further write from pushing that time back.
    if (cd.pending_dataready && cd.pending_present_due == 0)
        cd.pending_present_due = cd_now() + kHeldDataReadyDelay;
    if (cd.pending.armed && cd.pending.due <= cd_now()) {
        // With the flag still set, neither the second response nor the queued command may run;
        // cdrom_advance picks them up later.
        if (cd.irq_flag) return;
        process_pending();
    }
    // The flag is tested again because the steps above may have armed a new interrupt.
    if (cd.queued_cmd.valid && cd.irq_flag == 0) run_queued_command();
}

// Uses the status and slot saved when the sector was held, not the drive's present ones.
void present_held_dataready()
{
    cd.response_fifo[0] = cd.pending_dataready_stat;
    cd.response_count = 1;
    cd.response_read = 0;
    cd.pending_dataready = 0;
    present_slot(cd.pending_dataready_slot);
    cd_arm_irq(1);
    fire_cdrom_irq();
    cd_timing_mark_held_armed(cd_now());
    s_dataready_fires++;
}

} // namespace

void fire_cdrom_irq()
{
    if (!cd.irq_flag) return;
    // Flag and enable are compared bit by bit: flag 3 passes with enable 1 or 2 but not with 4.
    if (!(cd.irq_flag & cd.irq_enable & 7)) {
        trace_cdrom('f', 0, cd.irq_flag, 0);
        return;
    }
    if ((cd.cdrom_irq_present_due && cd.cdrom_irq_present_due > cd_now()) || cd.cdrom_intc_request_latched)
        return;
    raise_at_intc();
}

// Tests the enable bits anew at each service step, so an interrupt that was masked when armed is
// still raised once the guest enables it.
void present_cdrom_irq()
{
    if (cd_now() < cd.cdrom_irq_present_due) return;
    if (!cd.irq_flag || !(cd.irq_flag & cd.irq_enable & 7) || cd.cdrom_intc_request_latched) return;
    raise_at_intc();
}

} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

uint32_t cdrom_read(uint32_t address)
{
    uint32_t v = 0;
    // The mask drops the segment bits, so the cached and uncached mirrors of a register reach the
    // same case.
    switch (address & 0x1FFFFFFFu) {
    case 0x1F801800u:
        v = status_byte();
        note_starvation();
        break;
    case 0x1F801801u:
        // Reading beyond the response gives 0, and the second test keeps the index inside the
        // FIFO.
        if (cd.response_read < cd.response_count && cd.response_read < 16) v = cd.response_fifo[cd.response_read++];
        break;
    case 0x1F801802u: {
        CdSectorSlot& fifo = cd.s_data_fifo;
        if ((cd.request_reg & 0x80) && slot_unread(fifo))
            v = fifo.data[fifo.consumed++];
        else
            note_starvation();
        break;
    }
    case 0x1F801803u:
        // Odd banks read the flag with its upper three bits set, so flag 1 reads as 0xE1; even
        // banks read the enable mask.
        v = (cd.index_reg & 1u) ? (uint32_t)(cd.irq_flag | 0xE0u) : cd.irq_enable;
        break;
    default: break;
    }
    trace_cdrom('R', address, v, 1);
    return v;
}

void cdrom_write(uint32_t address, uint32_t value)
{
    const uint8_t v = (uint8_t)value;
    const uint8_t bank = cd.index_reg & 3u;
    trace_cdrom('W', address, v, 1);
    switch (address & 0x1FFFFFFFu) {
    case 0x1F801800u: cd.index_reg = v & 3u; break;
    case 0x1F801801u:
        if (bank == 0) {
            // While an interrupt is unacknowledged its response must stay readable, so the command
            // waits in the queue.
            if (cd.irq_flag == 0)
                exec_command(v);
            else
                queue_command(v);
        } else if (bank == 3) {
            // The four volume bytes wait in cd_pending_vol until a bank 3 write to 0x1F801803 with
            // bit 0x20 applies them together, so no half-changed mix is heard.
            cd_pending_vol[3] = v;
        }
        break;
    case 0x1F801802u:
        if (bank == 0) {
            // A seventeenth parameter is dropped instead of running past the FIFO.
            if (cd.param_count <= 15) cd.param_fifo[cd.param_count++] = v;
        } else if (bank == 1) {
            cd.irq_enable = v & 0x1Fu;
        } else if (bank == 2) {
            cd_pending_vol[0] = v;
        } else {
            cd_pending_vol[2] = v;
        }
        break;
    case 0x1F801803u:
        if (bank == 0)
            write_request(v);
        else if (bank == 1)
            acknowledge(v);
        else if (bank == 2)
            cd_pending_vol[1] = v;
        else if (v & 0x20)
            memcpy(cd_decode_vol, cd_pending_vol, sizeof cd_decode_vol);
        break;
    default: return;
    }
    cd_schedule_changed();
}

// One service step, in a fixed order: interrupts already due, then the second response, the queued
// command, the held sector and finally new sectors. Each stage tests irq_flag again, because an
// earlier one may have armed an interrupt.
void cdrom_advance(uint32_t cycles)
{
    process_lid_state();
    present_cdrom_irq();
    const bool second_due = cd.pending.armed && cd.pending.due <= cd_now();
    if (second_due && cd.irq_flag == 0) process_pending();
    if (cd.queued_cmd.valid && cd.irq_flag == 0) run_queued_command();
    if (cd.pending_present_due && cd.pending_present_due <= cd_now()) {
        // The due time is cleared even if an interrupt blocks the announcement; the sector stays
        // held, and the next acknowledge sets a new time.
        cd.pending_present_due = 0;
        if (cd.pending_dataready && cd.irq_flag == 0) present_held_dataready();
    }
    if (cd.reading) read_step(cycles);
    process_cdda_stream((int32_t)(cycles > 0x7FFFFFFFu ? 0x7FFFFFFFu : cycles));
    // Reports an end of stream that was read while an interrupt was pending, when read_step could
    // not announce it.
    if (cd.xa_data_end_pending && cd.irq_flag == 0) {
        cd.xa_data_end_pending = 0;
        cd_respond_stat(4);
    }
    process_lid_state();
    present_cdrom_irq();
}

void cdrom_tick(void) { cdrom_advance(kTickCycles); }

// Forecasts the cycles to the drive's next event, with 0 for work due now and 0xFFFFFFFF for none
// in sight. The earliest candidate wins.
uint32_t cdrom_cycles_to_irq(uint32_t mask)
{
    if (!(mask & (1u << PSX_IRQ_CDROM))) return 0xFFFFFFFFu;
    uint32_t r = 0xFFFFFFFFu;
    auto take = [&r](uint32_t d) {
        if (d < r) r = d;
    };
    const uint64_t now = cd_now();
    const CdPending& p = cd.pending;
    if (cd.irq_flag & cd.irq_enable & 7) {
        // Once raised, an interrupt has nothing left to present until the
        // next one is armed.
        if (!cd.cdrom_intc_request_latched)
            r = cd.cdrom_irq_present_due ? cd_until(cd.cdrom_irq_present_due) : 0;
        if (p.armed && p.due > now) take(cd_until(p.due));
    } else if (p.armed) {
        // An overdue response counts as due now just when irq_flag is 0. Behind a masked,
        // unacknowledged interrupt cdrom_advance would not process it, and 0 would promise an
        // event that does not come.
        if (p.due > now)
            take(cd_until(p.due));
        else if (cd.irq_flag == 0)
            r = 0;
    }
    if (cd.pending_present_due) {
        if (cd.pending_present_due <= now)
            r = 0;
        else
            take(cd_until(cd.pending_present_due));
    }
    // A route waiting for the guest has its countdown frozen, so read_delay would name a time at
    // which no sector arrives.
    if (cd.reading && !warm_route_wait_state() && cd.read_delay > 0) take((uint32_t)cd.read_delay);
    return r;
}

} // extern "C"
