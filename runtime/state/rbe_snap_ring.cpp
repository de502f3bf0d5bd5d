// The keyed snapshot store: a slot array scanned linearly (the depth is at
// most 512, and stores happen a few times a second).
#include "state/rbe_snap_ring.h"

#include <stdlib.h>

namespace {

// Blobs sit in a zero-initialised slot array and are found by comparing ticks, so a slot's
// position says nothing about age. Lookups by tick go through find; store, drop and clear keep
// count and bytes in step with the used slots, and a new path that fills or empties a slot must do
// the same. The save and load calls sit on top and let the caller's hooks make and apply the
// blobs. Nothing here locks, so calls on one ring must not overlap.
struct Slot {
    int used;
    uint32_t tick;
    uint8_t* blob;
    uint64_t size;
};

// Freeing a null blob does nothing, so clear can run this over unused slots as well. The reset
// also clears the pointer, which keeps a later clear from freeing it twice.
void free_slot(Slot& s)
{
    free(s.blob);
    s = Slot{};
}

} // namespace

struct rbe_snap_ring {
    Slot* slots;
    uint32_t depth;
    uint32_t count;
    // Where the next search for a free slot starts: one past the slot last given to a new tick.
    // Drops and same-tick replacements leave it alone.
    uint32_t cursor;
    uint64_t bytes;
    uint64_t evicted;
};

namespace {

Slot* find(const rbe_snap_ring* r, uint32_t tick)
{
    if (!r)
        return nullptr;
    for (uint32_t i = 0; i < r->depth; ++i)
        if (r->slots[i].used && r->slots[i].tick == tick)
            return &r->slots[i];
    return nullptr;
}

// The slot must be in use, or count and bytes go wrong. Its size is subtracted first because
// free_slot zeroes it.
void drop(rbe_snap_ring* r, Slot& s)
{
    r->bytes -= s.size;
    free_slot(s);
    r->count--;
}

} // namespace

