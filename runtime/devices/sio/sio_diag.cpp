// The port's diagnostic recorders (byte and interrupt traces, card
// transactions, hand-off log, arm audit, counters) and the row of functions
// it calls in the diagnostics above it. Rings are fixed arrays indexed by
// running sequence numbers: nothing is allocated per byte.
#include "devices/sio/sio_diag.h"

#include <cstring>

#include "core/interrupts.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_internal.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

// Keeps the port's recorders in static storage: the exchange code calls the sio_diag functions as
// bytes, interrupts and card transfers happen, and each copies the live registers into a ring or
// audit entry. The getters hand out pointers into that same storage rather than copies of the
// rings. The byte trace's sequence links the logs, since interrupt records and card transactions
// store it. A card transaction is assembled in a live record and enters its ring only on close, so
// open, byte and close must come in that order.
SioCounters sio_counters;

namespace {

void no_poll() {}
void no_log_write(uint32_t, uint32_t, int) {}
void no_pace(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
             uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
}
int no_event(uint32_t, uint32_t, uint32_t) { return 0; }
void no_card_read(uint8_t, uint8_t, uint16_t, uint8_t, uint8_t, const uint8_t*) {}
void no_card_arm(uint8_t, uint16_t, uint8_t, uint8_t) {}

const SioDiagRow k_neutral = {no_poll, no_log_write, no_pace, no_event, no_card_read, no_card_arm};
// Always points at a complete row, so the wrappers below call through it without a null check.
const SioDiagRow* s_row = &k_neutral;

// The port's source number in the event ring.
constexpr uint32_t kEventSource = 28;
constexpr uint32_t kTraceProbeAddress = 0x00007514u;

uint32_t s_access_count;

SioByteRecord s_trace[SIO_TRACE_SIZE];
// Counts records written and doubles as the write position: the slot is picked before the
// increment, so sequence n lies at (n - 1) & mask. Sequence 1 is in slot 0, and 1048577 overwrites
// it.
uint32_t s_trace_seq;

SioIrqRecord s_irq_ring[SIO_IRQ_RING_SIZE];
uint32_t s_irq_seq;

SioCardTxn s_txns[SIO_CARD_TXN_SIZE];
uint32_t s_txn_seq;
SioCardTxn s_txn_live;
bool s_txn_open;

SioHandoffRecord s_handoff[SIO_CARD_HANDOFF_SIZE];
uint32_t s_handoff_count;
// A latch: once set, nothing clears it, so logging continues for the rest of the run.
bool s_handoff_armed;

SioArmAuditSet s_audit;

// Clamps the signed countdown to the record's one byte: -5 is stored as 0 and 300 as 255.
uint8_t countdown_byte()
{
    return sio_irq_countdown <= 0 ? 0 : sio_irq_countdown > 255 ? 255 : (uint8_t)sio_irq_countdown;
}

}  // namespace

void sio_diag_poll_access()
{
    // Polls the server on one access in 1024, which keeps it responsive while a guest spins on the
    // port without a call per access.
    if ((++s_access_count & 1023u) == 0) s_row->server_poll();
}

void sio_diag_log_write(uint32_t address, uint32_t value) { s_row->log_write(address, value, 4); }

void sio_diag_pace(uint32_t kind, uint32_t lo, uint32_t hi)
{
    // The signed remaining counts are passed as unsigned, so a negative one would arrive as a
    // large value.
    s_row->pace(kind, lo, hi, sio_ctrl, sio_stat, sio_shift_active, (uint32_t)sio_shift_remaining,
                  sio_tx_buffered, sio_pending_ack, (uint32_t)sio_ack_remaining, sio_bus_owner,
                  sio_bus_byte_index, active_device, mc_state, pad_state, selected_slot, g_sio_timing_active);
}

void sio_diag_event(uint32_t kind, uint32_t value) { s_row->event_aux(kind, kEventSource, value); }

