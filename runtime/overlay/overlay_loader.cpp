// Native overlay dispatch: decides for one guest PC whether a validated
// candidate may run it natively (exact entry, interior entry of resumable
// code, or after loading a module on demand), makes the module call, and
// keeps the bookkeeping around it: the miss cache, the stack of running
// native functions, the self-modification blacklist, the native switch and
// block list, the load freeze, the ring of recent native calls, the hot
// table and the interior probe.
#include "overlay/overlay_loader.h"

#include <stdlib.h>
#include <string.h>

#include "psx_dispatch.h"
#include "psx_memory.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "overlay/overlay_callbacks.h"
#include "overlay/overlay_loader_log.h"
#include "overlay/overlay_native_internal.h"
#include "overlay/overlay_switches.h"

// Decides for each PC whether native code runs or the interpreter continues; a return of 0 means
// interpret. Requests enter through overlay_loader_dispatch or overlay_loader_call_native and
// reach dispatch_seg, which tries exact entries, then interior ranges, then a load, and caches
// failures. Accepted candidates pass through run_exact or run_interior, where device access, the
// shadow check, the native switch and the block list can still refuse them. native_call then
// surrounds the module call with the ring, the active stack and the counters. Code writes and
// loader changes advance generation numbers, which makes cached failures stale without touching
// the table.
overlay_dispatch_counters g_overlay_disp;
int32_t g_overlay_native_exec = 1;

