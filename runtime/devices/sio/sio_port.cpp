// The port's byte exchange: data and control writes, the shifter with its
// one-byte transmit buffer, the acknowledge timer that raises interrupt 7,
// the select line, the reset bit and the legacy interrupt countdown.
#include <climits>
#include <cstdlib>

#include "config/psx_switches.h"
#include "core/interrupts.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_internal.h"

uint8_t sio_tx_data;
uint8_t sio_rx_data = 0xFF;
// Power-on STAT is 0x0005, both transmit bits set and nothing received. clear_port_state assigns
// the same value, so the two must stay equal.
uint16_t sio_stat = kStatTxReady | kStatTxDone, sio_mode, sio_ctrl, sio_baud;

// The shifter holds one byte and sio_tx_buffer one more behind it. Each carries its own copy of
// the CTRL acknowledge-interrupt enable, sampled when the byte was written.
uint32_t sio_shift_active;
int32_t sio_shift_remaining;
uint8_t sio_shift_byte;
uint32_t sio_shift_ack_irq_en;
uint32_t sio_tx_buffered;
uint8_t sio_tx_buffer;
uint32_t sio_tx_buffer_ack_irq_en;
uint32_t sio_pending_ack;
int32_t sio_ack_remaining;
uint32_t sio_pending_ack_irq_en;
int32_t sio_ack_visible_reads;
uint32_t sio_irq_pending;
int32_t sio_irq_countdown;
uint32_t sio_bus_owner;
uint32_t sio_bus_byte_index;
uint32_t active_device;
uint32_t selected_slot;
uint8_t sio_irq_pending_source, sio_irq_pending_slot, sio_irq_pending_delay, sio_irq_pending_mc_state;
uint32_t sio_irq_pending_byte_seq;

extern "C" {
uint32_t g_sio_timing_active;
}

