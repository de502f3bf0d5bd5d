// The port's register interface and clock hooks: register reads and writes
// from the bus, elapsed cycles from the clock, the distance to the next
// event, and the questions of the interrupt service and the GPU. The
// exchange itself is in sio_port.cpp.
#include "devices/sio/sio.h"

#include "core/bus_ports.h"
#include "core/clock_rows.h"
#include "core/device_rows.h"
#include "core/service_order.h"
#include "devices/sio/sio_internal.h"
#include "psx_guest_clock.h"

namespace {

constexpr uint32_t kJoyData = 0x1F801040u;
constexpr uint32_t kJoyStat = 0x1F801044u;
constexpr uint32_t kJoyMode = 0x1F801048u;
constexpr uint32_t kJoyCtrl = 0x1F80104Au;
constexpr uint32_t kJoyBaud = 0x1F80104Eu;

constexpr uint64_t kCardHoldCycles = PSX_CYCLES_PER_SECOND / 6;
constexpr int32_t kQuantumCycles = 64;

uint16_t s_last_stat_read = 0xFFFFu;

bool s_hold_armed;
uint64_t s_hold_cycle;
uint32_t s_hold_seq;

}  // namespace

extern "C" {

void sio_init(void)
{
    sio_port_power_on();
    pad_power_on();
    mc_power_on();
    if (sio_diag_txn_is_open()) sio_diag_txn_close(0);
    s_hold_armed = false;
}

uint32_t sio_read(uint32_t address)
{
    sio_diag_poll_access();
    sio_port_legacy_step();
    switch (address) {
    case kJoyData: {
        const uint8_t v = sio_rx_data;
        sio_stat &= (uint16_t)~kStatRxReady;
        if (active_device == 2 && mc_state >= 10 && mc_state <= 12)
            sio_diag_card_data_read(v, (uint16_t)mc_state, (uint8_t)mc_data_idx, (uint8_t)mc_slot);
        sio_diag_pace(2, v, 0);
        return v;
    }
    case kJoyStat: {
        const uint16_t v = sio_stat;
        if (sio_ack_visible_reads > 0 && --sio_ack_visible_reads == 0) sio_stat &= (uint16_t)~kStatAck;
        if (v != s_last_stat_read) {
            s_last_stat_read = v;
            sio_diag_pace(3, v & 0xFFu, v >> 8);
        }
        return v;
    }
    case kJoyMode:
        return sio_mode;
    case kJoyCtrl:
        return sio_ctrl;
    case kJoyBaud:
        return sio_baud;
    default:
        return 0;
    }
}

void sio_write(uint32_t address, uint32_t value)
{
    sio_diag_poll_access();
    sio_diag_log_write(address, value);
    switch (address) {
    case kJoyData:
        sio_port_write_data((uint8_t)value);
        // the clock planned its next service before this byte's shift was
        // timed: 0 makes the next charge service and take the new answer,
        // so status reads between services see the byte end on its cycle
        psx_next_service_cycle = 0;
        g_psx_cycle_fast_limit = 0;
        break;
    case kJoyMode:
        sio_mode = (uint16_t)value;
        sio_diag_pace(5, value & 0xFFu, (value >> 8) & 0xFFu);
        break;
    case kJoyCtrl:
        sio_port_write_ctrl((uint16_t)value);
        sio_diag_pace(4, value & 0xFFu, (value >> 8) & 0xFFu);
        break;
    case kJoyBaud:
        sio_baud = (uint16_t)value;
        sio_diag_pace(6, value & 0xFFu, (value >> 8) & 0xFFu);
        break;
    default:
        break; // JOY_STAT and everything else ignore writes
    }
    sio_port_legacy_step();
}

void sio_tick(uint32_t cycles)
{
    if ((int32_t)cycles > 0) sio_port_walk((int32_t)cycles);
    sio_port_legacy_step();
}

void sio_tick_quantum(void)
{
    sio_port_walk(kQuantumCycles);
    sio_port_legacy_step();
}

void sio_advance(uint32_t cycles)
{
    if (cycles == 0) return;
    ++sio_counters.advance_called;
    if (!g_sio_timing_active || (int32_t)cycles <= 0) return;
    ++sio_counters.advance_with_work;
    sio_port_walk((int32_t)cycles);
}

uint32_t sio_cycles_to_irq(uint32_t i_mask)
{
    if (!(i_mask & (1u << 7))) return PSX_NO_EVENT;
    uint32_t d = (sio_irq_pending && sio_irq_countdown > 0) ? (uint32_t)sio_irq_countdown : PSX_NO_EVENT;
    if (g_sio_timing_active) {
        if (sio_pending_ack && sio_ack_remaining > 0 && (uint32_t)sio_ack_remaining < d)
            d = (uint32_t)sio_ack_remaining;
        if (sio_shift_active && sio_shift_remaining > 0 && (uint32_t)sio_shift_remaining < d)
            d = (uint32_t)sio_shift_remaining;
    }
    return d;
}

int sio_card_protocol_active(void)
{
    return mc_state != 0 || mc_slots[0].state != 0 || mc_slots[1].state != 0;
}

int sio_hold_present_for_card(void)
{
    if (!sio_card_protocol_active()) {
        s_hold_armed = false;
        return 0;
    }
    const uint64_t now = psx_get_cycle_count();
    const uint32_t seq = sio_diag_byte_seq();
    if (!s_hold_armed || seq != s_hold_seq) {
        s_hold_armed = true;
        s_hold_cycle = now;
        s_hold_seq = seq;
        return 1;
    }
    return now - s_hold_cycle < kCardHoldCycles;
}

uint32_t sio_get_seq(void) { return sio_diag_byte_seq(); }

uint16_t sio_peek_stat(void) { return sio_stat; }
uint16_t sio_peek_ctrl(void) { return sio_ctrl; }
uint8_t sio_peek_rx_data(void) { return sio_rx_data; }
int32_t sio_peek_ack_visible_reads(void) { return sio_ack_visible_reads; }

int sio_read_is_pure(uint32_t phys)
{
    // every read of the port or of I_STAT steps the legacy countdown
    if (sio_irq_pending && sio_irq_countdown > 0) return 0;
    // a data read takes the byte; a status read counts the acknowledge down
    if (phys < kJoyStat) return 0;
    if (phys < kJoyMode) return sio_ack_visible_reads == 0;
    return 1;
}

}  // extern "C"

namespace {

uint32_t cycles_to_any_event() { return sio_cycles_to_irq(0xFFFFFFFFu); }

const PsxClockRow kClockRow = {"sio", cycles_to_any_event, sio_cycles_to_irq, nullptr, sio_advance};
const PsxIoPort kIoPort = {"sio", sio_read, sio_write};
const PsxSerialRow kSerialRow = {sio_tick, sio_card_handoff_on_imask, sio_get_seq, sio_card_protocol_active,
                                 sio_read_is_pure};

}  // namespace

extern "C" void sio_install(void)
{
    psx_clock_set_row(PSX_SERVICE_SIO, &kClockRow);
    psx_bus_set_port(PSX_IO_SIO, &kIoPort);
    psx_set_serial_row(&kSerialRow);
}
