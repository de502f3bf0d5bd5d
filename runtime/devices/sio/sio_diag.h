/* What the controller port records for diagnosis: the byte trace, the
   interrupt trace, the memory-card transaction log, the card hand-off log,
   the arm audit and counters, all fixed rings written on the emulation
   thread and read without side effects. Also the row through which the
   port reaches the inspection server and the recorders above it: it does
   nothing until the diagnostics install theirs. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIO_TRACE_SIZE (1u << 20)
#define SIO_IRQ_RING_SIZE (1u << 20)
#define SIO_CARD_TXN_SIZE (1u << 16)
#define SIO_CARD_HANDOFF_SIZE 256u

typedef struct SioByteRecord {
    uint32_t seq;
    uint8_t in, reply, mc_before, mc_after, dev_before, dev_after;
    uint16_t ctrl;
    uint32_t func;
    uint8_t aborted, countdown, in_exception, guest_7514;
    uint32_t cop0_sr;
    uint8_t saved_state0, saved_state1;
} SioByteRecord;

typedef struct SioIrqRecord {
    uint32_t irq_seq, byte_seq, istat_before, istat_after, mc_state, active_device, ctrl, func,
        guest_7514;
    uint8_t source, slot, delay;
} SioIrqRecord;

typedef struct SioCardTxn {
    uint32_t seq, byte_seq_open, byte_seq_last, func_open, func_close;
    uint8_t slot, first_cmd;
    int16_t sector; /* -1 until known */
    uint16_t ack_count;
    uint8_t mc_state_close, reason; /* reason: 1 done, 2 restarted, 3 reset, 4 other slot, 5 bad command, 6 cut */
    uint16_t byte_count;
    uint8_t sent[256], reply[256];
} SioCardTxn;

/* Kinds: 1 read stopped after its third byte, 2/3 I_MASK bit 7 set/cleared,
   4 command byte written, 5 acknowledge interrupt of a card byte. */
typedef struct SioHandoffRecord {
    uint8_t kind, value;
    uint16_t imask;
    uint32_t store_pc, func;
    uint16_t ctrl, stat;
    uint32_t zero, mc_state;
    uint64_t cycle;
} SioHandoffRecord;

typedef struct SioArmAudit {
    uint32_t tx_total, armed, no_ack, no_ackirqen;
    uint16_t last_ctrl, stat_before, stat_after;
    int32_t countdown_after;
} SioArmAudit;

typedef struct SioArmAuditSet {
    SioArmAudit card, pad, none;
} SioArmAuditSet;

#ifdef __cplusplus
static_assert(sizeof(SioByteRecord) == 28, "byte trace record");
static_assert(sizeof(SioIrqRecord) == 40, "interrupt trace record");
static_assert(sizeof(SioCardTxn) == 544, "card transaction record");
static_assert(sizeof(SioHandoffRecord) == 32, "hand-off record");
#endif

/* Each returns the ring, the next write index and the running sequence. */
uint32_t sio_get_trace(const SioByteRecord** ring, uint32_t* index);
uint32_t sio_get_irq_ring(const SioIrqRecord** ring, uint32_t* index);
uint32_t sio_get_card_txns(const SioCardTxn** ring, uint32_t* index, int* open);
const SioCardTxn* sio_get_card_txn_live(void); /* null when none is open */
const SioHandoffRecord* sio_get_card_handoff(uint32_t* index, uint32_t* count);
uint32_t sio_card_handoff_cap(void);
int sio_card_handoff_armed(void);
void sio_get_card_arm_audit(SioArmAuditSet* out);
int32_t sio_get_card_arm_countdown_after(void);

uint32_t sio_get_mc_probe_count(void);
uint32_t sio_get_mc_ack_count(void);
uint32_t sio_get_mc_cmd_count(void);
uint32_t sio_get_mc_read_count(void);
uint32_t sio_get_mc_read_done(void);
uint32_t sio_get_mc_last_caller(void);
uint32_t sio_get_mc_abort_count(void);
uint32_t sio_get_mc_abort_state(void);
uint32_t sio_get_mc_abort_ctrl(void);
uint32_t sio_get_mc_max_state(void);
uint32_t sio_get_tx_writes(void);
uint32_t sio_get_tx_gated(void);
uint32_t sio_get_last_ctrl_on_tx(void);
uint64_t sio_get_advance_called(void);
uint64_t sio_get_advance_with_work(void);
void sio_get_freeze_diag(uint32_t* pending, int32_t* countdown, uint16_t* stat, uint16_t* ctrl,
                         int* card_active);
/* model, quantum, shift active and remaining, buffered, acknowledge pending
   and remaining, bus owner and index, writes buffered, writes dropped, 0,
   promotions, promotions during card, pad bytes during card data, 0 */
void sio_get_pace_state(uint64_t out[16]);
void sio_get_burst_stats(uint8_t out[80]);

/* What the port calls in the diagnostics above it. */
typedef struct SioDiagRow {
    void (*server_poll)(void);
    void (*log_write)(uint32_t address, uint32_t value, int width);
    void (*pace)(uint32_t kind, uint32_t lo, uint32_t hi, uint32_t ctrl, uint32_t stat,
                 uint32_t shifter_active, uint32_t shift_remaining, uint32_t buffered,
                 uint32_t ack_pending, uint32_t ack_remaining, uint32_t bus_owner,
                 uint32_t bus_byte_index, uint32_t active_device, uint32_t card_state,
                 uint32_t pad_state, uint32_t selected_slot, uint32_t timing_active);
    int (*event_aux)(uint32_t kind, uint32_t detail, uint32_t aux);
    void (*card_read_summary)(uint8_t slot, uint8_t cmd, uint16_t sector, uint8_t checksum,
                              uint8_t data_idx, const uint8_t* data);
    void (*card_data_arm)(uint8_t value, uint16_t state, uint8_t idx, uint8_t slot);
} SioDiagRow;

/* Installs the owner's row (kept by pointer; every entry must be set);
   null or sio_reset_diag_row puts the do-nothing row back. */
void sio_set_diag_row(const SioDiagRow* row);
void sio_reset_diag_row(void);

#ifdef __cplusplus
}
#endif