extern "C" {

rbe_snap_ring* rbe_snap_ring_create(uint32_t depth)
{
    if (depth == 0)
        depth = 40;
    if (depth > 512)
        depth = 512;
    rbe_snap_ring* r = (rbe_snap_ring*)calloc(1, sizeof *r);
    if (!r)
        return nullptr;
    r->slots = (Slot*)calloc(depth, sizeof(Slot));
    if (!r->slots) {
        free(r);
        return nullptr;
    }
    r->depth = depth;
    return r;
}

void rbe_snap_ring_clear(rbe_snap_ring* r)
{
    if (!r)
        return;
    for (uint32_t i = 0; i < r->depth; ++i)
        free_slot(r->slots[i]);
    r->count = 0;
    r->cursor = 0;
    r->bytes = 0;
}

void rbe_snap_ring_destroy(rbe_snap_ring* r)
{
    if (!r)
        return;
    rbe_snap_ring_clear(r);
    free(r->slots);
    free(r);
}

uint32_t rbe_snap_ring_depth(const rbe_snap_ring* r) { return r ? r->depth : 0; }
uint32_t rbe_snap_ring_count(const rbe_snap_ring* r) { return r ? r->count : 0; }
int rbe_snap_ring_has(const rbe_snap_ring* r, uint32_t tick) { return find(r, tick) ? 1 : 0; }
uint64_t rbe_snap_ring_bytes(const rbe_snap_ring* r) { return r ? r->bytes : 0; }
uint64_t rbe_snap_ring_evicted(const rbe_snap_ring* r) { return r ? r->evicted : 0; }

int rbe_snap_ring_store(rbe_snap_ring* r, uint32_t tick, uint8_t* blob, uint64_t size)
{
    if (!r || !blob || size == 0)
        return 0;
    Slot* at = find(r, tick);
    if (at) {
        // Same tick: the slot stays in use, so count and cursor do not change; the new size is
        // added at the common end.
        r->bytes -= at->size;
        free(at->blob);
    } else if (r->count < r->depth) {
        for (uint32_t k = 0; k < r->depth; ++k) {
            // With depth 4 and cursor 3 the slots are tried in the order 3, 0, 1, 2.
            const uint32_t i = (r->cursor + k) % r->depth;
            if (!r->slots[i].used) {
                at = &r->slots[i];
                break;
            }
        }
        if (!at) { // count and slots disagree: cannot happen, but never leak
            free(blob);
            return 0;
        }
        r->count++;
        r->cursor = (uint32_t)(at - r->slots + 1) % r->depth;
    } else {
        // Full ring: of ticks 30, 10 and 20 the 10 goes. The incoming tick is not compared, so
        // storing 5 evicts 10 too. Count stays, as the slot is reused at once.
        for (uint32_t i = 0; i < r->depth; ++i)
            if (r->slots[i].used && (!at || r->slots[i].tick < at->tick))
                at = &r->slots[i];
        if (!at) {
            free(blob);
            return 0;
        }
        r->bytes -= at->size;
        free(at->blob);
        r->evicted++;
        r->cursor = (uint32_t)(at - r->slots + 1) % r->depth;
    }
    at->used = 1;
    at->tick = tick;
    at->blob = blob;
    at->size = size;
    r->bytes += size;
    return 1;
}

// The pointer lasts until that snapshot is replaced, evicted, dropped or cleared.
const uint8_t* rbe_snap_ring_peek(const rbe_snap_ring* r, uint32_t tick, uint64_t* out_size)
{
    const Slot* s = find(r, tick);
    if (out_size)
        *out_size = s ? s->size : 0;
    return s ? s->blob : nullptr;
}

int rbe_snap_ring_save(rbe_snap_ring* r, uint32_t tick, const rbe_snap_hooks* hooks)
{
    if (!r || !hooks || !hooks->save)
        return 0;
    uint8_t* blob = nullptr;
    uint64_t size = 0;
    // A hook that reports success without a blob or with size 0 counts as failed; blob starts as
    // null, so the free holds even when nothing was handed over.
    if (!hooks->save(hooks->context, tick, &blob, &size) || !blob || size == 0) {
        free(blob);
        return 0;
    }
    if (!rbe_snap_ring_store(r, tick, blob, size)) {
        free(blob);
        return 0;
    }
    return 1;
}

int rbe_snap_ring_load(const rbe_snap_ring* r, uint32_t tick, const rbe_snap_hooks* hooks)
{
    const Slot* s = find(r, tick);
    if (!s || !hooks || !hooks->load)
        return 0;
    return hooks->load(hooks->context, tick, s->blob, s->size);
}

int rbe_snap_ring_drop_tick(rbe_snap_ring* r, uint32_t tick)
{
    Slot* s = find(r, tick);
    if (!s)
        return 0;
    drop(r, *s);
    return 1;
}

uint32_t rbe_snap_ring_drop_after(rbe_snap_ring* r, uint32_t tick)
{
    if (!r)
        return 0;
    uint32_t n = 0;
    // The tick itself is kept: with 10, 20 and 30 held, dropping after 20 frees 30 and returns 1.
    for (uint32_t i = 0; i < r->depth; ++i)
        if (r->slots[i].used && r->slots[i].tick > tick) {
            drop(r, r->slots[i]);
            n++;
        }
    return n;
}

uint32_t rbe_snap_ring_oldest_tick(const rbe_snap_ring* r)
{
    // Without the count test an empty ring would answer UINT32_MAX. Since 0 can also be a real
    // tick, count tells the two apart.
    if (!r || r->count == 0)
        return 0;
    uint32_t best = UINT32_MAX;
    for (uint32_t i = 0; i < r->depth; ++i)
        if (r->slots[i].used && r->slots[i].tick < best)
            best = r->slots[i].tick;
    return best;
}

uint32_t rbe_snap_ring_newest_tick(const rbe_snap_ring* r)
{
    if (!r)
        return 0;
    uint32_t best = 0;
    for (uint32_t i = 0; i < r->depth; ++i)
        if (r->slots[i].used && r->slots[i].tick > best)
            best = r->slots[i].tick;
    return best;
}

} // extern "C"