namespace {

constexpr uint32_t kMissSlots = 16384;
constexpr uint32_t kRangeSlots = 16384;
constexpr uint32_t kHotSlots = 256;
constexpr uint16_t kSpanLazyLoad = 6;
constexpr uint32_t kKseg0 = 0x80000000u;

// A remembered miss, usable only while the PC and all three generations are unchanged. A zeroed
// entry cannot match, not even for PC 0, because the watched and loader generations start at 1 and
// skip 0 on wrapping.
struct MissEntry {
    uint32_t pc, dirty_gen, watched_gen, loader_gen;
};
// Remembers which candidate covered a segment and physical address under one generation of the
// range index.
struct RangePcEntry {
    uint32_t key, gen; // gen 0 never current: an empty slot
    int32_t candidate;
};
struct HotEntry {
    uint32_t address;
    uint64_t calls;
};
// Trace of the latest lookup for one chosen PC. A candidate of -2 means no lookup yet and -1 means
// none was found. Outcome is 0 for nothing found, 1 for failed validation, 2 for a native run, 3
// for device access, 4 for the switch or block list, 5 for the shadow gate, and -1 while
// undecided.
struct Probe {
    uint32_t pc; // physical, 0 = off
    uint64_t hits;
    uint32_t found;
    int32_t candidate, ranges, matched, outcome, in_range;
};

MissEntry s_miss[kMissSlots];
RangePcEntry s_range_pc_cache[kRangeSlots];
uint32_t s_watched_gen = 1;
uint32_t s_loader_gen = 1;

// Candidate indices of the native functions now running, outermost first; s_active_depth entries
// are in use.
int32_t s_active_stack[OVERLAY_ACTIVE_MAX];
int32_t s_active_depth = 0;
uint32_t s_inprogress = 0;

uint32_t s_native_block[OVERLAY_BLOCK_MAX];
uint32_t s_native_block_count = 0;
uint64_t s_native_block_hits = 0;
int32_t s_load_frozen = 0;

overlay_native_ring_entry s_nring[OVERLAY_NRING_SIZE];
uint32_t s_nring_pos = 0;
uint64_t s_nring_seq = 0;

int32_t s_hot_on = 0;
HotEntry s_hot[kHotSlots];

Probe s_probe = {0, 0, 0, -2, -1, -1, -1, 0};

bool served_segment(uint32_t seg) { return seg == 0 || seg == kKseg0 || seg == 0xA0000000u; }

void miss_clear()
{
    memset(s_miss, 0, sizeof s_miss);
}

// Direct mapped by instruction word, so PCs 64 KiB apart share a slot: 0x80010000 and 0x80020000
// both map to slot 0, and the later store replaces the earlier. The mask needs a power-of-two
// table size.
MissEntry& miss_slot(uint32_t pc) { return s_miss[(pc >> 2) & (kMissSlots - 1)]; }

__attribute__((always_inline)) inline bool miss_hit(uint32_t pc)
{
    const MissEntry& m = miss_slot(pc);
    return m.pc == pc && m.dirty_gen == g_dirty_ram_code_gen && m.watched_gen == s_watched_gen &&
           m.loader_gen == s_loader_gen;
}

// Kernel area, overlay area or a dirty page: where misses are remembered.
__attribute__((always_inline)) inline bool missable(uint32_t pc)
{
    const uint32_t physical = pc & 0x1FFFFFFFu;
    return physical < 0x10000u || physical >= g_overlay_region_floor || dirty_ram_is_dirty(pc);
}

void miss_store(uint32_t pc) { miss_slot(pc) = {pc, g_dirty_ram_code_gen, s_watched_gen, s_loader_gen}; }

void advance(uint32_t* gen)
{
    // Zero is skipped because empty slots carry it, and the table is cleared because old entries
    // may hold the low numbers about to be reused.
    if (++*gen == 0) {
        // all ones passed: old entries could match again
        miss_clear();
        *gen = 1;
    }
}

// Counts the refusal and returns 0, so each refusing path can end with this one call.
int32_t interpret()
{
    ++g_overlay_disp.interpreted;
    return 0;
}

void probe_outcome(uint32_t physical, int32_t outcome)
{
    if (s_probe.pc && s_probe.pc == physical) s_probe.outcome = outcome;
}

// An approximate count: a different entry that hashes to the same slot evicts the occupant and
// starts at 1, so the earlier count is lost.
void hot_count(uint32_t entry)
{
    HotEntry& h = s_hot[((entry >> 2) * 0x9E3779B1u) & (kHotSlots - 1)];
    if (h.address == entry) {
        ++h.calls;
    } else {
        h.address = entry;
        h.calls = 1;
    }
}

// The interrupt pump after a native call.
void post_dispatch_irq_pump(CPUState* cpu)
{
    if (!overlay_irq_post_pump_enabled() || overlay_loader_shadow_running()) return;
    // The budget is asked last, so a disabled pump or a running shadow comparison does not reach
    // it.
    if (!overlay_irq_budget_admit()) return;
    if (cpu->pc) psx_check_interrupts_at(cpu, cpu->pc);
    else psx_check_interrupts(cpu);
}

// Native call of a validated candidate; ring_address is what the ring
// shows (the entry for exact hits, the dispatched PC for interior ones).
int32_t native_call(CPUState* cpu, int32_t index, uint32_t ring_address)
{
    const overlay_candidate& c = *overlay_candidate_at(index);
    const uint32_t entry = overlay_candidate_entry(c);
    ++g_overlay_disp.calls_begun;
    const uint32_t slot = s_nring_pos & (OVERLAY_NRING_SIZE - 1);
    // The sequence is incremented before it is stored, so the first call gets 1 and 0 remains the
    // mark of an unused slot. The returned field stays 0 during the call, which lets a dump show a
    // call that has not come back.
    s_nring[slot] = {ring_address, c.crc, (uint32_t)s_frame_count, ++s_nring_seq, 0};
    ++s_nring_pos;
    // Saved on the C++ stack because native calls nest; the outer entry becomes current again when
    // this one returns.
    const uint32_t saved_inprogress = s_inprogress;
    s_inprogress = entry;
    if (s_hot_on) hot_count(entry);
    // Deeper calls than the stack holds are not pushed, so they must not
    // pop either: the outer frames stay where they are.
    const int32_t depth_at_entry = s_active_depth;
    if (s_active_depth < OVERLAY_ACTIVE_MAX) s_active_stack[s_active_depth++] = index;
    ++g_overlay_disp.native_calls;
    overlay_module_call(cpu, c);
    post_dispatch_irq_pump(cpu);
    // Putting back the saved depth works whether or not this call was pushed, where a plain
    // decrement would remove an outer frame once the stack was full.
    s_active_depth = depth_at_entry;
    s_inprogress = saved_inprogress;
    s_nring[slot].returned = 1;
    // The module signalled that it could not start at this PC. The call moves from the native
    // count to the interpreted one, the flag is cleared so the next call does not see it, and 0
    // passes the PC to the interpreter. calls_begun keeps the attempt.
    if (g_native_bad_entry) {
        --g_overlay_disp.native_calls;
        ++g_overlay_disp.interpreted;
        g_native_bad_entry = 0;
        return 0;
    }
    return 1;
}

// Takes two addresses so that an interior run is stopped by a block on either the function's entry
// or the PC itself. would_run counts calls that only the switch or the list held back.
bool refused_by_switch_or_block(uint32_t a, uint32_t b)
{
    if (!g_overlay_native_exec) {
        ++g_overlay_disp.would_run;
        return true;
    }
    if (overlay_native_blocked(a) || overlay_native_blocked(b)) {
        ++s_native_block_hits;
        ++g_overlay_disp.would_run;
        return true;
    }
    return false;
}

int32_t run_exact(CPUState* cpu, int32_t index, uint32_t pc)
{
    const overlay_candidate& c = *overlay_candidate_at(index);
    if (c.device_touch) return interpret();
    // The shadow gate precedes the native switch and block list, so a gated candidate is compared
    // even if its address is blocked. During an exception the comparison is not started and the PC
    // is interpreted.
    if (overlay_shadow_gate(index, pc & 0x1FFFFFFFu)) {
        if (psx_get_in_exception()) {
            ++g_overlay_disp.diff_gated;
            return interpret();
        }
        run_shadow_diff(cpu, index, pc);
        return 1;
    }
    if (refused_by_switch_or_block(c.physical, c.physical)) return interpret();
    return native_call(cpu, index, overlay_candidate_entry(c));
}

int32_t run_interior(CPUState* cpu, int32_t index, uint32_t pc)
{
    const overlay_candidate& c = *overlay_candidate_at(index);
    const uint32_t physical = pc & 0x1FFFFFFFu;
    if (c.device_touch) {
        probe_outcome(physical, 3);
        return interpret();
    }
    // When this candidate is already the native side of a shadow comparison, re-entering it inside
    // must continue natively, so the gate, the switch and the block list are passed over.
    if (overlay_shadow_native_candidate() == index) {
        cpu->pc = pc;
        probe_outcome(physical, 2);
        return native_call(cpu, index, pc);
    }
    if (overlay_shadow_gate(index, physical)) {
        // A comparison is started only from an exact entry in run_exact, so a gated candidate
        // reached in its middle is interpreted.
        ++g_overlay_disp.diff_gated;
        probe_outcome(physical, 5);
        return interpret();
    }
    if (refused_by_switch_or_block(c.physical, physical)) {
        probe_outcome(physical, 4);
        return interpret();
    }
    // The module function receives only the CPU state, so the resume point has to be in cpu->pc
    // before the call.
    cpu->pc = pc;
    probe_outcome(physical, 2);
    return native_call(cpu, index, pc);
}

// Interior lookup through the interior-PC cache, then the page lists.
int32_t overlay_find_by_range(uint32_t seg, uint32_t physical)
{
    if (!g_overlay_id.active || physical >= OVERLAY_PHYS_LIMIT) return -1;
    const uint32_t key = seg | physical;
    RangePcEntry& slot = s_range_pc_cache[(key * 0x9E3779B1u) & (kRangeSlots - 1)];
    const uint32_t gen = overlay_range_generation();
    // A cached hit is checked again, since the candidate may have been blacklisted or its memory
    // changed under the same index generation. Negative results do not pass this test, so they are
    // searched for again.
    if (slot.key == key && slot.gen == gen && slot.candidate >= 0) {
        const overlay_candidate* c = overlay_candidate_at(slot.candidate);
        if (c && c->state != OVERLAY_CAND_BLACKLISTED && c->segment == seg &&
            range_candidate_matches(slot.candidate, physical))
            return slot.candidate;
    }
    int32_t stack_list[256];
    int32_t* list = stack_list;
    int32_t n = 0;
    int32_t* heap = nullptr;
    if (overlay_range_index_overflowed()) {
        // With an overflowed index the page lists may be incomplete, so every candidate is
        // examined instead.
        n = overlay_candidate_count();
        // At least one element is requested, because malloc of 0 bytes may return null and look
        // like a failure.
        heap = static_cast<int32_t*>(malloc(sizeof(int32_t) * (size_t)(n ? n : 1)));
        if (!heap) return -1;
        for (int32_t i = 0; i < n; ++i) heap[i] = i;
        list = heap;
    } else {
        n = overlay_range_page_list(physical >> 12, stack_list, 256);
        // The result is the full list length, which can exceed the array. In that case the list is
        // fetched again into a block of the right size.
        if (n > 256) {
            heap = static_cast<int32_t*>(malloc(sizeof(int32_t) * (size_t)n));
            if (!heap) return -1;
            n = overlay_range_page_list(physical >> 12, heap, n);
            list = heap;
        }
    }
    int32_t best = -1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = list[i];
        const overlay_candidate* c = overlay_candidate_at(k);
        if (!c || c->segment != seg || c->state == OVERLAY_CAND_BLACKLISTED) continue;
        if (!range_candidate_matches(k, physical)) continue;
        const overlay_candidate* b = best >= 0 ? overlay_candidate_at(best) : nullptr;
        // The highest tier wins, and the later index wins between equals. Among candidate 3 of
        // tier 1 and candidates 7 and 9 of tier 2, the result is 9.
        if (!b || c->tier > b->tier || (c->tier == b->tier && k > best)) best = k;
    }
    free(heap);
    slot = {key, gen, best};
    return best;
}

