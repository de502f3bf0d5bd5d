// The double-buffered motion set: tracking guest values each frame,
// pairing them with the previous frame within tolerances, and writing
// blends back to guest memory.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "gpu/motion_rotation.h"
#include "psx_memory.h"
#include "psx_motion.h"

namespace {

// Keeps two buffers of values read from guest memory, one per frame, and swaps their roles at
// psx_motion_begin. psx_motion_track reads a value at the moment of the call, psx_motion_prepare
// sorts both buffers by key and merges them into index pairs, and psx_motion_apply writes the
// blend of each pair to guest memory, while psx_motion_blend_at hands one blend to the caller.
// Pairs are indices into the sorted buffers, so they hold until the next begin or invalidate.
// Blending works from the stored values and leaves them unchanged, so one prepared frame can be
// applied at several t.
struct Entry {
    uint32_t address;
    uint32_t tag;
    uint32_t sequence;
    uint8_t kind;
    int32_t v[12];
};

// Indices into the sorted buffers: previous into the buffer that is not current, current into the
// one that is.
struct Pair {
    uint32_t previous, current;
};

// Gaps of 1 to 8 frames are paired; at 9 every entry counts as unmatched.
constexpr uint32_t kMaxGap = 8;

// The tag is not part of the key: prepare finds an entry whose tag changed at its key, then
// compares the tags itself.
bool key_less(const Entry& a, const Entry& b)
{
    return a.address != b.address ? a.address < b.address : a.kind < b.kind;
}
bool same_key(const Entry& a, const Entry& b) { return a.address == b.address && a.kind == b.kind; }

// The cast sign-extends, so a stored 0xF000 becomes -4096.
int32_t half(uint32_t address) { return int16_t(psx_read_half(address)); }
int32_t word(uint32_t address) { return int32_t(psx_read_word(address)); }

// Slots of v in use. A translation counts 12 because its v carries the rotation too; the default
// of 3 serves the vectors and angles.
uint32_t value_count(uint8_t kind)
{
    switch (kind) {
    case PSX_MOTION_MATRIX:
    case PSX_MOTION_TRANSLATION: return 12;
    case PSX_MOTION_ROTATION: return 9;
    case PSX_MOTION_WORD: return 1;
    default: return 3;
    }
}

// Slots a kind does not use stay zero, because psx_motion_track clears the entry before this call.
void capture(Entry& e)
{
    const uint32_t a = e.address;
    switch (e.kind) {
    case PSX_MOTION_MATRIX:
    case PSX_MOTION_TRANSLATION:
    case PSX_MOTION_ROTATION:
        // The nine halfwords take bytes 0 to 17 and the translation words start at byte 20, so
        // bytes 18 and 19 are skipped.
        for (int i = 0; i < 9; i++) e.v[i] = half(a + 2u * i);
        if (e.kind != PSX_MOTION_ROTATION)
            for (int i = 0; i < 3; i++) e.v[9 + i] = word(a + 20u + 4u * i);
        break;
    case PSX_MOTION_VEC32:
        for (int i = 0; i < 3; i++) e.v[i] = word(a + 4u * i);
        break;
    case PSX_MOTION_VEC16:
    case PSX_MOTION_ANGLES:
        for (int i = 0; i < 3; i++) e.v[i] = half(a + 2u * i);
        break;
    case PSX_MOTION_WORD: e.v[0] = word(a); break;
    }
}

// Shortest signed turn from a to b at 4096 units per turn. From 4000 to 100 the masked difference
// is 196; from 100 to 4000 it is 3900, which becomes -196. Exactly half a turn stays +2048.
int32_t wrapped(int32_t a, int32_t b)
{
    const int32_t d = (b - a) & 0xFFF;
    return d > 2048 ? d - 4096 : d;
}

double distance3(const int32_t* a, const int32_t* b)
{
    double s = 0;
    for (int i = 0; i < 3; i++) {
        // Widened before subtracting, since two int32 values can lie further apart than an int32
        // holds.
        const double d = double(b[i]) - a[i];
        s += d * d;
    }
    return sqrt(s);
}

// Pairing's rotation test.
bool rotation_close(const int32_t* a, const int32_t* b, double angle)
{
    if (motion::orthonormal(a) && motion::orthonormal(b)) {
        const bool ia = motion::improper(a), ib = motion::improper(b);
        // No rotation leads from a mirrored matrix to an unmirrored one, so only a tolerance of a
        // full turn or more accepts the pair.
        if (ia != ib) return angle >= 2 * motion::kPi;
        int32_t pa[9], pb[9];
        // Negating the third row flips the sign of the determinant, which gives angle_between the
        // proper rotations it requires.
        for (int i = 0; i < 9; i++) {
            pa[i] = i >= 6 && ia ? -a[i] : a[i];
            pb[i] = i >= 6 && ib ? -b[i] : b[i];
        }
        // A tolerance of zero or less becomes kPi, the largest angle two rotations can have
        // between them, and so sets no limit.
        return motion::angle_between(pa, pb) <= (angle > 0 ? angle : motion::kPi);
    }
    // Scaled or skewed matrices have no plain angle between them, so each element may instead move
    // by up to 4096, which is 1.0 in 4.12.
    for (int i = 0; i < 9; i++)
        if (fabs(double(b[i]) - a[i]) > 4096.0) return false;
    return true;
}

// Tests a pair already matched by key and tag, so c.kind holds for both. The limit is in guest
// units and the angle in radians; a kind outside the switch is refused.
bool accept(const Entry& p, const Entry& c, double limit, double angle)
{
    switch (c.kind) {
    case PSX_MOTION_MATRIX: return distance3(p.v + 9, c.v + 9) <= limit && rotation_close(p.v, c.v, angle);
    case PSX_MOTION_ROTATION: return rotation_close(p.v, c.v, angle);
    case PSX_MOTION_TRANSLATION: return distance3(p.v + 9, c.v + 9) <= limit;
    case PSX_MOTION_VEC32:
    case PSX_MOTION_VEC16: return distance3(p.v, c.v) <= limit;
    case PSX_MOTION_ANGLES:
        if (angle <= 0) return true;
        // Radians become 4096ths of a turn, so a tolerance of kPi / 2 allows 1024 units on each
        // component.
        for (int i = 0; i < 3; i++)
            if (abs(wrapped(p.v[i], c.v[i])) > angle * 4096.0 / (2 * motion::kPi)) return false;
        return true;
    case PSX_MOTION_WORD: return fabs(double(c.v[0]) - p.v[0]) <= limit;
    }
    return false;
}

// Blend of a previous entry to its current one, as the entry's values.
void blend_entry(const Entry& a, const Entry& b, double t, int32_t out[12])
{
    // Kinds that fill fewer than twelve slots leave the rest zero, which to_matrix relies on when
    // it reads all twelve.
    memset(out, 0, 12 * sizeof(int32_t));
    switch (b.kind) {
    case PSX_MOTION_MATRIX:
    case PSX_MOTION_ROTATION:
        // The result is not needed here: on false the rotation is already that of b, and a matrix
        // still gets its translation blended.
        motion::blend_rotation(a.v, b.v, t, 2 * motion::kPi, out);
        if (b.kind == PSX_MOTION_MATRIX)
            for (int i = 9; i < 12; i++) out[i] = motion::lerp_round(a.v[i], b.v[i], t);
        break;
    case PSX_MOTION_TRANSLATION:
        // The rotation is the current one, unblended; write_back does not store it.
        std::copy(b.v, b.v + 9, out);
        for (int i = 9; i < 12; i++) out[i] = motion::lerp_round(a.v[i], b.v[i], t);
        break;
    case PSX_MOTION_ANGLES:
        // Goes the short way round and may leave 0..4095: from 4000 to 100 at 0.5 gives 4098,
        // which write_back masks to 2.
        for (int i = 0; i < 3; i++) out[i] = int32_t(llround(a.v[i] + wrapped(a.v[i], b.v[i]) * t));
        break;
    default:
        for (uint32_t i = 0; i < value_count(b.kind); i++) out[i] = motion::lerp_round(a.v[i], b.v[i], t);
    }
}

void to_matrix(const int32_t v[12], PSXMatrix* m)
{
    *m = PSXMatrix{};
    for (int i = 0; i < 9; i++) m->m[i] = int16_t(v[i]);
    for (int i = 0; i < 3; i++) m->t[i] = v[9 + i];
}

// Values of an entry as blend_at hands them out.
void emit(uint8_t kind, const int32_t v[12], void* out)
{
    // The kind decides what out must point to: a PSXMatrix for the three matrix kinds, otherwise
    // value_count(kind) int32 values.
    if (kind == PSX_MOTION_MATRIX || kind == PSX_MOTION_TRANSLATION || kind == PSX_MOTION_ROTATION)
        to_matrix(v, static_cast<PSXMatrix*>(out));
    else
        memcpy(out, v, value_count(kind) * sizeof(int32_t));
}

// Mirrors the layout capture reads, except that a translation leaves the guest's rotation alone.
void write_back(uint32_t a, uint8_t kind, const int32_t v[12])
{
    switch (kind) {
    case PSX_MOTION_MATRIX:
    case PSX_MOTION_TRANSLATION: {
        PSXMatrix m;
        to_matrix(v, &m);
        psx_motion_write_matrix(a, &m, kind == PSX_MOTION_MATRIX);
        break;
    }
    case PSX_MOTION_ROTATION:
        for (int i = 0; i < 9; i++) psx_write_half(a + 2u * i, uint16_t(v[i]));
        break;
    case PSX_MOTION_VEC32:
        for (int i = 0; i < 3; i++) psx_write_word(a + 4u * i, uint32_t(v[i]));
        break;
    case PSX_MOTION_VEC16:
    case PSX_MOTION_ANGLES:
        for (int i = 0; i < 3; i++)
            psx_write_half(a + 2u * i, uint16_t(kind == PSX_MOTION_ANGLES ? v[i] & 0xFFF : v[i]));
        break;
    case PSX_MOTION_WORD: psx_write_word(a, uint32_t(v[0])); break;
    }
}

} // namespace