namespace {

// PSX_SIO_PAD_SYNC_RX: pad bytes are answered at once instead of after the
// shift time. Read once, on the first data write that is not gated.
bool sync_reply_mode() { return psx_switch(PSX_SW_SIO_PAD_SYNC_RX) != 0; }

// Leaves STAT and g_sio_timing_active alone, so each caller sets those to suit its own case.
void clear_timers()
{
    sio_shift_active = 0;
    sio_shift_remaining = 0;
    sio_shift_byte = 0;
    sio_shift_ack_irq_en = 0;
    sio_tx_buffered = 0;
    sio_tx_buffer = 0;
    sio_tx_buffer_ack_irq_en = 0;
    sio_pending_ack = 0;
    sio_ack_remaining = 0;
    sio_pending_ack_irq_en = 0;
}

// What the reset bit and power-on both clear: registers, legacy countdown,
// timers and the bus exchange.
void clear_port_state()
{
    // The data registers, selected_slot and the latched interrupt byte are not touched here. The
    // reset bit therefore keeps the last received byte, while sio_port_power_on clears these as
    // well.
    g_sio_timing_active = 0;
    sio_mode = sio_ctrl = sio_baud = 0;
    sio_stat = kStatTxReady | kStatTxDone;
    active_device = 0;
    sio_irq_pending = 0;
    sio_irq_countdown = 0;
    sio_ack_visible_reads = 0;
    clear_timers();
    sio_bus_owner = sio_bus_byte_index = 0;
}

// The legacy countdown is not counted as work here.
bool timers_have_work() { return sio_shift_active || sio_tx_buffered || sio_pending_ack; }

// Records which byte an interrupt will belong to. It is taken when the byte is routed because the
// acknowledge fires later, when mc_state may have moved on. The delay of 170 fits the 8-bit field.
void latch_irq_byte(uint8_t source)
{
    sio_irq_pending_source = source;
    sio_irq_pending_slot = (uint8_t)selected_slot;
    sio_irq_pending_delay = (uint8_t)kAckDelayCycles;
    sio_irq_pending_mc_state = (uint8_t)mc_state;
    sio_irq_pending_byte_seq = sio_diag_byte_seq();
}

// The audit numbers devices differently from active_device: card 2 becomes 0, pad stays 1, and
// none becomes 2.
uint32_t audit_device()
{
    return active_device == 2 ? 0u : active_device == 1 ? 1u : 2u;
}

// Routes the byte inside the write itself, so the reply is in sio_rx_data on return. With the
// acknowledge interrupt enabled, the acknowledge still waits 1088 + 170 = 1258 cycles, the time a
// paced byte would need.
void write_data_sync(uint8_t byte)
{
    g_sio_timing_active = 0;
    ++sio_bus_byte_index;
    clear_timers();
    sio_bus_owner = 2;
    // Taken before routing, because sio_reply changes STAT and the audit wants the earlier value.
    const uint16_t before = sio_stat;
    sio_process_byte(byte);
    const bool acked = sio_device_acked;
    if (acked && (sio_ctrl & kCtrlAckIrqEnable)) {
        // sio_reply has already set the acknowledge bit. It is hidden again until ack_fire, while
        // the receive-ready bit stays so the reply can be seen.
        sio_stat &= (uint16_t)~(kStatTxReady | kStatTxDone | kStatAck);
        sio_pending_ack = 1;
        sio_ack_remaining = kSyncAckCycles;
        sio_pending_ack_irq_en = 1;
        g_sio_timing_active = 1;
        latch_irq_byte(2);
        sio_diag_event(9, (uint32_t)kSyncAckCycles);
    } else {
        sio_stat |= kStatTxReady | kStatTxDone;
    }
    sio_diag_arm_audit(audit_device(), acked, before);
}

void write_data_paced(uint8_t byte)
{
    // The first byte of a selection names the owner. The numbering is the reverse of
    // active_device: here 1 is the card and 2 the pad.
    if (sio_bus_byte_index == 0) sio_bus_owner = byte == 0x81 ? 1u : byte == 0x01 ? 2u : 3u;
    ++sio_bus_byte_index;
    if (!sio_shift_active) {
        sio_stat &= (uint16_t)~(kStatTxReady | kStatTxDone);
        sio_shift_active = 1;
        sio_shift_byte = byte;
        sio_shift_remaining = kShiftCycles;
        sio_shift_ack_irq_en = (sio_ctrl & kCtrlAckIrqEnable) ? 1u : 0u;
        g_sio_timing_active = 1;
        sio_diag_pace(7, byte, 0);
    } else if (!sio_tx_buffered) {
        sio_stat &= (uint16_t)~kStatTxDone;
        sio_tx_buffered = 1;
        sio_tx_buffer = byte;
        sio_tx_buffer_ack_irq_en = (sio_ctrl & kCtrlAckIrqEnable) ? 1u : 0u;
        ++sio_counters.writes_buffered;
        sio_diag_pace(8, byte, 0);
    } else {
        // With one byte shifting and one buffered there is no room for a third, so it reaches no
        // device.
        ++sio_counters.writes_dropped_busy;
        sio_diag_pace(9, byte, 0);
    }
}

void reset_port()
{
    // The abort is counted before clear_port_state, which zeroes the sio_ctrl value recorded here.
    if (mc_state != 0) {
        ++sio_counters.mc_abort;
        sio_counters.mc_abort_state = mc_state;
        sio_counters.mc_abort_ctrl = sio_ctrl;
    }
    if (sio_diag_txn_is_open()) sio_diag_txn_close(3);
    clear_port_state();
    pad_reset_exchange();
    mc_state = 0;
    // Clearing the state is enough to stop a resume; the saved FLAG and sector data remain.
    mc_slots[0].state = mc_slots[1].state = 0;
    sio_diag_pace(14, 0, 0);
}

void cancel_transfer()
{
    // A byte still shifting or buffered is discarded before routing, so no device sees it.
    clear_timers();
    sio_stat |= kStatTxReady | kStatTxDone;
    g_sio_timing_active = 0;
}

// The select line dropped: every exchange ends, each slot keeps its FLAG.
void select_drop()
{
    if (active_device == 2) {
        if (mc_state != 0 && sio_diag_txn_is_open()) {
            // A read command (0x52) dropped after exactly three bytes counts as a stopped read.
            // The test is made before the transaction closes, and the hand-off log is armed after
            // it.
            const bool stopped_read = sio_diag_txn_first_cmd() == 0x52 && sio_diag_txn_bytes() == 3;
            sio_diag_txn_close(6);
            if (stopped_read) {
                sio_diag_handoff_arm();
                sio_diag_handoff(1, 0x52);
            }
        }
        // The live FLAG must be stored before mc_clear_saved_transfers, which keeps what the slot
        // holds. The mask bounds the index to the two slots.
        mc_slots[mc_slot & 1u].flag = mc_flag;
    }
    g_sio_timing_active = 0;
    mc_clear_saved_transfers();
    sio_stat |= kStatTxReady | kStatTxDone;
    mc_state = 0;
    pad_reset_exchange();
    active_device = 0;
    clear_timers();
    sio_bus_owner = sio_bus_byte_index = 0;
    sio_diag_pace(13, 0, 0);
}

void shift_complete()
{
    const uint8_t byte = sio_shift_byte;
    sio_shift_active = 0;
    sio_process_byte(byte);
    const bool acked = sio_device_acked;
    // active_device is read after routing, since routing this byte may have just chosen the
    // device.
    latch_irq_byte(active_device == 2 ? 1 : 2);
    sio_stat &= (uint16_t)~kStatAck; // the device's acknowledge shows later
    if (acked) {
        sio_pending_ack = 1;
        sio_ack_remaining = kAckDelayCycles;
        // The enable moves from the byte to its acknowledge, which frees the shifter's copy for
        // the next byte.
        sio_pending_ack_irq_en = sio_shift_ack_irq_en;
    }
    sio_shift_ack_irq_en = 0;
    if (sio_tx_buffered) {
        sio_stat = (uint16_t)((sio_stat & ~kStatAck) | kStatRxReady | kStatTxDone);
        // The buffered byte starts a full 1088-cycle shift at once, so the 170-cycle acknowledge
        // of the previous byte fires while this one is shifting.
        sio_shift_active = 1;
        sio_shift_byte = sio_tx_buffer;
        sio_shift_remaining = kShiftCycles;
        sio_shift_ack_irq_en = sio_tx_buffer_ack_irq_en;
        sio_tx_buffered = 0;
        sio_tx_buffer = 0;
        sio_tx_buffer_ack_irq_en = 0;
        ++sio_bus_byte_index;
        ++sio_counters.promotions;
        if (sio_bus_owner == 1) ++sio_counters.promotions_during_card;
    } else {
        sio_stat = (uint16_t)((sio_stat & ~kStatAck) | kStatTxReady | kStatRxReady | kStatTxDone);
        // A pending acknowledge still needs the walk, so timing stays active until it fires.
        if (!sio_pending_ack) g_sio_timing_active = 0;
    }
    ++sio_counters.shifts_completed;
    sio_diag_pace(10, byte, sio_rx_data);
}

void raise_irq7(uint32_t detail)
{
    // Sampled before the raise, so the log can tell whether the interrupt was already set.
    const uint32_t before = i_stat;
    psx_irq_raise(PSX_IRQ_SIO0, detail);
    sio_diag_irq(before, sio_irq_pending_source, sio_irq_pending_slot, sio_irq_pending_delay);
    sio_diag_event(10, detail);
}

void ack_fire()
{
    sio_stat |= kStatAck;
    sio_pending_ack = 0;
    sio_ack_visible_reads = kAckVisibleReads;
    ++sio_counters.acks_fired;
    // The interrupt is raised if it was enabled either when the byte was written or now, so
    // enabling it between the two still works.
    if (sio_pending_ack_irq_en || (sio_ctrl & kCtrlAckIrqEnable)) {
        sio_stat |= kStatIrq;
        sio_pending_ack_irq_en = 0;
        raise_irq7(0);
        if (sio_diag_handoff_is_armed() && (sio_irq_pending_source == 1 || active_device == 2))
            sio_diag_handoff(5, 0);
        if (!timers_have_work()) g_sio_timing_active = 0;
    }
    sio_diag_pace(11, 0, 0);
}

}  // namespace