// The interior probe's view of one lookup.
void probe_lookup(uint32_t physical, int32_t found)
{
    if (!s_probe.pc || s_probe.pc != physical) return;
    ++s_probe.hits;
    s_probe.candidate = found;
    int32_t in_range = 0;
    // This scan of all candidates runs only for the probed PC. It tells a PC that no function
    // covers from one that is covered but whose code does not match.
    for (int32_t i = 0; i < overlay_candidate_count(); ++i) {
        const overlay_candidate& c = *overlay_candidate_at(i);
        if (c.state != OVERLAY_CAND_BLACKLISTED && overlay_candidate_overlaps(c, physical, 1)) ++in_range;
    }
    s_probe.in_range = in_range;
    if (found < 0) {
        s_probe.found = 0;
        s_probe.ranges = -1;
        s_probe.matched = -1;
        s_probe.outcome = 0;
        return;
    }
    const overlay_candidate& c = *overlay_candidate_at(found);
    s_probe.found = overlay_candidate_entry(c);
    s_probe.ranges = (int32_t)c.count;
    s_probe.matched = -1;
    s_probe.outcome = -1;
}

// Each pass of the loop searches the present candidates, and a successful load starts another pass
// because it may have added some. A miss is stored only for missable PCs and only after a load
// attempt, so a stored miss means that both searching and loading were tried.
int32_t dispatch_seg(CPUState* cpu, uint32_t pc)
{
    const uint32_t seg = pc & 0xE0000000u;
    if (!served_segment(seg)) return interpret();
    const uint32_t physical = pc & 0x1FFFFFFFu;
    const bool missable = ::missable(pc);
    if (missable && miss_hit(pc)) return interpret();
    bool load_tried = false;
    // Stays -1 unless an interior match touches devices while the lazy index has a function
    // starting exactly at this PC, which may be the better choice.
    int32_t held = -1; // a device-touch candidate held back for a load
    for (;;) {
        // exact entry
        bool seen = false;
        for (int32_t k = overlay_exact_first(physical); k >= 0;) {
            const overlay_candidate& c = *overlay_candidate_at(k);
            // Read before validation, so the walk does not depend on the candidate after that
            // call.
            const int32_t next = c.next;
            if (c.segment == seg) {
                // Noted even if validation fails. A known entry with stale code skips the interior
                // search and goes on to the load step.
                seen = true;
                if (c.state != OVERLAY_CAND_BLACKLISTED && overlay_candidate_validate(k, 1))
                    return run_exact(cpu, k, pc);
            }
            k = next;
        }
        bool try_load = false;
        if (!seen) {
            if (!missable && !g_psx_cps_mode) return interpret();
            // Without g_psx_cps_mode there is no interior entry, so a missable PC goes straight to
            // loading.
            if (missable && !g_psx_cps_mode) {
                try_load = true;
            } else {
                const int32_t found = overlay_find_by_range(seg, physical);
                probe_lookup(physical, found);
                if (found >= 0) {
                    const overlay_candidate& c = *overlay_candidate_at(found);
                    if (missable && c.device_touch && !load_tried && overlay_lazy_row_at(pc)) {
                        held = found;
                        try_load = true;
                    } else if (overlay_candidate_validate(found, 0)) {
                        if (s_probe.pc == physical) s_probe.matched = 1;
                        return run_interior(cpu, found, pc);
                    } else {
                        if (s_probe.pc == physical) {
                            s_probe.matched = 0;
                            s_probe.outcome = 1;
                        }
                    }
                }
            }
        }
        if (!try_load) {
            // after a failed attempt
            if (!missable) return interpret();
            // A load already succeeded in this dispatch, yet nothing could run, so the miss is
            // remembered instead of loading again.
            if (load_tried) {
                miss_store(pc);
                return interpret();
            }
        }
        // load on demand
        const uint64_t start = g_psx_diag->host_span_begin();
        const int32_t loaded = try_load_region_impl(seg, physical);
        g_psx_diag->host_span_end(kSpanLazyLoad, start, physical);
        if (loaded) {
            load_tried = true;
            // The new module may offer an exact entry, so the held candidate is dropped and the
            // search repeated.
            held = -1;
            continue;
        }
        // Nothing better was loaded. The held candidate touches devices, so run_interior refuses
        // it and records the probe outcome; no miss is stored on this path.
        if (held >= 0) return run_interior(cpu, held, pc);
        if (!missable) return interpret();
        miss_store(pc);
        return interpret();
    }
}

