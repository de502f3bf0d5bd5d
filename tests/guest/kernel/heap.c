/* The heap (A0h 33h-39h): InitHeap's arena, first-fit reuse, freed
   neighbours joined again, calloc's zeroes, realloc in place and by moving,
   the answers at the edges (too large, null, zero, foreign pointers), and a
   long run of random allocations whose contents must survive. */
#include "klib.h"

#define ARENA 0x10000u
static u32 arena[ARENA / 4 + 2];

static void fill(u8* p, u32 n, u8 seed)
{
    for (u32 i = 0; i < n; i++)
        p[i] = (u8)(seed + i * 7);
}

static int intact(const u8* p, u32 n, u8 seed)
{
    for (u32 i = 0; i < n; i++)
        if (p[i] != (u8)(seed + i * 7))
            return 0;
    return 1;
}

/* the largest block the heap gives now, to 16 bytes */
static u32 largest(void)
{
    u32 lo = 0, hi = ARENA;
    while (hi - lo > 16) {
        const u32 mid = (lo + hi) / 2;
        void* p = bios_malloc(mid);
        if (p) {
            bios_free(p);
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

static void basics(void)
{
    bios_init_heap(arena, ARENA);
    const u32 whole = largest();
    kt_expect_true("whole arena usable", whole >= ARENA - 64 && whole <= ARENA);
    kt_expect("too large", (u32)bios_malloc(ARENA + 1), 0);
    kt_expect("huge", (u32)bios_malloc(0xFFFFFFF0u), 0);

    u8* a = bios_malloc(100);
    u8* b = bios_malloc(200);
    u8* c = bios_malloc(300);
    kt_expect_true("three blocks", a && b && c);
    kt_expect_true("inside the arena", (u32)a >= (u32)arena && (u32)c + 300 <= (u32)arena + ARENA);
    kt_expect("aligned", ((u32)a | (u32)b | (u32)c) & 7, 0);
    kt_expect_true("no overlap", a + 100 <= b && b + 200 <= c);
    fill(a, 100, 1);
    fill(b, 200, 2);
    fill(c, 300, 3);
    bios_free(b);
    u8* d = bios_malloc(150); /* the first block that fits is b's */
    kt_expect("first fit reuses", (u32)d, (u32)b);
    kt_expect_true("neighbours intact", intact(a, 100, 1) && intact(c, 300, 3));
    bios_free(d);
    bios_free(a);
    u8* e = bios_malloc(280); /* a and b's blocks joined */
    kt_expect("freed neighbours join", (u32)e, (u32)a);
    bios_free(e);
    bios_free(c);
    kt_expect("all freed joins all", largest(), whole);

    /* calloc zeroes what a block held before */
    u8* f = bios_malloc(64);
    bios_memset(f, 0xEE, 64);
    bios_free(f);
    u32* z = bios_calloc(16, 4);
    kt_expect("calloc reuses", (u32)z, (u32)f);
    u32 nonzero = 0;
    for (int i = 0; i < 16; i++)
        nonzero |= z[i];
    kt_expect("calloc zeroes", nonzero, 0);
    bios_free(z);
    kt_expect("calloc overflow", (u32)bios_calloc(0x10000, 0x10001), 0);

    /* free and realloc at the edges */
    bios_free(0);
    bios_free(arena + 3);           /* not a block */
    bios_free((void*)0x80001000u);  /* outside the arena */
    u8* g = bios_malloc(32);
    bios_free(g);
    bios_free(g); /* twice */
    kt_expect("edges leave the heap whole", largest(), whole);
    u8* h = bios_realloc(0, 40);
    kt_expect_true("realloc of null allocates", h != 0);
    kt_expect("realloc to zero frees", (u32)bios_realloc(h, 0), 0);
    kt_expect("and the heap is whole", largest(), whole);
}

static void reallocs(void)
{
    bios_init_heap(arena, ARENA);
    u8* a = bios_malloc(64);
    fill(a, 64, 9);
    u8* grown = bios_realloc(a, 1000); /* free room follows: grows in place */
    kt_expect("grows in place", (u32)grown, (u32)a);
    kt_expect_true("grown keeps bytes", intact(grown, 64, 9));
    u8* wall = bios_malloc(16);
    u8* shrunk = bios_realloc(grown, 32);
    kt_expect("shrinks in place", (u32)shrunk, (u32)a);
    kt_expect_true("shrunk keeps bytes", intact(shrunk, 32, 9));
    fill(shrunk, 32, 4);
    u8* moved = bios_realloc(shrunk, 4000); /* the wall blocks growing */
    kt_expect_true("moves past the wall", moved && moved != shrunk);
    kt_expect_true("moved keeps bytes", intact(moved, 32, 4));
    u8* again = bios_malloc(24); /* the old place is free again */
    kt_expect("old place free", (u32)again, (u32)a);
    kt_expect("too large for realloc", (u32)bios_realloc(moved, ARENA * 2), 0);
    kt_expect_true("failed realloc keeps the block", intact(moved, 32, 4));
    bios_free(again);
    bios_free(wall);
    bios_free(moved);
}

/* random sizes, random frees, random reallocs; every live block keeps its
   pattern, and at the end the heap is whole again */
static void churn(void)
{
    enum { SLOTS = 24 };
    u8* slot[SLOTS] = {0};
    u32 size[SLOTS] = {0};
    bios_init_heap(arena, ARENA);
    const u32 whole = largest();
    u32 r = 12345, lost = 0, failed = 0;
    for (int round = 0; round < 600; round++) {
        r = r * 1103515245u + 12345u;
        const int i = (int)((r >> 8) % SLOTS);
        const u32 n = 1 + (r >> 16) % 1500;
        if (slot[i] && !intact(slot[i], size[i], (u8)i))
            lost++;
        if (slot[i] && (r & 0x80000000u)) {
            u8* p = bios_realloc(slot[i], n);
            if (p) {
                const u32 keep = n < size[i] ? n : size[i];
                if (!intact(p, keep, (u8)i))
                    lost++;
                slot[i] = p;
                size[i] = n;
                fill(p, n, (u8)i);
            }
        } else if (slot[i]) {
            bios_free(slot[i]);
            slot[i] = 0;
        } else {
            slot[i] = bios_malloc(n);
            size[i] = n;
            if (slot[i])
                fill(slot[i], n, (u8)i);
            else
                failed++;
        }
    }
    for (int i = 0; i < SLOTS; i++) {
        if (slot[i] && !intact(slot[i], size[i], (u8)i))
            lost++;
        bios_free(slot[i]);
    }
    kt_expect("churn keeps contents", lost, 0);
    kt_expect("churn found room", failed, 0);
    kt_expect("churn leaves the heap whole", largest(), whole);
}

int main(void)
{
    kt_begin("heap");
    basics();
    reallocs();
    churn();
    /* a heap too small to hold a block gives nothing */
    bios_init_heap(arena, 8);
    kt_expect("tiny heap", (u32)bios_malloc(1), 0);
    return kt_done();
}
