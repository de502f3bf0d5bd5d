// The candidate table: records that guest code at a physical address may run
// through a module function while its code ranges in RAM still hold the
// bytes the module was compiled from. Fixed arrays linked by indices: the
// exact-entry index (open addressing, chains ordered by tier), the range
// page index for interior entries, and the validation rule (page
// generations, CRC-32, delay slots).
#include <string.h>

#include "psx_memory.h"
#include "core/crc32.h"
#include "core/dirty_ram.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"

// Registers module functions under guest addresses and answers whether one may still run, by
// comparing RAM with the CRC of its ranges. overlay_candidate_register fills a row of s_cand,
// hashes it once and links it into the exact index and the page lists. Lookups take an index from
// overlay_exact_first or overlay_range_page_list and pass it to overlay_candidate_validate before
// the function is used. Rows go only all together, in overlay_candidates_reset, so indices hold
// until then and the open addressing needs no deletion marks.
overlay_loader_stats g_overlay_stats;

namespace {

struct IndexSlot {
    uint32_t physical; // 0 = empty
    int32_t first;
};

overlay_candidate s_cand[OVERLAY_CAND_CAP];
int32_t s_cand_count = 0;
IndexSlot s_idx[OVERLAY_CAND_INDEX_SLOTS];
overlay_page_link s_range_links[OVERLAY_RANGE_LINK_CAP];
overlay_page_lists s_range_pages = {{}, {}, s_range_links, OVERLAY_RANGE_LINK_CAP, 0, 0};
uint32_t s_range_candidate_generation = 1;
bool s_range_index_ready = false;

uint32_t index_slot_of(uint32_t physical) { return (physical * 0x9E3779B1u) & (OVERLAY_CAND_INDEX_SLOTS - 1); }

void range_index_init_once()
{
    if (s_range_index_ready) return;
    overlay_range_index_clear();
}

// A range the validation can read: below 8 MiB, not empty, inside RAM.
bool range_in_ram(uint32_t physical, uint32_t length)
{
    return physical < OVERLAY_PHYS_LIMIT && length != 0 && (uint64_t)physical + length <= g_psx_ram_size;
}

// Adds up the generations of the ranges' pages, a cheap sign of change that is compared with the
// stored sum before any hashing. Ranges outside RAM add nothing here; ranges_live_crc is what
// rejects them.
uint32_t ranges_pagegen(const uint32_t* start, const uint32_t* length, uint32_t count)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (range_in_ram(start[i] & 0x1FFFFFFFu, length[i])) sum += overlay_watch_pagegen_sum(start[i] & 0x1FFFFFFFu, length[i]);
    return sum;
}

// CRC-32 of the ranges' live bytes in order; false when one is outside RAM.
bool ranges_live_crc(const uint32_t* start, const uint32_t* length, uint32_t count, uint32_t* crc)
{
    // One running CRC spans all ranges without a break, started at all ones and inverted at the
    // end, so the order of the ranges is part of the result.
    uint32_t c = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = start[i] & 0x1FFFFFFFu;
        if (!range_in_ram(p, length[i])) return false;
        c = crc32_update(c, g_psx_ram + p, length[i]);
    }
    *crc = ~c;
    return true;
}

uint32_t ram_word(uint32_t physical)
{
    uint32_t w;
    memcpy(&w, g_psx_ram + physical, 4);
    return w;
}

// Decodes MIPS: opcodes 2 and 3 are J and JAL, 4 to 7 the compare branches, function 8 or 9 under
// opcode 0 is JR or JALR, and opcode 1 holds BLTZ, BGEZ and their linking forms. The word
// 0x03E00008, jr ra, has opcode 0 and function 8.
bool is_branch_or_jump(uint32_t w)
{
    const uint32_t op = w >> 26, rt = (w >> 16) & 31u, fn = w & 63u;
    if (op >= 2 && op <= 7) return true;
    if (op == 0 && (fn == 8 || fn == 9)) return true;
    return op == 1 && (rt == 0 || rt == 1 || rt == 16 || rt == 17);
}

