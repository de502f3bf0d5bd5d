// Dispatches to addresses without translated code, kept for the crash report
// and the inspection server. The dispatch-target ring exists for its readers
// but nothing feeds it.
#include <cstring>

#include "diagnostics/unknown_dispatch.h"

namespace {

UnknownDispatchRecord s_unknown_ring[UNKNOWN_DISPATCH_RING];
uint64_t s_unknown_seq = 0;
UnknownDispatchCount s_unknown_unique[UNKNOWN_DISPATCH_TABLE];
uint64_t s_unknown_unique_count = 0;
uint32_t s_dispatch_ring[65536];

// Counts one dispatch in the open-addressed table. Addresses 4096 bytes apart share a start slot
// and are told apart by probing; once 1024 distinct ones are held, a new address is no longer
// counted.
void count_phys(uint32_t phys) {
    uint32_t i = (phys >> 2) & (UNKNOWN_DISPATCH_TABLE - 1);
    for (uint32_t probe = 0; probe < UNKNOWN_DISPATCH_TABLE; ++probe) {
        UnknownDispatchCount &s = s_unknown_unique[i];
        // A slot is free only when address and count are both zero, so physical address 0 can be
        // counted like any other.
        if (s.phys == phys && s.count != 0) {
            ++s.count;
            return;
        }
        if (s.phys == 0 && s.count == 0) {
            s.phys = phys;
            s.count = 1;
            ++s_unknown_unique_count;
            return;
        }
        i = (i + 1) & (UNKNOWN_DISPATCH_TABLE - 1);
    }
}

}  // namespace

extern "C" {

void psx_unknown_dispatch_record(uint32_t addr, uint32_t phys, uint32_t ra, uint32_t a0, uint32_t a1) {
    // The sequence number is both the record's identity and its ring position, so the counter's
    // value is the total and the newest record is one below it.
    const uint64_t s = s_unknown_seq++;
    s_unknown_ring[s & (UNKNOWN_DISPATCH_RING - 1)] = {s, addr, phys, ra, a0, a1,
                                                       static_cast<uint32_t>(s_frame_count)};
    count_phys(phys);
}

// Returns a copy. After 65542 records, index 5 yields the one with seq 65541, so compare seq with
// the index asked for.
UnknownDispatchRecord crash_trace_unknown_get(uint64_t index) {
    return s_unknown_ring[index & (UNKNOWN_DISPATCH_RING - 1)];
}
uint64_t crash_trace_unknown_seq_get(void) { return s_unknown_seq; }
uint64_t crash_trace_unknown_unique_get(void) { return s_unknown_unique_count; }

uint64_t crash_trace_dispatch_seq_get(void) { return 0; }
uint32_t crash_trace_dispatch_ring_get(uint64_t index) { return s_dispatch_ring[index & 0xFFFFu]; }

// Hands out the live table, not a copy: slots lie in hash order with free ones between them, and
// later dispatches change them.
UnknownDispatchCount *unknown_dispatch_table(void) { return s_unknown_unique; }

void unknown_dispatch_recount(void) {
    std::memset(s_unknown_unique, 0, sizeof s_unknown_unique);
    s_unknown_unique_count = 0;
    const uint64_t total = s_unknown_seq;
    const uint64_t held = total < UNKNOWN_DISPATCH_RING ? total : UNKNOWN_DISPATCH_RING;
    // Goes from oldest to newest. With 70000 dispatches recorded, 65536 are held and the count
    // starts at 4464; what the ring has already overwritten drops out of the counts.
    for (uint64_t i = total - held; i < total; ++i) count_phys(s_unknown_ring[i & (UNKNOWN_DISPATCH_RING - 1)].phys);
}

}  // extern "C"
