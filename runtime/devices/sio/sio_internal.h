// State the port's units share: the exchange registers and routing (port),
// the pad exchange (pad protocol), the card transfer with its saved copy per
// slot (card protocol), and the diagnostic recorders they all feed. Only the
// port's own units include this.
#pragma once
#include <stdint.h>

// ---- port registers and exchange (sio_port.cpp) ----
extern uint8_t sio_tx_data;
extern uint8_t sio_rx_data;
extern uint16_t sio_stat, sio_mode, sio_ctrl, sio_baud;

extern uint32_t sio_shift_active;
extern int32_t sio_shift_remaining;
extern uint8_t sio_shift_byte;
extern uint32_t sio_shift_ack_irq_en;
extern uint32_t sio_tx_buffered;
extern uint8_t sio_tx_buffer;
extern uint32_t sio_tx_buffer_ack_irq_en;
extern uint32_t sio_pending_ack;
extern int32_t sio_ack_remaining;
extern uint32_t sio_pending_ack_irq_en;
extern int32_t sio_ack_visible_reads;
extern uint32_t sio_irq_pending;
extern int32_t sio_irq_countdown;
extern uint32_t sio_bus_owner;      // 0 none, 1 card, 2 pad, 3 other
extern uint32_t sio_bus_byte_index; // bytes since the select line rose
extern uint32_t active_device;      // 0 none, 1 pad, 2 memory card
extern uint32_t selected_slot;      // port of the chosen device
extern uint8_t sio_irq_pending_source, sio_irq_pending_slot, sio_irq_pending_delay,
    sio_irq_pending_mc_state;
extern uint32_t sio_irq_pending_byte_seq;

constexpr uint16_t kStatTxReady = 1u << 0;
constexpr uint16_t kStatRxReady = 1u << 1;
constexpr uint16_t kStatTxDone = 1u << 2;
constexpr uint16_t kStatAck = 1u << 7;
constexpr uint16_t kStatIrq = 1u << 9;
constexpr uint16_t kCtrlTxEnable = 1u << 0;
constexpr uint16_t kCtrlSelect = 1u << 1;
constexpr uint16_t kCtrlAck = 1u << 4;
constexpr uint16_t kCtrlReset = 1u << 6;
constexpr uint16_t kCtrlAckIrqEnable = 1u << 12;
constexpr uint16_t kCtrlPort = 1u << 13;

constexpr int32_t kShiftCycles = 1088;
constexpr int32_t kAckDelayCycles = 170;
constexpr int32_t kSyncAckCycles = kShiftCycles + kAckDelayCycles;
constexpr int32_t kAckVisibleReads = 2;

// A device's answer to the byte being routed: the reply byte, STAT bits 0-2,
// and STAT bit 7 when it acknowledges. sio_device_acked tells the port
// whether the last routed byte was acknowledged.
void sio_reply(uint8_t byte, bool ack);
extern bool sio_device_acked;

// The exchange engine (sio_port.cpp): a data write, a control write, the
// pacing walk over elapsed cycles and one legacy-countdown step.
void sio_port_write_data(uint8_t byte);
void sio_port_write_ctrl(uint16_t value);
void sio_port_walk(int32_t cycles);
void sio_port_legacy_step();
void sio_port_power_on();

// Routes one delivered byte to the pad or the card (sio_routing.cpp).
void sio_process_byte(uint8_t byte);

// ---- pad exchange (pad_protocol.cpp) ----
extern uint32_t pad_state; // 0 idle, 1 address received, 2 replying
extern uint32_t pad_active_logical; // port of the exchange, 0xFFFFFFFF: the selected one
extern uint8_t pad_current_cmd;
extern uint8_t pad_response[8];
extern uint8_t pad_response_len;
extern uint8_t pad_response_idx;
void pad_process_byte(uint8_t byte);
void pad_reset_exchange();
void pad_power_on();

// ---- card transfer (memcard_protocol.cpp) ----
struct McTransfer {
    uint32_t state;
    uint8_t cmd;
    uint16_t sector;
    uint8_t sector_msb, sector_lsb;
    uint8_t data[128];
    uint32_t data_idx;
    uint8_t checksum;
    uint8_t flag;
};
extern uint32_t mc_state;
extern uint32_t mc_slot;
extern uint8_t mc_cmd;
extern uint16_t mc_sector;
extern uint32_t mc_data_idx;
extern uint8_t mc_flag;
extern McTransfer mc_slots[2];
void mc_process_byte(uint8_t byte);
// The current transfer (every field with FLAG) as a record and back.
void mc_get_transfer(McTransfer& t);
void mc_set_transfer(const McTransfer& t);
void mc_load_slot(uint32_t slot);
void mc_save_slot(uint32_t slot);
// Select drop: every saved transfer keeps only its FLAG and sector data.
void mc_clear_saved_transfers();
void mc_power_on();

// ---- diagnostics (sio_diag.cpp) ----
void sio_diag_poll_access();
void sio_diag_log_write(uint32_t address, uint32_t value);
void sio_diag_pace(uint32_t kind, uint32_t lo, uint32_t hi);
void sio_diag_event(uint32_t kind, uint32_t value);
// Byte trace of one routed byte; returns its sequence.
uint32_t sio_diag_byte(uint8_t in, uint8_t reply, uint8_t mc_before, uint8_t mc_after,
                       uint8_t dev_before, uint8_t dev_after, bool aborted);
uint32_t sio_diag_byte_seq();
// A restored state continues the byte trace from this sequence.
void sio_diag_set_byte_seq(uint32_t seq);
void sio_diag_irq(uint32_t istat_before, uint8_t source, uint8_t slot, uint8_t delay);
// Card transaction log: open when none is open, append a card byte, close.
void sio_diag_txn_open();
bool sio_diag_txn_is_open();
void sio_diag_txn_byte(uint8_t sent, uint8_t reply, uint32_t byte_seq, bool select_acked);
void sio_diag_txn_close(uint8_t reason);
uint8_t sio_diag_txn_first_cmd();
uint16_t sio_diag_txn_bytes();
// Card hand-off log.
void sio_diag_handoff_tx(uint8_t byte);
void sio_diag_handoff(uint8_t kind, uint8_t value);
bool sio_diag_handoff_is_armed();
void sio_diag_handoff_arm();
// Arm audit of a synchronous-reply write; device 0 card, 1 pad, 2 none.
void sio_diag_arm_audit(uint32_t device, bool acked, uint16_t stat_before);
void sio_diag_card_read_done(uint8_t slot, uint8_t cmd, uint16_t sector, uint8_t checksum,
                             uint8_t data_idx, const uint8_t* data);
void sio_diag_card_data_read(uint8_t value, uint16_t state, uint8_t idx, uint8_t slot);

// Counters the units bump; read through the getters of sio_diag.h.
struct SioCounters {
    uint32_t mc_probe, mc_ack, mc_cmd, mc_read, mc_read_done, mc_last_caller;
    uint32_t mc_abort, mc_abort_state, mc_abort_ctrl, mc_max_state;
    uint32_t tx_writes, tx_gated, last_ctrl_on_tx;
    uint64_t advance_called, advance_with_work;
    uint64_t acks_fired, shifts_completed, pad_bytes_during_card_data, promotions,
        promotions_during_card, writes_dropped_busy, writes_buffered;
};
extern SioCounters sio_counters;