void sio_port_power_on()
{
    clear_port_state();
    sio_rx_data = 0xFF;
    sio_tx_data = 0;
    selected_slot = 0;
    sio_irq_pending_source = sio_irq_pending_slot = sio_irq_pending_delay = sio_irq_pending_mc_state = 0;
    sio_irq_pending_byte_seq = 0;
}

void sio_port_write_data(uint8_t byte)
{
    ++sio_counters.tx_writes;
    sio_counters.last_ctrl_on_tx = sio_ctrl;
    // The register and the counters record a write even when it is gated or dropped.
    sio_tx_data = byte;
    sio_diag_handoff_tx(byte);
    if (!(sio_ctrl & kCtrlTxEnable)) {
        ++sio_counters.tx_gated;
    } else if (sync_reply_mode() && active_device != 2 &&
               (active_device == 1 || byte == 0x01 || sio_bus_owner == 2)) {
        write_data_sync(byte);
    } else {
        write_data_paced(byte);
    }
    sio_diag_pace(1, byte, sio_rx_data);
}

void sio_port_write_ctrl(uint16_t v)
{
    // The old value is needed because the select and transmit-enable steps act on edges, not
    // levels.
    const uint16_t o = sio_ctrl;
    sio_ctrl = v;
    if (v & kCtrlAck) {
        sio_stat &= (uint16_t)~(kStatAck | kStatIrq);
        sio_ack_visible_reads = 0;
    }
    if (v & kCtrlReset) reset_port(); // the steps below still test v and o
    // After a reset the timers are already empty, so this cannot be true for the same write.
    const bool cancel = (o & kCtrlTxEnable) && !(v & kCtrlTxEnable) && timers_have_work();
    if (cancel) cancel_transfer();
    if (!(o & kCtrlSelect)) {
        if ((v & kCtrlSelect) || cancel) sio_bus_owner = sio_bus_byte_index = 0;
        if (v & kCtrlSelect) sio_diag_pace(12, 0, 0);
        return;
    }
    if (cancel) {
        // Transmit was disabled with select still high: the bytes are gone, but the device
        // exchange stays open.
        if (v & kCtrlSelect) return;
        sio_bus_owner = sio_bus_byte_index = 0;
    } else if (v & kCtrlSelect) {
        return;
    }
    // Reached when select went from high to low and no earlier branch returned.
    select_drop();
}