bool is_cop_branch(uint32_t w)
{
    const uint32_t op = w >> 26;
    return op >= 16 && op <= 19 && ((w >> 21) & 31u) == 8;
}

bool is_branch_likely(uint32_t w) { return (w >> 26) >= 20 && (w >> 26) <= 23; }

bool inside_ranges(uint32_t physical, const uint32_t* start, const uint32_t* length, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = start[i] & 0x1FFFFFFFu;
        // The first comparison keeps the unsigned subtraction from wrapping. The end is outside:
        // start 0x1000 with length 0x10 takes 0x100C but not 0x1010.
        if (physical >= p && physical - p < length[i]) return true;
    }
    return false;
}

// The common step of lookup-time validation; state 255 (lazy rows never
// validated) always re-hashes.
template <typename State>
bool validate_ranges(const uint32_t* start, const uint32_t* length, uint32_t count, uint32_t crc, State* state,
                     uint32_t* pagegen, bool* became_valid, bool* was_valid)
{
    // State 0 is valid, 1 is stale, and pagegen is the sum at which that was found. While the sum
    // stands, either answer is repeated without hashing. A change leads to one re-hash, whose sum
    // is stored whether it passes or not, so stale code is not hashed again at each lookup. The
    // two flags tell the caller which way the state moved.
    const uint32_t sum = ranges_pagegen(start, length, count);
    *became_valid = false;
    *was_valid = *state == 0;
    if (*state == 0 && sum == *pagegen) {
        ++g_overlay_stats.gen_fastpath;
        return true;
    }
    if (*state == 1 && sum == *pagegen) return false;
    ++g_overlay_stats.rehashes;
    uint32_t live = 0;
    const bool readable = ranges_live_crc(start, length, count, &live);
    g_overlay_stats.last_crc = readable ? live : 0;
    *pagegen = sum;
    if (readable && live == crc && ranges_delay_slots_hashed(start, length, count)) {
        *became_valid = *state != 0;
        *state = 0;
        return true;
    }
    ++g_overlay_stats.rehash_misses;
    ++g_overlay_stats.stale_blocked;
    *state = 1;
    return false;
}

void link_pages(int32_t index)
{
    // Stops at the first range that cannot be linked. Later ranges of this candidate are then not
    // linked to their pages, while the exact index is unaffected.
    const overlay_candidate& c = s_cand[index];
    for (uint32_t r = 0; r < c.count; ++r)
        if (!overlay_pages_link(&s_range_pages, index, c.start[r], c.length[r])) return;
}

void insert_exact(int32_t index)
{
    const uint32_t physical = s_cand[index].physical;
    // Physical address 0 marks a free slot, so a candidate there cannot be indexed, and
    // overlay_exact_first answers -1 for it. If the probe goes round the whole table without a
    // free slot or a match, the candidate likewise stays out of this index.
    if (physical == 0) return;
    uint32_t slot = index_slot_of(physical);
    for (uint32_t probe = 0; probe < OVERLAY_CAND_INDEX_SLOTS; ++probe, slot = (slot + 1) & (OVERLAY_CAND_INDEX_SLOTS - 1)) {
        IndexSlot& s = s_idx[slot];
        if (s.physical == 0) {
            s = {physical, index};
            return;
        }
        if (s.physical != physical) continue;
        // highest tier first; the newest first among equal tiers
        int32_t* link = &s.first;
        while (*link >= 0 && s_cand[*link].tier > s_cand[index].tier) link = &s_cand[*link].next;
        s_cand[index].next = *link;
        *link = index;
        return;
    }
}

} // namespace

