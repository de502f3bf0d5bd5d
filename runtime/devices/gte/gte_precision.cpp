// The coprocessor's precision memories and the scopes around re-runs of
// guest code: the geometry-correction cache with its generation, the
// foreground-source table, speculative scopes, precision checkpoints
// (cells logged once, restored newest first) and the replay sandbox; and
// the hooks of the memory path (SWC2 stores, precise word loads).
#include "devices/gte/gte_precision.h"

#include <stdlib.h>
#include <string.h>

#include "core/diag_sink.h"
#include "devices/gte/gte.h"
#include "devices/gte/gte_internal.h"
#include "devices/gte/gte_projection_state.h"
#include "devices/pgxp/pgxp.h"

using namespace KelvaniteV4::GTE;

namespace {

// A cell counts only while its generation equals s_geom_generation, so raising that number empties
// the whole cache without touching memory. Generation 0 is never current, which is why zeroed
// cells read as empty. Once ambiguous is set it stays until the generation changes, and x and y
// keep the first position noted.
struct Cell {
    int32_t x, y;
    uint32_t generation;
    int32_t ambiguous;
};
static_assert(sizeof(Cell) == 16, "cache cell");

// 2048 x 2048, one cell for each integer position from -1024 to 1023 on both axes.
constexpr uint32_t kCells = 0x400000;
// Must stay a power of two, because sequence numbers are masked with kFgRing - 1 to find their
// slot.
constexpr uint32_t kFgRing = 0x20000;

uint32_t s_geom_generation = 1;
int32_t s_geom_enabled = 0;
Cell* s_geom_cache = nullptr;
uint32_t s_geom_lookups, s_geom_hits, s_geom_miss_unrec, s_geom_miss_ambig;

// first and second are sequence numbers into the ring, 0 meaning none. stamp holds a 31-bit frame
// number shifted left by one; bit 0 says that more than two sources met here in that frame.
struct FgCell {
    uint32_t first, second, stamp;
};
struct FgRecord {
    uint32_t seq, hash, ra;
    int32_t view[3];
    uint32_t h;
};
FgCell* s_fgsrc = nullptr;
FgRecord* s_fgsrc_ring = nullptr;
uint32_t s_fgsrc_seq = 0;

uint32_t s_speculative_depth = 0;
int32_t s_speculative_timeline_invalidated = 0;

// The content of a cell before its first write inside the open checkpoint.
struct LogEntry {
    Cell* cell;
    Cell old;
};
uint32_t s_gck_depth = 0;
Cell* s_gck_cache = nullptr;
uint32_t s_gck_generation = 0, s_gck_spec_depth = 0;
int32_t s_gck_spec_invalidated = 0;
uint8_t* s_gck_bits = nullptr;
LogEntry* s_gck_log = nullptr;
uint32_t s_gck_n = 0, s_gck_cap = 0;
int32_t s_gck_lossy = 0;
uint32_t s_gte_replay_saved_caller_ra = 0;

// Invalidates every cell at once. After 0xFFFFFFFF the counter would reach 0 and then reuse
// numbers still held by old cells, so the cache is wiped and counting restarts at 1.
void bump_generation() {
    nclip_clear_precise_flags();
    if (s_geom_generation++ != 0xFFFFFFFFu) return;
    if (s_geom_cache) memset(s_geom_cache, 0, sizeof(Cell) * kCells);
    s_geom_generation = 1;
}

bool in_screen(int32_t v) { return v >= -1024 && v <= 1023; }

// Both halves are sign-extended before the range test: 0xFFFF0001 is sx 1, sy -1 and gives index
// 1023 * 2048 + 1025 = 2096129. The cache pointer is not tested here, so callers check it first.
Cell* cell_of(uint32_t sxy) {
    const int32_t sx = (int16_t)(uint16_t)sxy, sy = (int16_t)(uint16_t)(sxy >> 16);
    if (!in_screen(sx) || !in_screen(sy)) return nullptr;
    return &s_geom_cache[(uint32_t)(sy + 1024) * 2048u + (uint32_t)(sx + 1024)];
}

// Has to run before the cell is written, since it saves the current content. The bitmap keeps one
// entry per cell, so the log holds the state at the checkpoint and not a later one. If a cell
// can't be logged, the log is marked lossy and the rollback drops the whole cache instead of
// restoring part of it.
void log_cell(Cell* c) {
    if (s_gck_lossy) return;
    if (s_geom_cache != s_gck_cache || !s_gck_bits) {
        s_gck_lossy = 1;
        return;
    }
    const uint32_t i = (uint32_t)(c - s_geom_cache);
    const uint8_t mask = (uint8_t)(1u << (i & 7u));
    if (s_gck_bits[i >> 3] & mask) return;
    if (s_gck_n == s_gck_cap) {
        const uint32_t cap = s_gck_cap ? s_gck_cap * 2 : 0x4000u;
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // alive, and its entries are still needed for the rollback.
        LogEntry* grown = (LogEntry*)realloc(s_gck_log, (size_t)cap * sizeof(LogEntry));
        if (!grown) {
            s_gck_lossy = 1;
            return;
        }
        s_gck_log = grown;
        s_gck_cap = cap;
    }
    s_gck_bits[i >> 3] |= mask;
    s_gck_log[s_gck_n++] = {c, *c};
}

// Positions outside the grid return before counting, so lookups equals hits plus both kinds of
// miss.
int lookup(uint32_t sxy, int32_t* x, int32_t* y, bool count) {
    if (s_speculative_depth || !s_geom_enabled || !s_geom_cache) return 0;
    const Cell* c = cell_of(sxy);
    if (!c) return 0;
    if (count) s_geom_lookups++;
    if (c->generation == s_geom_generation && !c->ambiguous) {
        if (count) s_geom_hits++;
        if (x) *x = c->x;
        if (y) *y = c->y;
        return 1;
    }
    if (count) {
        if (c->generation == s_geom_generation) s_geom_miss_ambig++;
        else s_geom_miss_unrec++;
    }
    return 0;
}

// FNV-1a over the call address and the three coordinates, each spread to four bytes, low byte
// first, so the result does not depend on host byte order. A hash of 0 becomes 1.
uint32_t fnv1a(uint32_t ra, const int16_t* v) {
    uint8_t bytes[16];
    const uint32_t words[4] = {ra, (uint16_t)v[0], (uint16_t)v[1], (uint16_t)v[2]};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = (uint8_t)(words[i] >> (8 * b));
    uint32_t h = 0x811C9DC5u;
    for (uint8_t b : bytes) h = (h ^ b) * 0x01000193u;
    return h ? h : 1;
}

// The ring overwrites itself: 1 and 0x20001 share slot 1. Comparing the stored number tells a
// record that is still there from one that has been replaced.
const FgRecord* live_record(uint32_t seq) {
    if (!seq) return nullptr;
    const FgRecord& r = s_fgsrc_ring[seq & (kFgRing - 1)];
    return r.seq == seq ? &r : nullptr;
}

// Allows a difference of 2 on each axis. The subtraction is done in 64 bits because two int32
// values can differ by more than int32 holds.
bool same_source(const FgRecord& a, const FgRecord& b) {
    for (int i = 0; i < 3; ++i) {
        const int64_t d = (int64_t)a.view[i] - b.view[i];
        if (d < -2 || d > 2) return false;
    }
    return true;
}

}  // namespace

