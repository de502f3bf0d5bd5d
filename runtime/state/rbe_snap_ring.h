/* A small keyed store of state blobs: up to a fixed depth of snapshots, each
   under a tick, the smallest tick evicted when full. Rewind keeps its
   history in one; a rollback engine would keep its snapshots in another.
   Emulation thread only. Plain C; functions answer 1/0. */
#ifndef PSX_RBE_SNAP_RING_H
#define PSX_RBE_SNAP_RING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rbe_snap_ring rbe_snap_ring;

/* How a caller makes and applies blobs: save hands over a malloc'ed blob
   (1 on success), load applies one (its answer is passed on). */
typedef struct rbe_snap_hooks {
    uint64_t context;
    int (*save)(uint64_t context, uint32_t tick, uint8_t** out_blob, uint64_t* out_size);
    int (*load)(uint64_t context, uint32_t tick, const uint8_t* blob, uint64_t size);
} rbe_snap_hooks;

/* Depth 0 means 40, above 512 means 512; null when memory runs out. */
rbe_snap_ring* rbe_snap_ring_create(uint32_t depth);
void rbe_snap_ring_destroy(rbe_snap_ring* ring);
void rbe_snap_ring_clear(rbe_snap_ring* ring);
uint32_t rbe_snap_ring_depth(const rbe_snap_ring* ring);
uint32_t rbe_snap_ring_count(const rbe_snap_ring* ring);
int rbe_snap_ring_has(const rbe_snap_ring* ring, uint32_t tick);
/* Takes ownership of a malloc'ed blob: it replaces a blob of the same tick,
   fills a free slot, or evicts the smallest tick. A null ring or blob or a
   zero size is refused (the blob stays the caller's). */
int rbe_snap_ring_store(rbe_snap_ring* ring, uint32_t tick, uint8_t* blob, uint64_t size);
/* The stored blob (still owned by the ring), or null and 0. */
const uint8_t* rbe_snap_ring_peek(const rbe_snap_ring* ring, uint32_t tick, uint64_t* out_size);
int rbe_snap_ring_save(rbe_snap_ring* ring, uint32_t tick, const rbe_snap_hooks* hooks);
int rbe_snap_ring_load(const rbe_snap_ring* ring, uint32_t tick, const rbe_snap_hooks* hooks);
int rbe_snap_ring_drop_tick(rbe_snap_ring* ring, uint32_t tick);
/* Frees every snapshot with a larger tick; how many. */
uint32_t rbe_snap_ring_drop_after(rbe_snap_ring* ring, uint32_t tick);
/* Smallest / largest tick held, 0 when empty. */
uint32_t rbe_snap_ring_oldest_tick(const rbe_snap_ring* ring);
uint32_t rbe_snap_ring_newest_tick(const rbe_snap_ring* ring);
/* Bytes of blobs held; snapshots evicted by a store into a full ring since
   the ring was made. */
uint64_t rbe_snap_ring_bytes(const rbe_snap_ring* ring);
uint64_t rbe_snap_ring_evicted(const rbe_snap_ring* ring);

#ifdef __cplusplus
}
#endif

#endif /* PSX_RBE_SNAP_RING_H */
