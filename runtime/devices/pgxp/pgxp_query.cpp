// Precise vertex queries of the GPU layer: for a vertex word read from a
// packet at a guest address, the precise 16.16 position from the word's
// shadow or the geometry-correction cache, accepted only within the native
// window and the tolerance; depth, projection record and unclamped depth.
#include "devices/gte/gte_precision.h"
#include "devices/pgxp/pgxp_internal.h"

using namespace pgxp;

namespace {

// The slot is the sequence number masked with the size minus one, so the size must stay a power of
// two.
PGXPWordMiss s_miss_ring[kMissRingSize];
uint64_t s_miss_seq = 0;

// kind is 2 for a shadow and 1 for the cache, and becomes the query's return value. A cache
// candidate keeps the defaults: not loose, not unclamped, depth 0.
struct Candidate {
    int32_t x = 0, y = 0;
    int kind = 0;
    bool x_loose = false, y_loose = false, unclamped = false;
    uint16_t depth = 0;
};

// Step 2-3: the shadow, else the cache. counting: statistics and the
// counting cache lookup. False when neither has a candidate.
bool find_candidate(uint32_t a, uint32_t w, bool counting, Candidate& c) {
    // Address 0xFFFFFFFF stands for no known address and leaves only the cache.
    const PGXPValue* s = (s_enabled && a != 0xFFFFFFFFu) ? word_slot(a) : nullptr;
    if (s && current(*s) && (s->flags & (PGXP_X | PGXP_Y))) {
        if (s->tag == w && (s->flags & (PGXP_X | PGXP_Y)) == (PGXP_X | PGXP_Y)) {
            c.x = s->x;
            c.y = s->y;
            c.kind = 2;
            c.x_loose = (s->flags & PGXP_X_LOOSE) != 0;
            c.y_loose = (s->flags & PGXP_Y_LOOSE) != 0;
            c.unclamped = (s->flags & PGXP_UNCLAMPED) != 0;
            c.depth = (s->flags & PGXP_Z) ? s->z : 0;
            return true;
        }
        // Reached when the shadow has some coordinate but a different tag or just one half. The
        // search then goes on to the cache.
        if (counting) s_stats.value_mismatch++;
    }
    int32_t x, y;
    if (s_position_fallback &&
        (counting ? gte_geometry_correction_lookup(w, &x, &y) : gte_geometry_correction_lookup_probe(w, &x, &y))) {
        c.x = x;
        c.y = y;
        c.kind = 1;
        return true;
    }
    return false;
}

// Step 4: the GPU saw the 11-bit wrapped coordinate; move the precise value
// by the same integer amount.
int32_t unwrap(int32_t p, uint32_t half, int32_t g) {
    const int32_t l = (int16_t)(uint16_t)half;
    const int32_t s11 = (int32_t)((half & 0x7FFu) ^ 0x400u) - 0x400;
    const uint32_t top = (half >> 11) & 0x1Fu;
    const uint32_t sign = (half >> 15) & 1u;
    // With half = 0x0C10, l is 3088 and s11 is -1008; if g is -1008, p moves by -4096, so 3088.5
    // becomes -1007.5. Nothing moves when bits 11 to 15 all equal the sign, as for 0x0410.
    // Unsigned arithmetic avoids signed overflow.
    if (g == s11 && g != l && top != (sign ? 0x1Fu : 0u)) return (int32_t)((uint32_t)p + ((uint32_t)(s11 - l) << 16));
    return p;
}

bool window_ok(int32_t p, int32_t g, uint32_t half, bool loose, bool unclamped) {
    // An unclamped vertex skips the window only while projection is preserved; judge still applies
    // the tolerance.
    if (s_preserve_projection && unclamped) return true;
    if (loose) return window_loose(p, g);
    const uint32_t b11 = (half >> 11) & 1u, b12 = (half >> 12) & 1u, neg = g < 0 ? 1u : 0u;
    // The wide window also requires bits 11 and 12 of the packet half to agree with the sign of g.
    if (s_preserve_projection && g >= -1023 && g <= 1022 && b11 == neg && b12 == neg) return window_wide(p, g);
    return window_strict(p, g);
}

// Steps 4-6: 0 accepted, 1 window reject, 2 tolerance reject.
int judge(Candidate& c, uint32_t w, int32_t gx, int32_t gy) {
    // c is changed in place: the caller reads the moved coordinates from it, and the tests below
    // need them in the same range as gx and gy.
    c.x = unwrap(c.x, w & 0xFFFFu, gx);
    c.y = unwrap(c.y, w >> 16, gy);
    if (!window_ok(c.x, gx, w & 0xFFFFu, c.x_loose, c.unclamped) ||
        !window_ok(c.y, gy, w >> 16, c.y_loose, c.unclamped))
        return 1;
    if (!tolerance_ok(c.x, gx, c.x_loose) || !tolerance_ok(c.y, gy, c.y_loose)) return 2;
    return 0;
}

// live tells whether the shadow was current. Without a shadow, its tag and flags are recorded as
// zero. Each miss adds one ring entry and raises one counter.
void miss(uint32_t a, uint32_t w, const PGXPValue* s, uint8_t live, uint8_t reason) {
    PGXPWordMiss& r = s_miss_ring[s_miss_seq & (kMissRingSize - 1)];
    r.sequence = s_miss_seq;
    r.addr = a;
    r.packet = w;
    r.shadow = s ? s->tag : 0;
    r.flags = s ? (uint8_t)s->flags : 0;
    r.live = live;
    r.reason = reason;
    r.reserved = 0;
    ++s_miss_seq;
    switch (reason) {
    case 1: s_stats.word_untracked++; break;
    case 2: s_stats.word_mismatch++; break;
    case 3: s_stats.word_partial++; break;
    default: s_stats.word_no_z++; break;
    }
}

}  // namespace

