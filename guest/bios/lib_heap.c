/* The C library's heap: InitHeap's arena as a row of blocks, each led by
   an 8-byte header (its size with the header, and a mark saying free or in
   use); malloc takes the first block that fits, splitting it and joining
   free neighbours on the way, free marks a block free and joins the free
   block after it. A pointer that is not a block in use is left alone, and
   a damaged header ends a walk instead of leaving the arena. */
#include "lib.h"

#define HDR 8u
#define MIN_BLOCK 16u
#define MARK_FREE 0x4B56F4EEu
#define MARK_USED 0x4B56A110u

typedef struct {
    u32 size; /* with the header, a multiple of 8 */
    u32 mark;
} Block;

static Block* at(u32 a) { return (Block*)a; }

/* The block's header when a is one inside the arena, else null. */
static Block* valid(u32 a)
{
    const u32 lo = LIB->heap_lo, hi = LIB->heap_hi;
    if (a < lo || a >= hi || (a & 7))
        return 0;
    Block* b = at(a);
    if ((b->mark != MARK_FREE && b->mark != MARK_USED) || b->size < HDR || (b->size & 7) || b->size > hi - a)
        return 0;
    return b;
}

/* Joins the free blocks that follow b into it. */
static void join_next(u32 a)
{
    Block* b = at(a);
    for (;;) {
        Block* n = valid(a + b->size);
        if (!n || n->mark != MARK_FREE)
            return;
        b->size += n->size;
    }
}

/* Cuts b down to size bytes when the rest makes a block of its own. */
static void split(u32 a, u32 size)
{
    Block* b = at(a);
    if (b->size - size < MIN_BLOCK)
        return;
    Block* rest = at(a + size);
    rest->size = b->size - size;
    rest->mark = MARK_FREE;
    b->size = size;
    join_next(a + size);
}

void lib_init_heap(u32 addr, u32 size)
{
    const u32 lo = (addr + 7) & ~7u;
    const u32 end = addr + size < addr ? 0xFFFFFFF8u : (addr + size) & ~7u;
    if (end <= lo || end - lo < MIN_BLOCK) {
        LIB->heap_lo = LIB->heap_hi = 0;
        return;
    }
    LIB->heap_lo = lo;
    LIB->heap_hi = end;
    at(lo)->size = end - lo;
    at(lo)->mark = MARK_FREE;
}

/* the bytes a block of n payload bytes takes; 0 when too large */
static u32 block_size(size_t n)
{
    if (n > 0x7FFFFFF0u)
        return 0;
    const u32 s = ((n + 7) & ~7u) + HDR;
    return s < MIN_BLOCK ? MIN_BLOCK : s;
}

void* lib_malloc(size_t n)
{
    const u32 need = block_size(n);
    if (!need || !LIB->heap_hi)
        return 0;
    for (u32 a = LIB->heap_lo; a < LIB->heap_hi;) {
        Block* b = valid(a);
        if (!b)
            return 0;
        if (b->mark == MARK_FREE) {
            join_next(a);
            if (b->size >= need) {
                split(a, need);
                b->mark = MARK_USED;
                return (void*)(a + HDR);
            }
        }
        a += b->size;
    }
    return 0;
}

void lib_free(void* p)
{
    Block* b = p ? valid((u32)p - HDR) : 0;
    if (!b || b->mark != MARK_USED)
        return;
    b->mark = MARK_FREE;
    join_next((u32)p - HDR);
}

void* lib_calloc(size_t count, size_t size)
{
    if (size && count > 0xFFFFFFFFu / size)
        return 0;
    void* p = lib_malloc(count * size);
    if (p)
        lib_memset(p, 0, count * size);
    return p;
}

void* lib_realloc(void* p, size_t n)
{
    if (!p)
        return lib_malloc(n);
    if (n == 0) {
        lib_free(p);
        return 0;
    }
    const u32 a = (u32)p - HDR;
    Block* b = valid(a);
    const u32 need = block_size(n);
    if (!b || b->mark != MARK_USED || !need)
        return 0;
    join_next(a); /* free blocks after it are room to grow into */
    if (b->size >= need) {
        split(a, need);
        return p;
    }
    void* q = lib_malloc(n);
    if (q) {
        lib_memcpy(q, p, b->size - HDR);
        lib_free(p);
    }
    return q;
}
