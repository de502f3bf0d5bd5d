// Which device gets a delivered byte: the first byte of a selection picks
// the pad (0x01) or the memory card (0x81) on the port CTRL bit 13 names; a
// card transfer interrupted by pad traffic is saved per slot and resumed.
// Every routed byte goes to the byte trace, card bytes to the transaction log.
#include "devices/sio/sio_internal.h"
#include "psx_dispatch.h"

bool sio_device_acked;

void sio_reply(uint8_t byte, bool ack)
{
    sio_rx_data = byte;
    sio_stat |= kStatTxReady | kStatRxReady | kStatTxDone;
    if (ack) sio_stat |= kStatAck;
    sio_device_acked = ack;
}

namespace {

uint32_t ctrl_port() { return (sio_ctrl & kCtrlPort) ? 1u : 0u; }

void no_device_reply()
{
    sio_stat |= kStatTxReady | kStatTxDone;
    sio_reply(0xFF, false);
}

void card_takes(uint8_t byte)
{
    active_device = 2;
    sio_diag_txn_open();
    mc_process_byte(byte);
}

// Close reason of a command that just ended, by the state before its last byte.
uint8_t end_reason(uint32_t state_before)
{
    if (state_before == 1) return 5; // unsupported command
    if (state_before == 12 || state_before == 18 || state_before == 22) return 1;
    return 6;
}

}  // namespace

void sio_process_byte(uint8_t byte)
{
    sio_device_acked = false;
    const uint32_t mc_before = mc_state;
    const uint32_t dev_before = active_device;
    bool aborted = false;
    bool card_handled = false;

    if (active_device == 0) {
        selected_slot = ctrl_port();
        if (byte == 0x01) {
            if (mc_state != 0) {
                mc_save_slot(mc_slot);
                mc_state = 0;
            }
            active_device = 1;
            pad_process_byte(byte);
        } else if (byte == 0x81) {
            mc_load_slot(selected_slot);
            if (mc_state != 0) { // a new address byte starts the slot over
                ++sio_counters.mc_abort;
                sio_counters.mc_abort_state = mc_state;
                sio_counters.mc_abort_ctrl = sio_ctrl;
                if (sio_diag_txn_is_open()) sio_diag_txn_close(2);
                aborted = true;
                mc_state = 0;
            }
            ++sio_counters.mc_probe;
            sio_counters.mc_last_caller = g_debug_current_func_addr;
            mc_slot = selected_slot;
            card_takes(byte);
            card_handled = true;
        } else {
            mc_load_slot(selected_slot);
            if (mc_state != 0 && selected_slot == mc_slot) {
                card_takes(byte); // an interrupted transfer resumes
                card_handled = true;
            } else {
                if (mc_state != 0 && sio_diag_txn_is_open()) sio_diag_txn_close(4);
                mc_state = 0;
                no_device_reply();
            }
        }
    } else if (active_device == 1) {
        if (mc_state >= 10 && mc_state <= 12) ++sio_counters.pad_bytes_during_card_data;
        pad_process_byte(byte);
    } else if (mc_state != 0) {
        mc_process_byte(byte);
        card_handled = true;
    } else if (byte == 0x81) {
        card_takes(byte); // another command in the same selection
        card_handled = true;
    } else {
        active_device = 0;
        selected_slot = ctrl_port();
        if (byte == 0x01) {
            active_device = 1;
            pad_process_byte(byte);
        } else {
            no_device_reply();
        }
    }

    const uint32_t seq = sio_diag_byte(byte, sio_rx_data, (uint8_t)mc_before, (uint8_t)mc_state,
                                       (uint8_t)dev_before, (uint8_t)active_device, aborted);
    if (card_handled && sio_diag_txn_is_open()) {
        sio_diag_txn_byte(byte, sio_rx_data, seq, mc_before == 0 && sio_device_acked);
        if (mc_before != 0 && mc_state == 0) sio_diag_txn_close(end_reason(mc_before));
    }
}