__attribute__((always_inline)) inline void count_segment(uint32_t pc, int32_t ran)
{
    // Calls through KSEG0 are left out; these two counters cover only the other served segments
    // and the refused ones.
    if ((pc & 0xE0000000u) == kKseg0) return;
    if (ran) ++g_overlay_disp.segment_native;
    else ++g_overlay_disp.segment_alias;
}

// Kept out of line, so the remembered-miss path above stays small.
__attribute__((noinline)) int32_t dispatch_counted(CPUState* cpu, uint32_t pc)
{
    const int32_t ran = dispatch_seg(cpu, pc);
    count_segment(pc, ran);
    return ran;
}

} // namespace

overlay_candidate* overlay_candidate_mut(int32_t index)
{
    return const_cast<overlay_candidate*>(overlay_candidate_at(index));
}

// Returns 1 only on the change to blacklisted, so callers can count each candidate once. The valid
// counter drops only if the candidate was in the valid state.
int32_t overlay_candidate_blacklist(int32_t index)
{
    overlay_candidate* c = overlay_candidate_mut(index);
    if (!c || c->state == OVERLAY_CAND_BLACKLISTED) return 0;
    const bool was_valid = c->state == OVERLAY_CAND_VALID;
    c->state = OVERLAY_CAND_BLACKLISTED;
    if (was_valid && g_overlay_stats.valid > 0) --g_overlay_stats.valid;
    return 1;
}

