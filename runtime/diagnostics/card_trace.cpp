// Follows memory-card data into guest RAM: the first 32 sector reads of the
// run, and a watch that arms on each card data byte and records the next RAM
// store of that byte value.
#include <cstring>

#include "diagnostics/card_trace.h"
#include "core/diag_sink.h"
#include "diagnostics/diag_neighbours.h"

namespace {

// Filled from the front and then left alone until a reset. Nothing wraps here, unlike s_writes, so
// later reads are dropped.
CardReadSummary s_reads[CARD_READ_SUMMARY_MAX];
uint32_t s_read_count = 0;
uint64_t s_read_seq = 0;

// Context copied when the watch arms and carried into the record of the matching store. Arming
// again before a match replaces it.
uint8_t s_armed_value = 0;
uint16_t s_armed_state = 0;
uint8_t s_armed_idx = 0, s_armed_slot = 0;
CardDataWrite s_writes[CARD_DATA_WRITES_SIZE];
uint32_t s_head = 0;
uint64_t s_write_seq = 0;

}  // namespace

extern "C" {

void card_read_summary_record(uint8_t slot, uint8_t cmd, uint16_t sector, uint8_t checksum, uint8_t data_idx,
                              const uint8_t *data) {
    if (s_read_count >= CARD_READ_SUMMARY_MAX) return;
    CardReadSummary &r = s_reads[s_read_count++];
    r.seq = s_read_seq++;
    r.cycle = diag_nb_guest_cycle();
    r.func = diag_nb_current_func();
    r.store_pc = diag_nb_last_store_pc();
    r.sector = sector;
    r.slot = slot;
    r.cmd = cmd;
    r.checksum = checksum;
    r.data_idx = data_idx;
    r.dest = 0;
    if (data)
        std::memcpy(r.data, data, sizeof r.data);
    else
        std::memset(r.data, 0, sizeof r.data);
}

// Fills in the dest that card_read_summary_record left at 0, in the last record held. Does nothing
// while no record exists.
void card_read_summary_set_dest(uint32_t dest) {
    if (s_read_count) s_reads[s_read_count - 1].dest = dest;
}

uint32_t card_read_summary_get(const CardReadSummary **out) {
    if (out) *out = s_reads;
    return s_read_count;
}

void card_read_summary_reset(void) {
    std::memset(s_reads, 0, sizeof s_reads);
    s_read_count = 0;
    s_read_seq = 0;
}

void card_data_writes_arm(uint8_t value, uint16_t state, uint8_t idx, uint8_t slot) {
    s_armed_value = value;
    s_armed_state = state;
    s_armed_idx = idx;
    s_armed_slot = slot;
    g_card_data_writes_armed = 1;
}

// One-shot: a match is recorded, disarms the watch and returns 1; a store that does not match
// leaves it armed. Just the low byte counts, so a store of 0x12345680 matches an armed 0x80,
// whatever the size.
int card_data_writes_check(uint32_t address, uint32_t value, uint32_t size) {
    if (!g_card_data_writes_armed || (value & 0xFFu) != s_armed_value) return 0;
    CardDataWrite &w = s_writes[s_head];
    w.seq = s_write_seq++;
    w.cycle = diag_nb_guest_cycle();
    w.address = address;
    w.store_pc = diag_nb_last_store_pc();
    w.func = diag_nb_current_func();
    w.value = value;
    w.state = s_armed_state;
    w.idx = s_armed_idx;
    w.size = static_cast<uint8_t>(size);
    w.slot = s_armed_slot;
    // The mask wraps the index only because the ring size is a power of two; another size would
    // need a modulo.
    s_head = (s_head + 1) & (CARD_DATA_WRITES_SIZE - 1);
    g_card_data_writes_armed = 0;
    return 1;
}

// head is the next slot to be filled, which is also the oldest record once the ring has wrapped.
// With total 5000 the count is 4096, head is 904, and slot 904 holds seq 904.
uint32_t card_data_writes_get(const CardDataWrite **out, uint64_t *total, uint32_t *head) {
    if (out) *out = s_writes;
    if (total) *total = s_write_seq;
    if (head) *head = s_head;
    return s_write_seq < CARD_DATA_WRITES_SIZE ? static_cast<uint32_t>(s_write_seq) : CARD_DATA_WRITES_SIZE;
}

void card_data_writes_reset(void) {
    std::memset(s_writes, 0, sizeof s_writes);
    s_head = 0;
    s_write_seq = 0;
    g_card_data_writes_armed = 0;
}

}  // extern "C"