extern "C" {

int pgxp_get_precise_vertex(uint32_t address, uint32_t word, int32_t gx, int32_t gy, int32_t* out_x,
                            int32_t* out_y, uint16_t* out_z) {
    s_stats.lookups++;
    Candidate c;
    uint16_t depth = 0;
    if (find_candidate(address, word, true, c)) {
        // Each lookup ends in exactly one of dataflow_hit, fallback_hit or native; the reject
        // counters come on top of native.
        const int verdict = judge(c, word, gx, gy);
        if (verdict == 0) {
            if (c.kind == 2) s_stats.dataflow_hit++;
            else s_stats.fallback_hit++;
            if (c.depth) s_stats.w_valid++;
            *out_x = c.x;
            *out_y = c.y;
            *out_z = c.depth;
            return c.kind;
        }
        if (verdict == 1) {
            s_stats.trunc_reject++;
        } else {
            s_stats.tolerance_reject++;
            // A tolerance reject still passes on the depth of a shadow whose tag matched the word.
            // A window reject drops it.
            if (c.kind == 2 && c.depth) {
                s_stats.depth_only++;
                depth = c.depth;
            }
        }
    }
    // The native position is returned as 16.16 with no fraction: gx = -3 gives -196608. Shifting
    // as unsigned avoids a signed shift of a negative number.
    s_stats.native++;
    *out_x = (int32_t)((uint32_t)gx << 16);
    *out_y = (int32_t)((uint32_t)gy << 16);
    *out_z = depth;
    return 0;
}

// Makes the same decision as pgxp_get_precise_vertex but touches no counters of this layer and
// uses the probing cache lookup.
int pgxp_probe_precise_vertex(uint32_t address, uint32_t word, int32_t gx, int32_t gy) {
    Candidate c;
    if (!find_candidate(address, word, false, c)) return 0;
    return judge(c, word, gx, gy) == 0 ? c.kind : 0;
}

int pgxp_load_precise_word(uint32_t address, uint32_t word, int32_t* x, int32_t* y, uint16_t* z) {
    if (!s_enabled) return 0;
    s_stats.word_lookups++;
    const PGXPValue* s = word_slot(address);
    // The tests run from no shadow to stale, wrong word and missing half, so the logged reason is
    // the first that applies.
    if (!s) return miss(address, word, nullptr, 0, 1), 0;
    if (!current(*s)) return miss(address, word, s, 0, 1), 0;
    if (s->tag != word) return miss(address, word, s, 1, 2), 0;
    if ((s->flags & (PGXP_X | PGXP_Y)) != (PGXP_X | PGXP_Y)) return miss(address, word, s, 1, 3), 0;
    // The outputs are filled before the depth test: a word without a usable depth returns 0 and
    // logs reason 4, yet x and y are already written.
    if (x) *x = s->x;
    if (y) *y = s->y;
    if (z) *z = (s->flags & PGXP_Z) ? s->z : 0;
    if ((s->flags & PGXP_Z) && s->z != 0) {
        s_stats.word_hit++;
        return 1;
    }
    miss(address, word, s, 1, 4);
    return 0;
}

int pgxp_load_projection(uint32_t address, uint32_t word, float out[4]) {
    if (!s_enabled || !s_projection_tracking) return 0;
    const PGXPValue* s = word_slot(address);
    // The tag must equal the word and all bits of 0x0B must be set, the same rule as in
    // pgxp_get_gte_projection.
    if (!s || !matches(*s, word) || (s->flags & 0x0B) != 0x0B) return 0;
    if (out)
        for (int i = 0; i < 4; ++i) out[i] = s->projection[i];
    return 1;
}

float pgxp_get_unclamped_depth(uint32_t address, uint32_t word) {
    if (!g_pgxp_active || !s_preserve_projection) return 0.0f;
    const PGXPValue* s = word_slot(address);
    // Both bits of 0x44 are needed. The result is the float pgxp_gte_mark_unclamped puts in
    // projection[2], carried here by the shadow copies; 0.0 means there is none.
    if (!s || !matches(*s, word) || (s->flags & 0x44) != 0x44) return 0.0f;
    return s->projection[2];
}

// Hands out the live ring, not a copy. The return value is the total number of misses and is not
// capped by the capacity: at 8200 the newest entry is in slot 8199 & 8191 = 7.
uint64_t pgxp_word_miss_ring(const PGXPWordMiss** out, uint32_t* capacity) {
    if (out) *out = s_miss_ring;
    if (capacity) *capacity = kMissRingSize;
    return s_miss_seq;
}

}  // extern "C"