int32_t overlay_candidate_overlaps(const overlay_candidate& c, uint32_t physical, uint32_t size)
{
    // Ends are computed in 64 bits so they cannot wrap, and size 0 is treated as one byte. A
    // 4-byte write at 0x100FE overlaps a range from 0x10000 of length 0x100, while a write at
    // 0x10100 does not, because range ends are exclusive.
    const uint64_t lo = physical, hi = (uint64_t)physical + (size ? size : 1);
    for (uint32_t r = 0; r < c.count; ++r) {
        const uint64_t s = c.start[r], e = (uint64_t)c.start[r] + c.length[r];
        if (lo < e && s < hi) return 1;
    }
    return 0;
}

void overlay_module_call(CPUState* cpu, const overlay_candidate& c)
{
    const overlay_flush_fn previous = g_overlay_flush_pending_cycles;
    // Pending cycles of the calling module are flushed before its hook is replaced; otherwise the
    // callee would run with them still outstanding.
    if (previous) previous();
    g_overlay_flush_pending_cycles = overlay_owner_flush(c.owner);
    const int32_t phase = g_exec_phase;
    g_exec_phase = PSX_EXEC_PHASE_OVERLAY;
    c.fn(cpu);
    // The callee's own cycles are flushed before the caller's phase and hook return. Locals hold
    // the previous values, so nested module calls unwind in order.
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    g_exec_phase = phase;
    g_overlay_flush_pending_cycles = previous;
}