// Handles events in time order, including those started during the walk. For 1300 cycles with 1088
// left to shift, the shift completes with 212 left, its acknowledge fires with 42 left, and a
// promoted byte ends at 1088 - 170 - 42 = 876.
void sio_port_walk(int32_t cycles)
{
    int32_t left = cycles;
    for (;;) {
        const bool shift_due = sio_shift_active && sio_shift_remaining <= left;
        const bool ack_due = sio_pending_ack && sio_ack_remaining <= left;
        if (!shift_due && !ack_due) {
            if (sio_shift_active) sio_shift_remaining -= left;
            if (sio_pending_ack) sio_ack_remaining -= left;
            return;
        }
        // An overdue, negative remainder counts as zero, so `left` cannot grow. INT32_MAX marks an
        // event that is not due.
        const int32_t ts = shift_due ? (sio_shift_remaining > 0 ? sio_shift_remaining : 0) : INT32_MAX;
        const int32_t ta = sio_pending_ack && ack_due ? (sio_ack_remaining > 0 ? sio_ack_remaining : 0) : INT32_MAX;
        if (ts <= ta) { // a shift completion comes before an acknowledge due in the same cycle
            left -= ts;
            // An older acknowledge is aged before shift_complete, which may arm a new one with its
            // full delay.
            if (sio_pending_ack) sio_ack_remaining -= ts;
            sio_shift_remaining = 0;
            shift_complete();
        } else {
            left -= ta;
            if (sio_shift_active) sio_shift_remaining -= ta;
            sio_ack_remaining = 0;
            ack_fire();
        }
    }
}

void sio_port_legacy_step()
{
    // A pending flag with a countdown of zero does nothing; the interrupt is raised on the step
    // from 1 to 0, without testing the CTRL enable.
    if (!sio_irq_pending || sio_irq_countdown <= 0) return;
    if (--sio_irq_countdown != 0) return;
    sio_stat |= kStatTxReady | kStatTxDone | kStatAck | kStatIrq;
    sio_irq_pending = 0;
    sio_ack_visible_reads = kAckVisibleReads;
    raise_irq7(1);
}
