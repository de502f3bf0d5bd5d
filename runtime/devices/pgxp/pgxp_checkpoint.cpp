// Precision-layer checkpoints (shadows written during a re-run of guest code
// vanish exactly at the rollback), captured word shadows, the projective
// scope, the store and triangle rings, the statistics and the debug reads.
#include <stdlib.h>
#include <string.h>

#include "devices/pgxp/pgxp_internal.h"
#include "psx_memory.h"

namespace pgxp {

PGXPStats s_stats = {};
PGXPStoreRecord* s_store_ring = nullptr;
// Counts all records written since start; the ring position is this number masked by the ring
// size.
uint64_t s_store_seq = 0;
uint32_t s_ck_depth = 0;
// Set when the undo log can no longer rebuild the old state. The outermost rollback then makes all
// shadows stale instead of relying on the log.
int32_t s_ck_lossy = 0;

namespace {

// One bit per logged memory slot: the RAM entries first, then 256 for the scratchpad starting at
// kScratchBit.
constexpr uint32_t kBits = kScratchBit + 256;

// The contents of a slot before its first write inside the checkpoint, with its bit so that
// rollback can clear the mark.
struct LogRecord {
    PGXPValue* slot;
    uint64_t bit;
    PGXPValue old;
};

// A set bit means the slot is already in the log. Between checkpoints all bits are zero.
uint8_t* s_ck_bits = nullptr;
LogRecord* s_ck_log = nullptr;
uint32_t s_ck_n = 0, s_ck_cap = 0;
// The RAM shadow array as it was at the begin. If s_ram differs later, the log does not cover the
// array in use.
PGXPValue* s_ck_ram = nullptr;
uint32_t s_ck_gen = 0, s_ck_suppress = 0;
int32_t s_ck_deferred = 0;
PGXPValue s_ck_gpr[34], s_ck_gte[32], s_ck_gtc[32];
PGXPScalar s_ck_gpr_s[34], s_ck_gte_s[32], s_ck_gtc_s[32];

PGXPTriangleRecord s_tri_ring[kTriRingSize];
uint64_t s_tri_seq = 0;
const uint32_t* s_trace_pc = nullptr;
const int32_t* s_trace_frame = nullptr;

// Maps a memory slot to its log bit. It returns false for slots outside RAM and scratchpad, such
// as register shadows, which copy_banks saves as whole arrays.
bool bit_index(const PGXPValue* slot, uint64_t* bit) {
    if (slot >= s_scratch && slot < s_scratch + 256) {
        *bit = kScratchBit + (uint64_t)(slot - s_scratch);
        return true;
    }
    if (s_ram && slot >= s_ram && slot < s_ram + kRamEntries) {
        *bit = (uint64_t)(slot - s_ram);
        return true;
    }
    return false;
}

// The six register banks into the checkpoint (save) or back out of it.
void copy_banks(bool save) {
    // The arrays are taken by reference, so sizeof gives the full bank size and not that of a
    // pointer.
    auto copy = [save](auto& live, auto& kept) {
        if (save) memcpy(kept, live, sizeof live);
        else memcpy(live, kept, sizeof live);
    };
    copy(s_gpr, s_ck_gpr);
    copy(s_gte, s_ck_gte);
    copy(s_gtc, s_ck_gtc);
    copy(s_gpr_s, s_ck_gpr_s);
    copy(s_gte_s, s_ck_gte_s);
    copy(s_gtc_s, s_ck_gtc_s);
}

// Main RAM, the scratchpad or the allocated mod GPU-DMA arena; aligned and
// below the end of KSEG1.
bool capturable(uint32_t a) {
    if ((a & 3u) || a > 0xBFFFFFFFu) return false;
    if ((a & 0x1F800000u) == 0 || (a & 0x1FFFFC00u) == 0x1F800000u) return true;
    return psx_mod_gpu_dma_memory_contains(a, 4) != 0;
}

uint32_t canonical(uint32_t a) {
    // Segments and RAM mirrors fold to one address, so 0x80012344 and 0xA0012344 both become
    // 0x00012344. Addresses outside RAM lose just their segment bits.
    const uint32_t p = a & 0x1FFFFFFFu;
    return (a & 0x1F800000u) == 0 ? (p & g_psx_ram_mask) : p;
}

// Writes a captured shadow back while a checkpoint is open. Any mismatch returns 0 before the slot
// is touched.
int restore(uint32_t a, uint32_t w, const PGXPCapturedWord* rec, bool relocated) {
    if (!rec || !s_ck_depth || s_ck_lossy || !capturable(a)) return 0;
    // The record itself must carry a canonical address, as the capture function writes it.
    if (!capturable(rec->address) || rec->address != canonical(rec->address)) return 0;
    if (!relocated && rec->address != canonical(a)) return 0;
    // The generation must be the one current when the checkpoint began, so a record captured
    // before an earlier invalidation is refused. A live record also needs the layer enabled.
    if (rec->word != w || rec->live > 1 || rec->generation != s_ck_gen || (rec->live && !s_enabled)) return 0;
    PGXPValue* s = word_slot(a);
    // With no slot there is nothing to clear, so a record without a shadow counts as restored.
    if (!s) return rec->live ? 0 : 1;
    // Logged before the write, so the rollback also undoes the restore.
    if (!ck_log(s)) return 0;
    if (!rec->live) {
        memset(s, 0, sizeof *s);
        return 1;
    }
    s->x = rec->x;
    s->y = rec->y;
    s->z = rec->z;
    s->flags = rec->flags;
    memcpy(s->projection, rec->projection, sizeof s->projection);
    s->tag = rec->word;
    // Stamped with the present generation and not the record's, because the generation may have
    // advanced since the checkpoint began.
    s->generation = s_gen;
    return 1;
}

}  // namespace

bool alloc_store_ring() {
    if (!s_store_ring) s_store_ring = (PGXPStoreRecord*)calloc(kStoreRingSize, sizeof(PGXPStoreRecord));
    return s_store_ring != nullptr;
}

// Must be called before a slot is changed. Returns true if the write can be undone or needs no
// undo, and false once the checkpoint is lossy.
bool ck_log(PGXPValue* slot) {
    if (!s_ck_depth || s_ck_lossy) return !s_ck_lossy;
    if (!s_ck_bits || s_ram != s_ck_ram) {
        s_ck_lossy = 1;
        return false;
    }
    uint64_t bit;
    if (!bit_index(slot, &bit)) return true;
    uint8_t& byte = s_ck_bits[bit >> 3];
    const uint8_t mask = (uint8_t)(1u << (bit & 7u));
    // Only the first write is logged; later ones would save values made inside the checkpoint.
    if (byte & mask) return true;
    if (s_ck_n == s_ck_cap) {
        const uint32_t cap = s_ck_cap ? s_ck_cap * 2 : 0x10000u;
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // valid, and rollback still needs its records.
        LogRecord* grown = (LogRecord*)realloc(s_ck_log, (size_t)cap * sizeof(LogRecord));
        if (!grown) {
            s_ck_lossy = 1;
            return false;
        }
        s_ck_log = grown;
        s_ck_cap = cap;
    }
    // The mark is set only once there is room for the record. A bit without a record would not be
    // cleared at rollback and would hide the slot from later checkpoints.
    byte |= mask;
    s_ck_log[s_ck_n++] = {slot, bit, *slot};
    return true;
}

void record_store(uint8_t op, uint32_t reg, const PGXPValue* src, uint32_t address, uint32_t value,
                  const PGXPValue& dst) {
    if (!s_store_ring) return;
    // Masking as a modulo needs a ring size that is a power of two. The oldest record is
    // overwritten when the ring is full.
    PGXPStoreRecord& r = s_store_ring[s_store_seq & (kStoreRingSize - 1)];
    r.sequence = s_store_seq;
    r.frame = s_trace_frame ? (uint32_t)*s_trace_frame : 0;
    r.pc = s_trace_pc ? *s_trace_pc : 0;
    r.address = address;
    r.value = value;
    r.op = op;
    r.reg = (uint8_t)reg;
    r.src_live = src && current(*src) ? 1 : 0;
    r.reserved = 0;
    r.src_flags = src ? src->flags : 0;
    r.dst_flags = current(dst) ? dst.flags : 0;
    r.x = dst.x;
    r.y = dst.y;
    ++s_store_seq;
}

}  // namespace pgxp