int32_t overlay_native_blocked(uint32_t physical)
{
    physical &= 0x1FFFFFFFu;
    for (uint32_t i = 0; i < s_native_block_count; ++i)
        if (s_native_block[i] == physical) return 1;
    return 0;
}

const overlay_native_ring_entry* overlay_native_ring(uint32_t* position, uint64_t* sequence)
{
    if (position) *position = s_nring_pos;
    if (sequence) *sequence = s_nring_seq;
    return s_nring;
}

void overlay_native_init_from_env(void)
{
    const char* text = psx_switch_text(PSX_SW_NATIVE_BLOCK);
    if (text && *text) {
        int32_t seeded = 0;
        for (const char* p = text; *p;) {
            if (*p == ',' || *p == ' ' || *p == '\t') {
                ++p;
                continue;
            }
            char* end = nullptr;
            // Base 0 accepts hexadecimal, decimal and octal. The text "0x80012340, 74565" blocks
            // physical 0x12340 and 0x12345.
            const unsigned long v = strtoul(p, &end, 0);
            if (end == p) {
                // not a number: skip to the next separator
                while (*p && *p != ',' && *p != ' ' && *p != '\t') ++p;
                continue;
            }
            p = end;
            const uint32_t before = s_native_block_count;
            // The capacity test must come first: a full list makes the add return 0xFFFFFFFF,
            // which would pass the comparison as a success. A duplicate returns the unchanged
            // count and is not counted as seeded.
            if (v != 0 && s_native_block_count < OVERLAY_BLOCK_MAX &&
                overlay_loader_native_block_add((uint32_t)v) > before)
                ++seeded;
        }
        loader_log("PSX_NATIVE_BLOCK seeded %d native-block entr%s from '%s'", seeded, seeded == 1 ? "y" : "ies", text);
    }
    if (overlay_switch_flag(PSX_SW_OVERLAY_NATIVE_OFF)) {
        g_overlay_native_exec = 0;
        loader_log("PSX_OVERLAY_NATIVE_OFF set: native overlay exec OFF from boot");
    }
    s_hot_on = overlay_switch_flag(PSX_SW_RUNTIME_PERF_DIAG);
}

void overlay_native_reset(void)
{
    // The generations return to 1 below, so an entry stored earlier under the same numbers could
    // match again if the table were kept.
    miss_clear();
    memset(s_range_pc_cache, 0, sizeof s_range_pc_cache);
    s_watched_gen = 1;
    s_loader_gen = 1;
    s_active_depth = 0;
    s_inprogress = 0;
    s_native_block_count = 0;
    s_native_block_hits = 0;
    s_load_frozen = 0;
    memset(s_nring, 0, sizeof s_nring);
    s_nring_pos = 0;
    s_nring_seq = 0;
    s_hot_on = 0;
    memset(s_hot, 0, sizeof s_hot);
    s_probe = {0, 0, 0, -2, -1, -1, -1, 0};
    g_overlay_disp = overlay_dispatch_counters{};
    g_overlay_native_exec = 1;
}