uint32_t sio_diag_byte(uint8_t in, uint8_t reply, uint8_t mc_before, uint8_t mc_after, uint8_t dev_before,
                       uint8_t dev_after, bool aborted)
{
    SioByteRecord& r = s_trace[s_trace_seq & (SIO_TRACE_SIZE - 1)];
    r.seq = ++s_trace_seq;
    r.in = in;
    r.reply = reply;
    r.mc_before = mc_before;
    r.mc_after = mc_after;
    r.dev_before = dev_before;
    r.dev_after = dev_after;
    r.ctrl = sio_ctrl;
    r.func = g_debug_current_func_addr;
    r.aborted = aborted;
    r.countdown = countdown_byte();
    r.in_exception = (uint8_t)(psx_get_in_exception() != 0);
    r.guest_7514 = psx_read_byte(kTraceProbeAddress);
    r.cop0_sr = memory_get_sr();
    r.saved_state0 = (uint8_t)mc_slots[0].state;
    // These are the states saved per slot, separate from the current transfer's mc_state, which
    // the caller supplies as mc_before and mc_after.
    r.saved_state1 = (uint8_t)mc_slots[1].state;
    return r.seq;
}

// More than a trace index: sio_hold_present_for_card compares it to notice a new byte and restart
// its hold time, so it must advance with each recorded byte.
uint32_t sio_diag_byte_seq() { return s_trace_seq; }

// Also moves the write position, without clearing the ring: after setting 5, the next record gets
// sequence 6 in slot 5.
void sio_diag_set_byte_seq(uint32_t seq) { s_trace_seq = seq; }

void sio_diag_irq(uint32_t istat_before, uint8_t source, uint8_t slot, uint8_t delay)
{
    SioIrqRecord& r = s_irq_ring[s_irq_seq & (SIO_IRQ_RING_SIZE - 1)];
    r.irq_seq = ++s_irq_seq;
    // Names the last byte recorded so far, so the order of the sio_diag_byte and sio_diag_irq
    // calls decides which byte an interrupt is tied to.
    r.byte_seq = s_trace_seq;
    r.istat_before = istat_before;
    // i_stat is read at this moment, so the caller has to pass in the value from before its
    // change.
    r.istat_after = i_stat;
    r.mc_state = mc_state;
    r.active_device = active_device;
    r.ctrl = sio_ctrl;
    r.func = g_debug_current_func_addr;
    r.guest_7514 = psx_read_byte(kTraceProbeAddress);
    r.source = source;
    r.slot = slot;
    r.delay = delay;
}

void sio_diag_txn_open()
{
    // A second open leaves the running transaction untouched; to begin a new one the caller must
    // close the old one first.
    if (s_txn_open) return;
    std::memset(&s_txn_live, 0, sizeof s_txn_live);
    s_txn_live.seq = ++s_txn_seq;
    s_txn_live.byte_seq_open = s_trace_seq;
    s_txn_live.func_open = g_debug_current_func_addr;
    s_txn_live.slot = (uint8_t)selected_slot;
    // Zero is a valid sector number, so unknown needs a value of its own.
    s_txn_live.sector = -1;
    s_txn_open = true;
}

bool sio_diag_txn_is_open() { return s_txn_open; }

// Does not check that a transaction is open; bytes sent outside one would go into the stale live
// record, which the next open clears.
void sio_diag_txn_byte(uint8_t sent, uint8_t reply, uint32_t byte_seq, bool select_acked)
{
    SioCardTxn& t = s_txn_live;
    const uint16_t n = t.byte_count;
    // Bytes past the 256th are counted but not stored, so a reader must limit byte_count to the
    // array size before indexing.
    if (n < sizeof t.sent) {
        t.sent[n] = sent;
        t.reply[n] = reply;
    }
    // n is the count before this byte, so 1 means the second byte; the first one addresses the
    // device.
    if (n == 1) t.first_cmd = sent;
    // Saturates at 65535 instead of wrapping, since a wrap to 0 would overwrite the stored start
    // of the transaction.
    if (n < 0xFFFFu) t.byte_count = (uint16_t)(n + 1);
    t.byte_seq_last = byte_seq;
    // The sector is copied only from state 6 on; a transfer that ends earlier keeps -1.
    if (mc_state >= 6) t.sector = (int16_t)mc_sector;
    if (select_acked) ++t.ack_count;
}

void sio_diag_txn_close(uint8_t reason)
{
    if (!s_txn_open) return;
    s_txn_live.func_close = g_debug_current_func_addr;
    s_txn_live.mc_state_close = (uint8_t)mc_state;
    s_txn_live.reason = reason;
    // Placed by its own sequence number: transaction 1 goes to slot 0, which agrees with the index
    // sio_get_card_txns reports.
    s_txns[(s_txn_live.seq - 1) & (SIO_CARD_TXN_SIZE - 1)] = s_txn_live;
    s_txn_open = false;
}