// A branch also runs the word after it, so this delay slot must lie in a hashed range, or it could
// change in RAM without changing the CRC. For a range at 0x10000 of length 0x20, a jump at 0x1001C
// has its slot at 0x10020 and is refused unless another range covers that word. Branches in delay
// slots, coprocessor branches, branch-likely forms and unknown opcode 1 words are refused too.
int32_t ranges_delay_slots_hashed(const uint32_t* start, const uint32_t* length, uint32_t count)
{
    if (count < 1 || count > OVERLAY_MAX_RANGES) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = start[i] & 0x1FFFFFFFu;
        if ((p & 3u) || (length[i] & 3u) || length[i] < 4 || !range_in_ram(p, length[i])) return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = start[i] & 0x1FFFFFFFu;
        for (uint32_t off = 0; off < length[i]; off += 4) {
            const uint32_t w = ram_word(p + off);
            if (((w >> 26) == 1 && !is_branch_or_jump(w)) || is_cop_branch(w) || is_branch_likely(w)) return 0;
            if (!is_branch_or_jump(w)) continue;
            const uint32_t slot = p + off + 4;
            if (slot >= OVERLAY_PHYS_LIMIT || !inside_ranges(slot, start, length, count)) return 0;
            if (!range_in_ram(slot, 4)) return 0;
            const uint32_t d = ram_word(slot);
            if (is_branch_or_jump(d) || (d >> 26) == 1 || is_cop_branch(d) || is_branch_likely(d)) return 0;
        }
    }
    return 1;
}

void overlay_range_index_clear(void)
{
    overlay_pages_clear(&s_range_pages);
    s_range_index_ready = true;
}

int32_t overlay_candidate_count(void) { return s_cand_count; }

const overlay_candidate* overlay_candidate_at(int32_t index)
{
    return index >= 0 && index < s_cand_count ? &s_cand[index] : nullptr;
}

int32_t overlay_exact_first(uint32_t physical)
{
    if (physical == 0) return -1;
    uint32_t slot = index_slot_of(physical);
    for (uint32_t probe = 0; probe < OVERLAY_CAND_INDEX_SLOTS; ++probe, slot = (slot + 1) & (OVERLAY_CAND_INDEX_SLOTS - 1)) {
        if (s_idx[slot].physical == 0) return -1;
        if (s_idx[slot].physical == physical) return s_idx[slot].first;
    }
    return -1;
}

int32_t overlay_range_page_list(uint32_t page, int32_t* out, int32_t cap)
{
    range_index_init_once();
    return overlay_pages_list(&s_range_pages, page, out, cap);
}

int32_t overlay_range_index_overflowed(void) { return s_range_pages.overflow; }
int32_t overlay_range_link_count(void) { return s_range_pages.used; }

int32_t overlay_ranges_live(const uint32_t* start, const uint32_t* length, uint32_t count, uint32_t* live,
                            uint32_t* pagegen)
{
    uint32_t crc = 0;
    const bool readable = ranges_live_crc(start, length, count, &crc);
    if (live) *live = readable ? crc : 0;
    if (pagegen) *pagegen = ranges_pagegen(start, length, count);
    return readable ? 1 : 0;
}
uint32_t overlay_range_generation(void) { return s_range_candidate_generation; }

int32_t overlay_candidate_validate(int32_t index, int32_t exact)
{
    if (index < 0 || index >= s_cand_count) return 0;
    overlay_candidate& c = s_cand[index];
    if (c.state == OVERLAY_CAND_BLACKLISTED) return 0;
    bool became_valid, was_valid;
    const bool ok = validate_ranges(c.start, c.length, c.count, c.crc, &c.state, &c.pagegen, &became_valid, &was_valid);
    // valid counts candidates, not calls, so it moves only when a state changes.
    if (ok && became_valid) {
        ++g_overlay_stats.valid;
        if (exact) ++g_overlay_stats.revalidations;
    } else if (!ok && was_valid) {
        ++g_overlay_stats.invalidations;
        if (g_overlay_stats.valid > 0) --g_overlay_stats.valid;
    }
    return ok ? 1 : 0;
}