using namespace pgxp;

extern "C" {

void pgxp_checkpoint_begin(void) {
    // Nested begins are only counted; the state is captured once, by the outermost.
    if (s_ck_depth++) return;
    if (!s_ck_bits) {
        s_ck_bits = (uint8_t*)calloc(kBits / 8, 1);
        // Without the bitmap nothing can be logged, so the checkpoint starts out lossy and its
        // rollback invalidates everything.
        if (!s_ck_bits) s_ck_lossy = 1;
    }
    s_ck_n = 0;
    s_ck_ram = s_ram;
    copy_banks(true);
    s_ck_gen = s_gen;
    s_ck_suppress = s_suppress;
    s_ck_deferred = s_deferred_invalidate;
}

void pgxp_checkpoint_rollback(void) {
    // An inner rollback just lowers the depth; the memory and registers are put back when the
    // outermost one ends.
    if (!s_ck_depth || --s_ck_depth) return;
    for (uint32_t i = s_ck_n; i-- > 0;) {
        const LogRecord& r = s_ck_log[i];
        *r.slot = r.old;
        // Clearing bit by bit costs as much as the number of logged slots, and leaves the bitmap
        // zero for the next begin.
        s_ck_bits[r.bit >> 3] &= (uint8_t)~(1u << (r.bit & 7u));
    }
    s_ck_n = 0;
    copy_banks(false);
    // Going back to the old generation makes shadows current again that were invalidated during
    // the checkpoint.
    s_gen = s_ck_gen;
    s_suppress = s_ck_suppress;
    s_deferred_invalidate = s_ck_deferred;
    // Suppression scopes open at the begin stay open: a checkpoint taken
    // inside the replay sandbox must not switch tracking back on.
    set_active(s_enabled && !s_suppress);
    if (s_ck_lossy || s_ram != s_ck_ram) {
        s_ck_lossy = 0;
        invalidate_everything();
    }
}

int pgxp_capture_word_shadow(uint32_t address, uint32_t word, PGXPCapturedWord* out) {
    if (!out || !capturable(address)) return 0;
    memset(out, 0, sizeof *out);
    out->address = canonical(address);
    out->word = word;
    out->generation = s_gen;
    const PGXPValue* s = word_slot(address);
    // A missing or mismatched shadow still returns 1, with live = 0, so that restoring the record
    // clears the slot.
    if (s_enabled && s && matches(*s, word)) {
        out->live = 1;
        out->x = s->x;
        out->y = s->y;
        out->z = s->z;
        out->flags = s->flags;
        memcpy(out->projection, s->projection, sizeof out->projection);
    }
    return 1;
}

int pgxp_restore_word_shadow(uint32_t address, uint32_t word, const PGXPCapturedWord* rec) {
    return restore(address, word, rec, false);
}

int pgxp_restore_relocated_word_shadow(uint32_t address, uint32_t word, const PGXPCapturedWord* rec) {
    // Lifts only the rule that the target address equals the captured one; the word, generation
    // and checkpoint checks still apply.
    return restore(address, word, rec, true);
}

int pgxp_projective_scope_begin(PGXPProjectiveScope* sc) {
    // An open scope is refused, since a second begin would overwrite the settings saved for the
    // end.
    if (!sc || sc->open) return 0;
    sc->saved_enabled = s_enabled;
    sc->saved_cpu_mode = s_cpu_mode;
    if (!s_enabled) {
        alloc_store_ring();
        // Fails before any switch has changed, so the caller has nothing to undo. The store ring
        // may be missing, because record_store accepts that.
        if (!alloc_ram()) return 0;
        s_enabled = 1;
        // Inside a suppression scope the hooks stay off; the pending invalidation and the
        // switch-on are left to the last pgxp_suppress_end.
        if (s_suppress) {
            s_deferred_invalidate = 1;
        } else {
            bump_generation();
            set_active(1);
        }
    }
    s_cpu_mode = 1;
    sc->open = 1;
    return 1;
}

void pgxp_projective_scope_end(PGXPProjectiveScope* sc) {
    if (!sc || !sc->open) return;
    s_cpu_mode = sc->saved_cpu_mode;
    // The layer is switched off only if this scope switched it on. Overlapping scopes must end in
    // reverse order, as each end writes back its own saved settings.
    if (!sc->saved_enabled && s_enabled) {
        s_enabled = 0;
        invalidate_everything();
        set_active(0);
    }
    sc->open = 0;
}

void pgxp_note_triangle(int precise_vertices) {
    if (precise_vertices >= 3) s_stats.tri_precise++;
    else if (precise_vertices >= 1) s_stats.tri_mixed++;
    else s_stats.tri_native++;
}

void pgxp_note_triangle_detail(const PGXPTriangleRecord* rec) {
    if (!rec) return;
    PGXPTriangleRecord& r = s_tri_ring[s_tri_seq & (kTriRingSize - 1)];
    r = *rec;
    // Sequence and checkpoint mark are set after the copy, so whatever the caller put in those
    // fields is replaced.
    r.sequence = s_tri_seq;
    r.checkpoint = s_ck_depth ? 1 : 0;
    ++s_tri_seq;
}

void pgxp_note_rect_bypass(int all_four) {
    if (all_four) s_stats.rect_bypass++;
    else s_stats.rect_partial++;
}

void pgxp_note_nclip(int disagree, int corrected) {
    if (disagree) s_stats.nclip_disagree++;
    if (corrected) s_stats.nclip_corrected++;
}

void pgxp_get_stats(PGXPStats* out) {
    if (out) *out = s_stats;
}

uint64_t pgxp_store_ring(const PGXPStoreRecord** out, uint32_t* capacity) {
    if (out) *out = s_store_ring;
    if (capacity) *capacity = s_store_ring ? kStoreRingSize : 0;
    // Returns the running count, not the number of records held. The newest record is at (count -
    // 1) masked by capacity - 1; a count of 0 means there is none.
    return s_store_ring ? s_store_seq : 0;
}

uint64_t pgxp_tri_ring(const PGXPTriangleRecord** out, uint32_t* capacity) {
    if (out) *out = s_tri_ring;
    if (capacity) *capacity = kTriRingSize;
    return s_tri_seq;
}

void pgxp_set_trace_sources(const uint32_t* pc, const int32_t* frame) {
    // The pointers are kept and read at each recorded store, so they must stay valid until
    // replaced. Null makes the field read 0.
    s_trace_pc = pc;
    s_trace_frame = frame;
}

int pgxp_debug_shadow(int kind, uint32_t index, int32_t* live, int32_t* tag, int32_t* flags, int32_t* x,
                      int32_t* y, int16_t* z) {
    const PGXPValue* s = nullptr;
    // For kind 0 the index is a guest address, otherwise a bank entry. Stale contents are reported
    // too, with live telling them apart.
    if (kind == 0) s = word_slot(index);
    else if (kind == 1 && index < 34) s = &s_gpr[index];
    else if (kind == 2 && index < 32) s = &s_gte[index];
    if (!s) return 0;
    if (live) *live = current(*s) ? 1 : 0;
    if (tag) *tag = (int32_t)s->tag;
    if (flags) *flags = s->flags;
    if (x) *x = s->x;
    if (y) *y = s->y;
    if (z) *z = (int16_t)s->z;
    return 1;
}

void pgxp_test_seed_gte_sxy(uint32_t n, uint32_t tag, int32_t x, int32_t y, int32_t z, int live) {
    if (n > 3) return;
    PGXPValue& s = s_gte[12 + n];
    s.tag = tag;
    s.x = x;
    s.y = y;
    s.z = (uint16_t)z;
    s.flags = (z & 0xFFFF) ? 0x07 : 0x03;
    // s_gen starts at 1, so generation 0 marks the seeded entry as stale.
    s.generation = live ? s_gen : 0;
}

void pgxp_test_get_gte_sxy(uint32_t n, uint32_t* tag, int32_t* x, int32_t* y, int16_t* z, uint8_t* live) {
    if (n > 3) return;
    const PGXPValue& s = s_gte[12 + n];
    if (tag) *tag = s.tag;
    if (x) *x = s.x;
    if (y) *y = s.y;
    if (z) *z = (int16_t)s.z;
    if (live) *live = current(s) && (s.flags & (PGXP_X | PGXP_Y)) ? 1 : 0;
}

uint32_t pgxp_test_generation(void) { return s_gen; }
void pgxp_test_set_generation(uint32_t gen) { s_gen = gen; }
uint32_t pgxp_test_suppress_depth(void) { return s_suppress; }
int pgxp_test_active(void) { return g_pgxp_active; }

}  // extern "C"