// The two-element arrays are indexed by buffer, and current is 0 or 1. No count exceeds capacity,
// nor does pair_count, since a current entry yields at most one pair.
struct PSXMotionSet {
    uint32_t capacity;
    Entry* entries[2];
    uint32_t count[2];
    uint32_t frame[2];
    uint32_t valid[2];
    // Set while a buffer is in key order without duplicates; find_current may then search by
    // halves.
    uint32_t sorted[2];
    uint32_t current;
    // Whether the other buffer held a tracked frame when the current one began.
    uint32_t previous_valid;
    Pair* pairs;
    uint32_t pair_count;
    // Frames between the paired buffers; 0 when prepare has not accepted the previous one.
    uint32_t gap;
};

namespace {

// Orders by address, kind and sequence, then keeps the last tracked of each
// address and kind.
void sort_buffer(PSXMotionSet* s, uint32_t b)
{
    if (s->sorted[b]) return;
    Entry* e = s->entries[b];
    const uint32_t n = s->count[b];
    // std::sort does not keep the order of equal elements, so the sequence has to settle which of
    // two same keys comes last.
    std::sort(e, e + n, [](const Entry& x, const Entry& y) {
        return key_less(x, y) || (same_key(x, y) && x.sequence < y.sequence);
    });
    uint32_t out = 0;
    // Compacts in place; out never passes i, so no unread entry is overwritten. With sequences 3
    // and 7 under one key, 7 replaces 3.
    for (uint32_t i = 0; i < n; i++) {
        if (out > 0 && same_key(e[out - 1], e[i]))
            e[out - 1] = e[i];
        else
            e[out++] = e[i];
    }
    s->count[b] = out;
    s->sorted[b] = 1;
}

// Index of the entry with that key in the current buffer, or -1.
long find_current(PSXMotionSet* s, uint8_t kind, uint32_t address)
{
    const uint32_t b = s->current;
    const Entry* e = s->entries[b];
    Entry key{};
    key.address = address;
    key.kind = kind;
    if (!s->sorted[b]) {
        // Searching from the end finds the newest duplicate, the same one sort_buffer would keep.
        for (long i = long(s->count[b]) - 1; i >= 0; i--)
            if (same_key(e[i], key)) return i;
        return -1;
    }
    const Entry* end = e + s->count[b];
    const Entry* it = std::lower_bound(e, end, key, key_less);
    return it != end && same_key(*it, key) ? long(it - e) : -1;
}

} // namespace