int32_t range_candidate_matches(int32_t index, uint32_t physical)
{
    if (index < 0 || index >= s_cand_count) return 0;
    const overlay_candidate& c = s_cand[index];
    if (c.count == 0 || c.state == OVERLAY_CAND_BLACKLISTED) return 0;
    uint32_t lowest = c.start[0];
    for (uint32_t r = 1; r < c.count; ++r) lowest = c.start[r] < lowest ? c.start[r] : lowest;
    // An interior address is accepted only if the candidate's entry is also its lowest range
    // start. These cheap tests come before validation, which may have to hash.
    if (lowest != c.physical || !inside_ranges(physical, c.start, c.length, c.count)) return 0;
    return overlay_candidate_validate(index, 0);
}

int32_t overlay_lazy_row_validate(overlay_lazy_row* row)
{
    if (!row) return 0;
    bool became_valid, was_valid;
    return validate_ranges(row->record.start, row->record.length, row->record.count, row->record.crc, &row->state,
                           &row->pagegen, &became_valid, &was_valid)
               ? 1
               : 0;
}

// Registers one candidate for a manifest record and its module function.
// Returns its number, or -1 when the table is full.
int32_t overlay_candidate_register(const overlay_manifest_entry& e, overlay_function_fn fn, uint32_t owner, uint8_t tier)
{
    range_index_init_once();
    if (s_cand_count >= OVERLAY_CAND_CAP) return -1;
    const int32_t index = s_cand_count++;
    overlay_candidate& c = s_cand[index];
    c = overlay_candidate{};
    c.physical = e.address & 0x1FFFFFFFu;
    c.segment = e.address & 0xE0000000u;
    c.fn = fn;
    c.count = e.count;
    for (uint32_t r = 0; r < e.count; ++r) {
        c.start[r] = e.start[r] & 0x1FFFFFFFu;
        c.length[r] = e.length[r];
    }
    c.crc = e.crc;
    c.owner = owner;
    c.tier = tier;
    c.next = -1;
    bool all_in_ram = true;
    for (uint32_t r = 0; r < c.count; ++r) {
        if (range_in_ram(c.start[r], c.length[r])) overlay_watch_set_range(c.start[r] & g_psx_ram_mask, c.length[r]);
        else all_in_ram = false;
    }
    // This sum is the baseline for later lookups. A candidate whose code is not in RAM yet is
    // still registered, as stale, and turns valid when a later lookup finds its bytes.
    c.pagegen = ranges_pagegen(c.start, c.length, c.count);
    uint32_t live = 0;
    const bool readable = all_in_ram && ranges_live_crc(c.start, c.length, c.count, &live);
    if (readable && live == c.crc && ranges_delay_slots_hashed(c.start, c.length, c.count)) {
        c.state = OVERLAY_CAND_VALID;
        ++g_overlay_stats.valid;
    } else {
        c.state = OVERLAY_CAND_STALE;
    }
    insert_exact(index);
    if ((c.physical & 3u) == 0 && c.physical < OVERLAY_PHYS_LIMIT) overlay_exact_bitmap_set(c.physical);
    link_pages(index);
    // Zero is skipped when the counter wraps, so overlay_range_generation never returns it.
    if (++s_range_candidate_generation == 0) s_range_candidate_generation = 1;
    return index;
}

void overlay_candidates_reset(void)
{
    s_cand_count = 0;
    memset(s_idx, 0, sizeof s_idx);
    overlay_range_index_clear();
    s_range_candidate_generation = 1;
    g_overlay_stats = overlay_loader_stats{};
}

extern "C" void overlay_loader_resync_validation_after_restore(void)
{
    // Flips the top bit of each stored sum, 5 becoming 0x80000005, so that it no longer matches an
    // unchanged page sum and the next lookup hashes the restored RAM instead of repeating an
    // answer from before the restore. The state is kept, so the counters still see a valid
    // candidate turn stale.
    for (int32_t i = 0; i < s_cand_count; ++i) s_cand[i].pagegen -= 0x80000000u;
}