extern "C" {

void overlay_loader_note_code_write(void) { advance(&s_watched_gen); }
uint32_t overlay_loader_code_generation(void) { return s_watched_gen; }

void overlay_loader_active_write_check(uint32_t address, uint32_t width)
{
    const uint32_t physical = address & 0x1FFFFFFFu;
    // All running frames are checked, not just the innermost, because a callee may overwrite the
    // code of its caller. Blacklisting stops later dispatches; it does not interrupt the function
    // that is running.
    for (int32_t i = 0; i < s_active_depth; ++i) {
        const int32_t k = s_active_stack[i];
        const overlay_candidate* c = overlay_candidate_at(k);
        if (!c || !overlay_candidate_overlaps(*c, physical, width)) continue;
        // A candidate that is on the stack twice is counted and logged once, since the second
        // attempt returns 0.
        if (!overlay_candidate_blacklist(k)) continue;
        ++g_overlay_disp.blacklisted;
        g_overlay_disp.last_write_pc = g_debug_last_store_pc;
        g_overlay_disp.last_write_address = address;
        g_overlay_disp.last_write_size = width;
        loader_log("blacklist self-mod entry 0x%08X (write 0x%08X)", overlay_candidate_entry(*c), address);
    }
}

// Advancing the loader generation makes all remembered misses stale, so those PCs may try loading
// again.
void overlay_loader_clear_lazy_miss(void)
{
    overlay_loader_generation_advance();
    overlay_lazy_checked_clear();
}

int32_t overlay_loader_dispatch(CPUState* cpu, uint32_t pc)
{
    if (!g_overlay_id.active) return 0;
    // The common case on the interpreter's path, a remembered miss, is
    // answered before the decision procedure (entries exist only for PCs
    // of the served segments).
    if (miss_hit(pc) && missable(pc)) {
        // These two updates must mirror what the slow path does for a refused PC, or the totals
        // would depend on whether the miss was cached.
        ++g_overlay_disp.interpreted;
        count_segment(pc, 0);
        return 0;
    }
    return dispatch_counted(cpu, pc);
}

int32_t overlay_loader_call_native(CPUState* cpu, uint32_t pc)
{
    if (!g_overlay_id.active || !g_overlay_native_exec) return 0;
    const uint32_t seg = pc & 0xE0000000u;
    if (!served_segment(seg)) return 0;
    const uint32_t physical = pc & 0x1FFFFFFFu;
    bool known = false;
    for (int32_t k = overlay_exact_first(physical); k >= 0 && !known; k = overlay_candidate_at(k)->next)
        known = overlay_candidate_at(k)->segment == seg;
    // Without a candidate in this segment or an indexed function at exactly this PC, it returns 0
    // before any counter changes or load is tried.
    if (!known && !overlay_lazy_row_at(pc)) return 0;
    uint32_t snapshot[34];
    const bool fp = overlay_fp_enabled() != 0;
    // Registers are captured before the run, since the log needs both states; nothing is logged if
    // the call was not native.
    if (fp) overlay_regs_snap(snapshot, cpu);
    const bool unit = overlay_unit_defer_enabled() != 0;
    // The depth is raised only for this dispatch. The flag is read once, so the increment and
    // decrement stay paired even if the setting changes during the call.
    if (unit) ++g_call_unit_depth;
    const int32_t ran = dispatch_seg(cpu, pc);
    if (unit) --g_call_unit_depth;
    count_segment(pc, ran);
    if (ran && fp) overlay_fp_log(pc, snapshot, cpu, 1);
    return ran;
}

int32_t overlay_loader_set_native_exec(int32_t on) { return g_overlay_native_exec = on != 0; }
int32_t overlay_loader_get_native_exec(void) { return g_overlay_native_exec; }

// Returns the list length, or 0xFFFFFFFF when there is no space. The duplicate test comes first,
// so adding a known address to a full list still succeeds.
uint32_t overlay_loader_native_block_add(uint32_t address)
{
    const uint32_t physical = address & 0x1FFFFFFFu;
    if (overlay_native_blocked(physical)) return s_native_block_count;
    if (s_native_block_count >= OVERLAY_BLOCK_MAX) return 0xFFFFFFFFu;
    s_native_block[s_native_block_count++] = physical;
    return s_native_block_count;
}

void overlay_loader_native_block_clear(void)
{
    s_native_block_count = 0;
    s_native_block_hits = 0;
}

uint32_t overlay_loader_native_block_list(uint32_t* out, uint32_t capacity)
{
    // Copies up to capacity but returns the full count, so a short buffer can be noticed.
    for (uint32_t i = 0; out && i < capacity && i < s_native_block_count; ++i) out[i] = s_native_block[i];
    return s_native_block_count;
}

uint64_t overlay_loader_native_block_hits(void) { return s_native_block_hits; }

int32_t overlay_loader_set_load_freeze(int32_t on) { return s_load_frozen = on != 0; }
int32_t overlay_loader_load_frozen(void) { return s_load_frozen; }

void overlay_loader_native_nesting(int32_t* depth, uint32_t* inprogress)
{
    if (depth) *depth = s_active_depth;
    if (inprogress) *inprogress = s_inprogress;
}

// Counterpart of overlay_loader_native_nesting, for putting back a saved pair. An out-of-range
// depth is ignored while the entry is still set. The stack contents are not rewritten, so the
// frames below the given depth must still be the right ones.
void overlay_loader_set_native_nesting(int32_t depth, uint32_t inprogress)
{
    if (depth >= 0 && depth <= OVERLAY_ACTIVE_MAX) s_active_depth = depth;
    s_inprogress = inprogress;
}

uint32_t overlay_loader_native_inprogress(void) { return s_inprogress; }
uint32_t overlay_loader_get_inprogress(void) { return s_inprogress; }

int32_t overlay_loader_active_contains(uint32_t segment_bits, uint32_t physical)
{
    if (s_active_depth <= 0) return 0;
    // Only the innermost running function is considered, unlike the write check, which looks at
    // every frame.
    const overlay_candidate* c = overlay_candidate_at(s_active_stack[s_active_depth - 1]);
    return c && c->segment == segment_bits && overlay_candidate_overlaps(*c, physical, 1);
}

// Returns the busiest entry since the last call and starts a new counting period. Addresses stay
// in their slots, and if nothing was counted both results are 0. On a tie the lower slot wins.
void overlay_loader_take_hot_native(uint32_t* address, uint64_t* calls)
{
    uint32_t best_address = 0;
    uint64_t best = 0;
    for (HotEntry& h : s_hot) {
        if (h.calls > best) {
            best = h.calls;
            best_address = h.address;
        }
        h.calls = 0;
    }
    if (address) *address = best_address;
    if (calls) *calls = best;
}

void overlay_loader_cps_probe_set(uint32_t address)
{
    // Setting an address discards the previous trace; address 0 turns the probe off.
    s_probe = {address & 0x1FFFFFFFu, 0, 0, -2, -1, -1, -1, 0};
}

void overlay_loader_cps_probe_get(uint32_t* pc, uint64_t* hits, uint32_t* found, int32_t* candidate,
                                  int32_t* ranges, int32_t* matched, int32_t* outcome, int32_t* in_range)
{
    if (pc) *pc = s_probe.pc;
    if (hits) *hits = s_probe.hits;
    if (found) *found = s_probe.found;
    if (candidate) *candidate = s_probe.candidate;
    if (ranges) *ranges = s_probe.ranges;
    if (matched) *matched = s_probe.matched;
    if (outcome) *outcome = s_probe.outcome;
    if (in_range) *in_range = s_probe.in_range;
}

// Must be called when a change in the loader could let a remembered miss succeed, because dispatch
// otherwise keeps answering from the table.
void overlay_loader_generation_advance(void) { advance(&s_loader_gen); }
uint32_t overlay_loader_generation(void) { return s_loader_gen; }

} // extern "C"