namespace KelvaniteV4::GTE {

bool precision_cache_on() { return s_geom_enabled && s_geom_cache; }
bool precision_speculative_open() { return s_speculative_depth != 0; }
uint32_t precision_generation() { return s_geom_generation; }

// The index is not range-checked here, so sx and sy must already be inside the grid. A second,
// different position in the same generation makes the cell ambiguous, as an integer position can
// then no longer name one precise value.
void precision_cache_note(int32_t sx, int32_t sy, int64_t x, int64_t y) {
    if (s_speculative_depth || !precision_cache_on() || !pgxp_position_fallback()) return;
    Cell* c = &s_geom_cache[(uint32_t)(sy + 1024) * 2048u + (uint32_t)(sx + 1024)];
    if (s_gck_depth) log_cell(c);
    if (c->generation == s_geom_generation) {
        if (c->x != (int32_t)x || c->y != (int32_t)y) c->ambiguous = 1;
    } else {
        *c = {(int32_t)x, (int32_t)y, s_geom_generation, 0};
    }
}

bool precision_fg_source_on() { return s_fgsrc != nullptr; }

void precision_fg_source_note(const GTEState& s, uint32_t sxy, uint32_t ra, const int16_t* v) {
    if (!s_fgsrc) return;
    const int32_t sx = (int16_t)(uint16_t)sxy, sy = (int16_t)(uint16_t)(sxy >> 16);
    if (!in_screen(sx) || !in_screen(sy)) return;
    uint32_t seq = s_fgsrc_seq + 1;
    // 0 means "no record" in the cells, so the sequence skips it on wrap.
    if (seq == 0) seq = 1;
    s_fgsrc_seq = seq;
    FgRecord& r = s_fgsrc_ring[seq & (kFgRing - 1)];
    r.seq = seq;
    r.hash = fnv1a(ra, v);
    r.ra = ra;
    for (int i = 0; i < 3; ++i) {
        const int16_t* row = &s.rt[3 * i];
        const int64_t acc = ((int64_t)s.tr[i] << 12) + (int64_t)row[0] * v[0] + (int64_t)row[1] * v[1] +
                            (int64_t)row[2] * v[2];
        // Whole view-space units from the guest's own matrix and translation; the render pose is
        // not part of it.
        r.view[i] = (int32_t)(acc >> 12);
    }
    r.h = gte_h_scaled(s.h);

    FgCell& c = s_fgsrc[(uint32_t)(sy + 1024) * 2048u + (uint32_t)(sx + 1024)];
    // The frame number is stored plus one, so a zeroed cell does not look like one written in
    // frame 0.
    const uint32_t f = (uint32_t)(s_frame_count + 1) & 0x7FFFFFFFu;
    if ((c.stamp >> 1) != f) {
        c = {seq, 0, f << 1};
        return;
    }
    if (const FgRecord* a = live_record(c.first); a && same_source(*a, r)) {
        // Of two matching sources the lower hash stays, so the choice does not simply follow
        // drawing order.
        if (r.hash < a->hash) c.first = seq;
    } else if (c.second == 0) {
        c.second = seq;
    } else if (const FgRecord* b = live_record(c.second); b && same_source(*b, r)) {
        if (r.hash < b->hash) c.second = seq;
    } else {
        // A third distinct source: lookups refuse the cell until a note in another frame restarts
        // it.
        c.stamp |= 1u;
    }
}

}  // namespace KelvaniteV4::GTE