// Also returns 0 while a transaction is open but has not yet had its second byte.
uint8_t sio_diag_txn_first_cmd() { return s_txn_open ? s_txn_live.first_cmd : 0; }
uint16_t sio_diag_txn_bytes() { return s_txn_open ? s_txn_live.byte_count : 0; }

void sio_diag_handoff(uint8_t kind, uint8_t value)
{
    if (!s_handoff_armed) return;
    SioHandoffRecord& r = s_handoff[s_handoff_count % SIO_CARD_HANDOFF_SIZE];
    ++s_handoff_count;
    r.kind = kind;
    r.value = value;
    // Keeps bits 0 to 10, the console's eleven interrupt sources.
    r.imask = (uint16_t)(i_mask & 0x7FFu);
    r.store_pc = g_debug_last_store_pc;
    r.func = g_debug_current_func_addr;
    r.ctrl = sio_ctrl;
    r.stat = sio_stat;
    r.zero = 0;
    r.mc_state = mc_state;
    r.cycle = psx_get_cycle_count();
}

void sio_diag_handoff_tx(uint8_t byte)
{
    // Arming comes before logging, so the 0x81 that sets the latch is itself the first command
    // recorded. Without the select bit, 0x81 does not arm.
    if (byte == 0x81 && (sio_ctrl & kCtrlSelect)) s_handoff_armed = true;
    if (byte == 0x81 || byte == 0x52 || byte == 0x53 || byte == 0x57) sio_diag_handoff(4, byte);
}

bool sio_diag_handoff_is_armed() { return s_handoff_armed; }
void sio_diag_handoff_arm() { s_handoff_armed = true; }

void sio_diag_arm_audit(uint32_t device, bool acked, uint16_t stat_before)
{
    // The device number is 0 for card, 1 for pad and anything else for none. This is not the
    // numbering of active_device, which sio_read compares with 2 for card data.
    SioArmAudit& a = device == 0 ? s_audit.card : device == 1 ? s_audit.pad : s_audit.none;
    const bool irq_enabled = (sio_ctrl & kCtrlAckIrqEnable) != 0;
    ++a.tx_total;
    // Each byte lands in exactly one of armed, no_ack and no_ackirqen, so the three add up to
    // tx_total. An unacknowledged byte counts as no_ack whether or not the interrupt is enabled.
    if (acked && irq_enabled) ++a.armed;
    if (!acked) ++a.no_ack;
    else if (!irq_enabled) ++a.no_ackirqen;
    a.last_ctrl = sio_ctrl;
    a.stat_before = stat_before;
    a.stat_after = sio_stat;
    a.countdown_after = sio_irq_countdown;
}

void sio_diag_card_read_done(uint8_t slot, uint8_t cmd, uint16_t sector, uint8_t checksum, uint8_t data_idx,
                             const uint8_t* data)
{
    s_row->card_read_summary(slot, cmd, sector, checksum, data_idx, data);
}

void sio_diag_card_data_read(uint8_t value, uint16_t state, uint8_t idx, uint8_t slot)
{
    s_row->card_data_arm(value, state, idx, slot);
}