extern "C" {

// The zeroed memory leaves both buffers invalid, so tracking is refused until the first
// psx_motion_begin. The caller releases the set with psx_motion_set_destroy.
PSXMotionSet* psx_motion_set_create(uint32_t capacity)
{
    if (capacity == 0) return nullptr;
    PSXMotionSet* s = static_cast<PSXMotionSet*>(calloc(1, sizeof(PSXMotionSet)));
    if (!s) return nullptr;
    s->capacity = capacity;
    s->entries[0] = static_cast<Entry*>(calloc(capacity, sizeof(Entry)));
    s->entries[1] = static_cast<Entry*>(calloc(capacity, sizeof(Entry)));
    s->pairs = static_cast<Pair*>(calloc(capacity, sizeof(Pair)));
    // Destroy copes with a half-built set, because free accepts null.
    if (!s->entries[0] || !s->entries[1] || !s->pairs) {
        psx_motion_set_destroy(s);
        return nullptr;
    }
    return s;
}

void psx_motion_set_destroy(PSXMotionSet* s)
{
    if (!s) return;
    free(s->entries[0]);
    free(s->entries[1]);
    free(s->pairs);
    free(s);
}

// Forgets both frames. Tracking is refused until the next begin, and that frame finds no previous
// one; pairs can form again from the frame after it.
void psx_motion_invalidate(PSXMotionSet* s)
{
    if (!s) return;
    s->previous_valid = 0;
    for (int b = 0; b < 2; b++) {
        s->valid[b] = 0;
        s->count[b] = 0;
        s->sorted[b] = 0;
    }
    s->pair_count = 0;
    s->gap = 0;
}

// The frame just tracked becomes the previous one, and the buffer before it is reused.
void psx_motion_begin(PSXMotionSet* s, uint32_t frame)
{
    if (!s) return;
    const uint32_t prev = s->current;
    s->previous_valid = s->valid[prev];
    s->current = prev ^ 1u;
    s->count[s->current] = 0;
    s->frame[s->current] = frame;
    s->valid[s->current] = 1;
    s->sorted[s->current] = 0;
    // The old pairs index buffers whose roles have just swapped. Without them, apply does nothing
    // until prepare runs.
    s->pair_count = 0;
    s->gap = 0;
}

// Returns 1 when the value was stored, 0 for a kind out of range, no open frame or a full buffer.
// Repeated keys take up room until the next sort.
int psx_motion_track(PSXMotionSet* s, uint8_t kind, uint32_t address, uint32_t tag)
{
    if (!s || kind < 1 || kind > 7) return 0;
    const uint32_t b = s->current;
    if (!s->valid[b] || s->count[b] >= s->capacity) return 0;
    Entry& e = s->entries[b][s->count[b]];
    e = Entry{};
    e.address = address;
    e.tag = tag;
    e.kind = kind;
    // sequence numbers keep growing across a sort's collapse
    e.sequence = s->count[b] ? s->entries[b][s->count[b] - 1].sequence + 1 : 0;
    // In key order the last entry need not be the newest. With sequences 5 and 2 the line above
    // gives 3; the scan raises it to 6, so the new value wins the next collapse.
    if (s->sorted[b])
        for (uint32_t i = 0; i < s->count[b]; i++) e.sequence = std::max(e.sequence, s->entries[b][i].sequence + 1);
    capture(e);
    s->count[b]++;
    // The appended entry breaks the key order, so blend_at returns current values until prepare
    // sorts again.
    s->sorted[b] = 0;
    return 1;
}

// Returns the number of pairs. May be repeated after more tracking, since it rebuilds the pairs
// from scratch; tol and stats may be null.
uint32_t psx_motion_prepare(PSXMotionSet* s, const PSXMotionTolerance* tol, PSXMotionStats* stats)
{
    PSXMotionStats st{};
    if (!s || !s->valid[s->current]) {
        if (stats) *stats = st;
        return 0;
    }
    const uint32_t cb = s->current, pb = cb ^ 1u;
    sort_buffer(s, cb);
    s->pair_count = 0;
    s->gap = 0;
    st.entries = s->count[cb];
    // Unsigned subtraction survives a wrapping counter: 0xFFFFFFFF to 1 gives 2. A frame number
    // that runs backwards by a little gives a huge gap and is refused below.
    const uint32_t gap = s->frame[cb] - s->frame[pb];
    if (!s->previous_valid || !s->valid[pb] || gap < 1 || gap > kMaxGap) {
        st.unmatched = st.entries;
        if (stats) *stats = st;
        return 0;
    }
    sort_buffer(s, pb);
    s->gap = gap;
    // The distance tolerance is per frame, so 10 becomes 30 over a gap of 3; the angle is not
    // scaled. No positive distance means no limit.
    const double distance = tol && tol->distance > 0 ? tol->distance * gap : INFINITY;
    const double angle = tol ? tol->angle : 0.0;
    const Entry* prev = s->entries[pb];
    const Entry* cur = s->entries[cb];
    uint32_t j = 0;
    // Both buffers are sorted and free of duplicates, so one forward walk of j finds every shared
    // key.
    for (uint32_t i = 0; i < s->count[cb]; i++) {
        while (j < s->count[pb] && key_less(prev[j], cur[i])) j++;
        // A different tag at the same key counts as unmatched; rejected is kept for pairs that
        // fail the tolerances.
        if (j >= s->count[pb] || !same_key(prev[j], cur[i]) || prev[j].tag != cur[i].tag) {
            st.unmatched++;
            continue;
        }
        if (accept(prev[j], cur[i], distance, angle))
            s->pairs[s->pair_count++] = Pair{j, i};
        else
            st.rejected++;
    }
    st.pairs = s->pair_count;
    st.gap = gap;
    if (stats) *stats = st;
    return s->pair_count;
}

// Touches only paired entries; unmatched and rejected ones keep what guest memory holds.
void psx_motion_apply(PSXMotionSet* s, double t)
{
    if (!s) return;
    const Entry* prev = s->entries[s->current ^ 1u];
    const Entry* cur = s->entries[s->current];
    for (uint32_t k = 0; k < s->pair_count; k++) {
        const Entry& a = prev[s->pairs[k].previous];
        const Entry& b = cur[s->pairs[k].current];
        int32_t v[12];
        blend_entry(a, b, t, v);
        write_back(b.address, b.kind, v);
    }
}

// Returns 1 for a blend, 0 for the current value when the entry has no pair, and -1, with out
// untouched, when it was not tracked this frame.
int psx_motion_blend_at(PSXMotionSet* s, uint8_t kind, uint32_t address, double t, void* out)
{
    if (!s || !out || !s->valid[s->current]) return -1;
    const long i = find_current(s, kind, address);
    if (i < 0) return -1;
    const Entry& b = s->entries[s->current][i];
    // Pair indices are looked up only in a sorted buffer, where i counts in the same order as they
    // do.
    if (s->sorted[s->current])
        for (uint32_t k = 0; k < s->pair_count; k++)
            if (s->pairs[k].current == uint32_t(i)) {
                int32_t v[12];
                blend_entry(s->entries[s->current ^ 1u][s->pairs[k].previous], b, t, v);
                emit(kind, v, out);
                return 1;
            }
    emit(kind, b.v, out);
    return 0;
}

// When the rotation cannot be blended, the translation is taken from b as well, so the result is b
// as a whole and not a mixture.
int psx_motion_blend_matrix(const PSXMatrix* a, const PSXMatrix* b, double t, double max_angle, PSXMatrix* out)
{
    if (!a || !b || !out) return 0;
    int32_t ra[9], rb[9], r[9];
    for (int i = 0; i < 9; i++) {
        ra[i] = a->m[i];
        rb[i] = b->m[i];
    }
    const bool ok = motion::blend_rotation(ra, rb, t, max_angle, r);
    // Built aside and assigned last, so out may be the same object as a or b.
    PSXMatrix m{};
    for (int i = 0; i < 9; i++) m.m[i] = int16_t(r[i]);
    for (int i = 0; i < 3; i++) m.t[i] = ok ? motion::lerp_round(a->t[i], b->t[i], t) : b->t[i];
    *out = m;
    return ok ? 1 : 0;
}

void psx_motion_read_matrix(uint32_t address, PSXMatrix* out)
{
    if (!out) return;
    *out = PSXMatrix{};
    for (int i = 0; i < 9; i++) out->m[i] = int16_t(psx_read_half(address + 2u * i));
    for (int i = 0; i < 3; i++) out->t[i] = int32_t(psx_read_word(address + 20u + 4u * i));
}

// With with_rotation 0 only the three words from byte 20 on are written.
void psx_motion_write_matrix(uint32_t address, const PSXMatrix* m, int with_rotation)
{
    if (!m) return;
    if (with_rotation)
        for (int i = 0; i < 9; i++) psx_write_half(address + 2u * i, uint16_t(m->m[i]));
    for (int i = 0; i < 3; i++) psx_write_word(address + 20u + 4u * i, uint32_t(m->t[i]));
}

// 32-bit FNV-1a over the twelve bytes of a, b and c, low byte first, so the result does not depend
// on the host's byte order but does on the order of the arguments.
uint32_t psx_motion_identity(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = 0x811C9DC5u;
    for (uint32_t v : {a, b, c})
        for (int i = 0; i < 4; i++) {
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
    return h;
}

} // extern "C"