extern "C" {

// Turning the correction off keeps the allocation. The new generation stops positions from before
// the switch being found after it is turned on again. If the allocation fails, the correction
// stays off.
void gte_geometry_correction_set(int on) {
    s_geom_lookups = s_geom_hits = s_geom_miss_unrec = s_geom_miss_ambig = 0;
    if (on) {
        if (!s_geom_cache) s_geom_cache = (Cell*)calloc(kCells, sizeof(Cell));
        s_geom_enabled = s_geom_cache ? 1 : 0;
    } else {
        s_geom_enabled = 0;
    }
    bump_generation();
    pgxp_gpu_rederive_enable();
}

int gte_geometry_correction_enabled(void) { return s_geom_enabled; }
uint32_t gte_geometry_correction_hits(void) { return s_geom_hits; }

void gte_geometry_correction_stats(uint32_t* lookups, uint32_t* hits, uint32_t* stale, uint32_t* ambiguous) {
    if (lookups) *lookups = s_geom_lookups;
    if (hits) *hits = s_geom_hits;
    if (stale) *stale = s_geom_miss_unrec;
    if (ambiguous) *ambiguous = s_geom_miss_ambig;
}

int gte_geometry_correction_lookup(uint32_t sxy, int32_t* x, int32_t* y) { return lookup(sxy, x, y, true); }
int gte_geometry_correction_lookup_probe(uint32_t sxy, int32_t* x, int32_t* y) { return lookup(sxy, x, y, false); }

void gte_fg_source_set(int on) {
    if (on) {
        if (s_fgsrc) return;
        s_fgsrc = (FgCell*)calloc(kCells, sizeof(FgCell));
        s_fgsrc_ring = (FgRecord*)calloc(kFgRing, sizeof(FgRecord));
        // With only one of the two blocks allocated, control falls through to the release below,
        // so the table and the ring exist together or not at all.
        if (s_fgsrc && s_fgsrc_ring) return;
    }
    free(s_fgsrc);
    free(s_fgsrc_ring);
    s_fgsrc = nullptr;
    s_fgsrc_ring = nullptr;
}

int gte_fg_source_enabled(void) { return s_fgsrc != nullptr; }

int gte_fg_source_lookup(uint32_t sxy, GteFgSource out[2]) {
    if (!s_fgsrc) return 0;
    const int32_t sx = (int16_t)(uint16_t)sxy, sy = (int16_t)(uint16_t)(sxy >> 16);
    if (!in_screen(sx) || !in_screen(sy)) return 0;
    const FgCell& c = s_fgsrc[(uint32_t)(sy + 1024) * 2048u + (uint32_t)(sx + 1024)];
    if (!c.first || (c.stamp & 1u)) return 0;
    // The plus one undoes the offset in the stamp. A cell noted in frame 10 carries 11; in frame
    // 14 the age is 14 - 11 + 1 = 4 and it is accepted, in frame 15 it is too old. The mask keeps
    // this right when the 31-bit number wraps.
    if ((((uint32_t)s_frame_count - (c.stamp >> 1) + 1) & 0x7FFFFFFFu) > 4) return 0;
    int n = 0;
    const uint32_t seqs[2] = {c.first, c.second};
    for (uint32_t seq : seqs) {
        const FgRecord* r = live_record(seq);
        if (!r) continue;
        if (out) out[n] = {r->hash, r->ra, r->view[0], r->view[1], r->view[2], r->h};
        ++n;
    }
    return n;
}

// Inside a speculative scope the cache is neither read nor written, so its invalidation can wait
// for the outermost end; the precision layer is invalidated at once.
void gte_precision_timeline_invalidate(void) {
    pgxp_invalidate_all();
    if (s_speculative_depth) s_speculative_timeline_invalidated = 1;
    else bump_generation();
}

void gte_precision_speculative_begin(void) {
    if (s_speculative_depth == 0) s_speculative_timeline_invalidated = 0;
    ++s_speculative_depth;
    pgxp_suppress_begin();
}

void gte_precision_speculative_end(void) {
    if (!s_speculative_depth) return;
    pgxp_suppress_end();
    if (--s_speculative_depth == 0 && s_speculative_timeline_invalidated) {
        bump_generation();
        s_speculative_timeline_invalidated = 0;
    }
}

// Only the outermost level takes a snapshot. The bitmap is allocated once and not cleared here,
// because the rollback clears each bit it finds in the log.
void gte_precision_checkpoint_begin(void) {
    pgxp_checkpoint_begin();
    if (s_gck_depth++) return;
    if (s_geom_cache && !s_gck_bits) s_gck_bits = (uint8_t*)calloc(kCells / 8, 1);
    s_gck_cache = s_geom_cache;
    s_gck_generation = s_geom_generation;
    s_gck_spec_depth = s_speculative_depth;
    s_gck_spec_invalidated = s_speculative_timeline_invalidated;
    s_gck_n = 0;
}

void gte_precision_checkpoint_rollback(void) {
    // Every level closes its own precision-layer checkpoint, so nested pairs
    // stay balanced there too.
    if (s_gck_depth && --s_gck_depth == 0) {
        for (uint32_t i = s_gck_n; i-- > 0;) {
            const LogEntry& e = s_gck_log[i];
            *e.cell = e.old;
            const uint32_t k = (uint32_t)(e.cell - s_gck_cache);
            s_gck_bits[k >> 3] &= (uint8_t)~(1u << (k & 7u));
        }
        s_gck_n = 0;
        s_speculative_depth = s_gck_spec_depth;
        s_speculative_timeline_invalidated = s_gck_spec_invalidated;
        // Either some write went unlogged or the cache was first allocated inside the checkpoint,
        // so the old content can't be rebuilt and everything is invalidated.
        if (s_gck_lossy || s_geom_cache != s_gck_cache) {
            s_gck_lossy = 0;
            bump_generation();
        } else if (s_geom_generation < s_gck_generation) {
            s_geom_generation = s_geom_generation + 1;
            nclip_clear_precise_flags();
        } else {
            // Going back to the saved number makes the restored and the untouched cells current
            // again, even if the generation rose inside the checkpoint.
            s_geom_generation = s_gck_generation;
        }
    }
    pgxp_checkpoint_rollback();
}

// The sandbox does not nest: a second begin returns 0 and changes nothing, so only the caller that
// got 1 should end it.
int gte_replay_side_effects_begin(void) {
    if (s_gte_replay_sandbox) return 0;
    s_gte_replay_saved_caller_ra = s_gte_caller_ra;
    s_gte_replay_sandbox = 1;
    pgxp_suppress_begin();
    return 1;
}

uint32_t gte_replay_side_effects_end(void) {
    if (!s_gte_replay_sandbox) return 0;
    pgxp_suppress_end();
    s_gte_caller_ra = s_gte_replay_saved_caller_ra;
    s_gte_replay_sandbox = 0;
    return s_gte_caller_ra;
}

void gte_precision_store_word(uint32_t address, uint32_t reg) {
    // Registers 12 to 15 are the screen FIFO (SXY0 to SXY2 and SXYP).
    if (!s_gte_replay_sandbox && reg >= 12 && reg <= 15) pgxp_store_gte_reg(address, reg);
}

int gte_precision_load_word(uint32_t address, uint32_t word, int32_t* x, int32_t* y, uint16_t* z) {
    if (s_speculative_depth) return 0;
    return pgxp_load_precise_word(address, word, x, y, z);
}

void gte_precision_tracking_set(int on) { pgxp_set_enabled(on); }
void gte_precision_invalidate_word(void) {}

uint32_t gte_get_exec_count(void) { return 0; }
uint32_t gte_rtp_ring_total(void) { return 0; }
uint32_t gte_latch_total(void) { return 0; }
uint32_t gte_intpl_ring_total(void) { return 0; }

static int32_t empty_json(char* buffer, int32_t size) {
    if (buffer && size) buffer[0] = '\0';
    return 0;
}
int32_t gte_rtp_ring_dump_json(char* buffer, int32_t size, int32_t) { return empty_json(buffer, size); }
int32_t gte_latch_dump_json(char* buffer, int32_t size, int32_t) { return empty_json(buffer, size); }
int32_t gte_intpl_ring_dump_json(char* buffer, int32_t size, int32_t) { return empty_json(buffer, size); }
int32_t gte_fstat_dump_json(char* buffer, int32_t size, int32_t) { return empty_json(buffer, size); }

}  // extern "C"