extern "C" {

void sio_set_diag_row(const SioDiagRow* row) { s_row = row ? row : &k_neutral; }
void sio_reset_diag_row(void) { s_row = &k_neutral; }

int sio_card_handoff_on_imask(uint32_t old_mask, uint32_t new_mask)
{
    if (!s_handoff_armed) return 0;
    const bool was = (old_mask & 0x80u) != 0, is = (new_mask & 0x80u) != 0;
    // Only a change of bit 7 is logged: 0x00 to 0x80 records kind 2, 0x80 to 0x00 kind 3, and 0x81
    // to 0x80 nothing.
    if (was == is) return 0;
    sio_diag_handoff(is ? 2 : 3, 0);
    return 1;
}

// The returned total tells how much of the ring is filled; once it exceeds the ring size, the slot
// at index holds the oldest record. Null outputs are skipped.
uint32_t sio_get_trace(const SioByteRecord** ring, uint32_t* index)
{
    if (ring) *ring = s_trace;
    if (index) *index = s_trace_seq & (SIO_TRACE_SIZE - 1);
    return s_trace_seq;
}

uint32_t sio_get_irq_ring(const SioIrqRecord** ring, uint32_t* index)
{
    if (ring) *ring = s_irq_ring;
    if (index) *index = s_irq_seq & (SIO_IRQ_RING_SIZE - 1);
    return s_irq_seq;
}

uint32_t sio_get_card_txns(const SioCardTxn** ring, uint32_t* index, int* open)
{
    // s_txn_seq already counts an open transaction that is not in the ring yet. With five opened
    // and the fifth still live, index is 4, the slot it will take on close, while the return value
    // is 5.
    const uint32_t closed = s_txn_open ? s_txn_seq - 1 : s_txn_seq;
    if (ring) *ring = s_txns;
    if (index) *index = closed & (SIO_CARD_TXN_SIZE - 1);
    if (open) *open = s_txn_open;
    return s_txn_seq;
}

// Points at the live record itself, whose contents change with later bytes and are cleared by the
// next open.
const SioCardTxn* sio_get_card_txn_live(void) { return s_txn_open ? &s_txn_live : nullptr; }

const SioHandoffRecord* sio_get_card_handoff(uint32_t* index, uint32_t* count)
{
    // Unlike the other getters this one returns the ring and passes the total through count. After
    // 300 records index is 44, the oldest entry still held.
    if (index) *index = s_handoff_count % SIO_CARD_HANDOFF_SIZE;
    if (count) *count = s_handoff_count;
    return s_handoff;
}

uint32_t sio_card_handoff_cap(void) { return SIO_CARD_HANDOFF_SIZE; }
int sio_card_handoff_armed(void) { return s_handoff_armed; }

void sio_get_card_arm_audit(SioArmAuditSet* out)
{
    if (out) *out = s_audit;
}

int32_t sio_get_card_arm_countdown_after(void) { return s_audit.card.countdown_after; }

uint32_t sio_get_mc_probe_count(void) { return sio_counters.mc_probe; }
uint32_t sio_get_mc_ack_count(void) { return sio_counters.mc_ack; }
uint32_t sio_get_mc_cmd_count(void) { return sio_counters.mc_cmd; }
uint32_t sio_get_mc_read_count(void) { return sio_counters.mc_read; }
uint32_t sio_get_mc_read_done(void) { return sio_counters.mc_read_done; }
uint32_t sio_get_mc_last_caller(void) { return sio_counters.mc_last_caller; }
uint32_t sio_get_mc_abort_count(void) { return sio_counters.mc_abort; }
uint32_t sio_get_mc_abort_state(void) { return sio_counters.mc_abort_state; }
uint32_t sio_get_mc_abort_ctrl(void) { return sio_counters.mc_abort_ctrl; }
uint32_t sio_get_mc_max_state(void) { return sio_counters.mc_max_state; }
uint32_t sio_get_tx_writes(void) { return sio_counters.tx_writes; }
uint32_t sio_get_tx_gated(void) { return sio_counters.tx_gated; }
uint32_t sio_get_last_ctrl_on_tx(void) { return sio_counters.last_ctrl_on_tx; }
uint64_t sio_get_advance_called(void) { return sio_counters.advance_called; }
uint64_t sio_get_advance_with_work(void) { return sio_counters.advance_with_work; }

void sio_get_freeze_diag(uint32_t* pending, int32_t* countdown, uint16_t* stat, uint16_t* ctrl, int* card_active)
{
    if (pending) *pending = sio_irq_pending;
    if (countdown) *countdown = sio_irq_countdown;
    if (stat) *stat = sio_stat;
    if (ctrl) *ctrl = sio_ctrl;
    if (card_active) *card_active = sio_card_protocol_active();
}

void sio_get_pace_state(uint64_t out[16])
{
    if (!out) return;
    // The order is the contract with readers, so entries must keep their places. Signed counts are
    // widened through int64_t first, so -1 reads back as -1 when cast to a signed 64-bit value.
    const uint64_t v[16] = {1,
                            64,
                            sio_shift_active,
                            (uint64_t)(int64_t)sio_shift_remaining,
                            sio_tx_buffered,
                            sio_pending_ack,
                            (uint64_t)(int64_t)sio_ack_remaining,
                            sio_bus_owner,
                            sio_bus_byte_index,
                            sio_counters.writes_buffered,
                            sio_counters.writes_dropped_busy,
                            0,
                            sio_counters.promotions,
                            sio_counters.promotions_during_card,
                            sio_counters.pad_bytes_during_card_data,
                            0};
    std::memcpy(out, v, sizeof v);
}

void sio_get_burst_stats(uint8_t out[80])
{
    if (out) std::memset(out, 0, 80);
}

}  // extern "C"
