// Segment-miss ring and the open-addressed table of distinct misses. The
// crash report may read the table from a fault handler, so nothing here
// allocates or locks.
#include "diagnostics/segment_miss.h"

#include <cstring>

namespace {

// One distinct missed pc. A pc of 0 marks a free slot; home and kind are those of the first miss,
// and later misses from the same pc only raise the count.
struct UniqueSlot {
    uint32_t pc, home, kind;
    uint64_t count;
};

// The order matters: the lookups return the first alias that is an entry, so the segment at 0 wins
// over 0x80000000, and that over 0xA0000000.
constexpr uint32_t kSegments[3] = {0x00000000u, 0x80000000u, 0xA0000000u};

PsxSegmentMiss s_ring[PSX_SEGMENT_MISS_RING];
uint64_t s_seq = 0;
UniqueSlot s_unique[PSX_SEGMENT_MISS_TABLE];
uint32_t s_unique_count = 0;

// Whether a comes strictly after b in the summary order.
bool after(const UniqueSlot &a, uint64_t b_count, uint32_t b_pc) {
    return a.count < b_count || (a.count == b_count && a.pc > b_pc);
}

}  // namespace

extern "C" {

void psx_segment_miss_record_kind(uint32_t pc, uint32_t home, uint32_t ra, uint32_t sp, uint32_t frame,
                                  uint32_t kind) {
    const uint64_t n = s_seq++;
    // The mask replaces a modulo and needs a power-of-two ring size. The record carries its own
    // number, which tells a reader whether a slot still holds the miss it asked for.
    s_ring[n & (PSX_SEGMENT_MISS_RING - 1)] = {n, pc, home, ra, sp, frame, kind};
    // Such a miss stays in the ring and the total but cannot enter the table, where 0 means free.
    if (pc == 0) return;
    // Dropping the two low bits spreads word-aligned addresses. 0x80010010 and 0xA0010010 both
    // start at slot 4, and linear probing then separates them.
    uint32_t i = (pc >> 2) & (PSX_SEGMENT_MISS_TABLE - 1);
    // One full round at most. With all 1024 slots taken by other pcs the loop ends without
    // counting, and the miss is held by the ring alone.
    for (uint32_t probe = 0; probe < PSX_SEGMENT_MISS_TABLE; ++probe) {
        UniqueSlot &s = s_unique[i];
        if (s.pc == pc) {
            ++s.count;
            return;
        }
        if (s.pc == 0) {
            s = {pc, home, kind, 1};
            ++s_unique_count;
            return;
        }
        i = (i + 1) & (PSX_SEGMENT_MISS_TABLE - 1);
    }
}

void psx_segment_miss_record(uint32_t pc, uint32_t home, uint32_t ra, uint32_t sp, uint32_t frame) {
    psx_segment_miss_record_kind(pc, home, ra, sp, frame, 0);
}

// Looks for an alias without recording anything, and unlike psx_segment_miss_note does not ask
// whether pc is itself an entry.
uint32_t psx_segment_miss_home(uint32_t pc, psx_is_entry_fn is_entry) {
    if (!is_entry) return 0;
    for (uint32_t seg : kSegments) {
        const uint32_t cand = (pc & 0x1FFFFFFFu) | seg;
        if (cand != pc && is_entry(cand)) return cand;
    }
    return 0;
}

uint32_t psx_segment_miss_note(uint32_t pc, psx_is_entry_fn is_entry, uint32_t ra, uint32_t sp,
                               uint32_t frame) {
    if (!is_entry || is_entry(pc)) return 0;
    for (uint32_t seg : kSegments) {
        const uint32_t cand = (pc & 0x1FFFFFFFu) | seg;
        if (cand != pc && is_entry(cand)) {
            // A home of 0 looks the same to the caller as no alias found, so it leaves no record.
            if (cand != 0) psx_segment_miss_record_kind(pc, cand, ra, sp, frame, 0);
            return cand;
        }
    }
    return 0;
}

uint64_t psx_segment_miss_total(void) { return s_seq; }
uint32_t psx_segment_miss_unique(void) { return s_unique_count; }

// Any n is accepted and wrapped into the ring. Compare the seq of the result with n to see whether
// a later miss has replaced it.
void psx_segment_miss_get(PsxSegmentMiss *out, uint64_t n) {
    if (out) *out = s_ring[n & (PSX_SEGMENT_MISS_RING - 1)];
}

const char *psx_segment_miss_kind_name(uint32_t kind) { return kind == 1 ? "bios" : "game"; }

uint32_t psx_segment_miss_summary(uint32_t pcs[], uint32_t homes[], uint64_t counts[], uint32_t kinds[],
                                  uint32_t n) {
    uint32_t written = 0;
    uint64_t prev_count = ~0ull;
    uint32_t prev_pc = 0;
    bool have_prev = false;
    // Selection without a sort buffer: each round scans the whole table for the first slot that
    // follows the last one written. With 0x300 missed 9 times and 0x100 and 0x200 5 times each,
    // the rounds give 0x300, 0x100, 0x200.
    while (written < n) {
        const UniqueSlot *best = nullptr;
        for (const UniqueSlot &s : s_unique) {
            if (s.pc == 0) continue;
            if (have_prev && !after(s, prev_count, prev_pc)) continue;
            if (!best || after(*best, s.count, s.pc)) best = &s;
        }
        if (!best) break;
        if (pcs) pcs[written] = best->pc;
        if (homes) homes[written] = best->home;
        if (counts) counts[written] = best->count;
        if (kinds) kinds[written] = best->kind;
        ++written;
        prev_count = best->count;
        prev_pc = best->pc;
        have_prev = true;
    }
    return written;
}

void psx_segment_miss_reset(void) {
    std::memset(s_ring, 0, sizeof s_ring);
    std::memset(s_unique, 0, sizeof s_unique);
    s_seq = 0;
    s_unique_count = 0;
}

}  // extern "C"
