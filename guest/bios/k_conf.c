/* The kernel's configuration and memory: SetConf/GetConf (the shell applies
   SYSTEM.CNF's EVENT, TCB and STACK through them), the kernel heap the
   event and thread tables come from (SysMalloc, SysFree, SysInitMemory),
   the process block and the kernel variables that point at all of it. As
   on the console, SetConf starts the heap and both tables afresh: events
   and threads opened before it are gone. */
#include "kernel.h"

#define HEAP_BYTES 0x2000
#define DEFAULT_EVENTS 16
#define DEFAULT_TCBS 4
#define DEFAULT_STACK 0x801FFF00u

/* a heap block: its size in bytes with the header, bit 0 set while in use */
typedef struct {
    u32 size;
} Block;

static struct {
    u32 heap[HEAP_BYTES / 4];
    u8* heap_lo;
    u8* heap_hi;
    u32 pcb; /* the process block: the current TCB's address */
    Tcb* tcbs;
    Evcb* evcbs;
    u32 tcb_count, evcb_count, stack;
} k;

void k_init_memory(u32 addr, u32 size)
{
    u8* lo = (u8*)((addr + 3) & ~3u);
    u8* hi = (u8*)((addr + size) & ~3u);
    k.heap_lo = lo;
    k.heap_hi = hi;
    if (hi - lo >= (int)sizeof(Block))
        ((Block*)lo)->size = (u32)(hi - lo);
    else
        k.heap_hi = lo;
}

/* first fit; a free block's size is even, a used one's odd */
void* k_alloc(u32 size)
{
    const u32 want = ((size + 3) & ~3u) + sizeof(Block);
    if (size == 0 || size > HEAP_BYTES * 64u)
        return 0;
    for (u8* p = k.heap_lo; p < k.heap_hi;) {
        Block* b = (Block*)p;
        const u32 bsize = b->size & ~1u;
        if (bsize == 0)
            break;
        if (!(b->size & 1)) {
            /* join the free blocks that follow */
            for (u8* q = p + bsize; q < k.heap_hi && !(((Block*)q)->size & 1) && ((Block*)q)->size;
                 q = p + (b->size & ~1u))
                b->size += ((Block*)q)->size;
            const u32 have = b->size;
            if (have >= want) {
                if (have - want >= sizeof(Block) + 4) {
                    ((Block*)(p + want))->size = have - want;
                    b->size = want | 1u;
                } else {
                    b->size = have | 1u;
                }
                return b + 1;
            }
        }
        p += b->size & ~1u;
    }
    return 0;
}

void k_free(void* ptr)
{
    u8* p = (u8*)ptr - sizeof(Block);
    if (!ptr || p < k.heap_lo || p >= k.heap_hi)
        return;
    ((Block*)p)->size &= ~1u;
}

static void clear(void* p, u32 bytes)
{
    for (u32* w = p; bytes >= 4; bytes -= 4)
        *w++ = 0;
}

/* The tables afresh: the first TCB is the running thread. Counts the heap
   cannot hold shrink to what fits. */
int k_set_conf(u32 events, u32 tcbs, u32 stack)
{
    const u32 sr = k_irq_off();
    k_init_memory((u32)k.heap, sizeof k.heap);
    if (tcbs < 1)
        tcbs = 1;
    while (tcbs > 1 && tcbs * sizeof(Tcb) > HEAP_BYTES / 2)
        tcbs--;
    while (events > 1 && events * sizeof(Evcb) > HEAP_BYTES / 2 - 16)
        events--;
    k.evcbs = k_alloc(events * sizeof(Evcb));
    k.tcbs = k_alloc(tcbs * sizeof(Tcb));
    k.evcb_count = k.evcbs ? events : 0;
    k.tcb_count = tcbs;
    k.stack = stack;
    clear(k.evcbs, events * sizeof(Evcb));
    clear(k.tcbs, tcbs * sizeof(Tcb));
    for (u32 i = 0; i < tcbs; i++)
        k.tcbs[i].status = TCB_FREE;
    k.tcbs[0].status = TCB_USED;
    k.pcb = KSEG0(&k.tcbs[0]);
    RAM32(KV_VAR_PCB) = KSEG0(&k.pcb);
    RAM32(KV_VAR_PCB_SIZE) = sizeof k.pcb;
    RAM32(KV_VAR_TCB) = KSEG0(k.tcbs);
    RAM32(KV_VAR_TCB_SIZE) = tcbs * sizeof(Tcb);
    RAM32(KV_VAR_EVCB) = KSEG0(k.evcbs);
    RAM32(KV_VAR_EVCB_SIZE) = k.evcb_count * sizeof(Evcb);
    k_irq_restore(sr);
    return 1;
}

void k_get_conf(u32* events, u32* tcbs, u32* stack)
{
    if (events)
        *events = k.evcb_count;
    if (tcbs)
        *tcbs = k.tcb_count;
    if (stack)
        *stack = k.stack;
}

void k_conf_init(void) { k_set_conf(DEFAULT_EVENTS, DEFAULT_TCBS, DEFAULT_STACK); }

/* the current thread as the process block names it (a program may move it) */
Tcb* k_current_tcb(void) { return (Tcb*)(*(volatile u32*)RAM32(KV_VAR_PCB)); }

Tcb* k_tcb_table(u32* count)
{
    *count = k.tcb_count;
    return k.tcbs;
}

Evcb* k_evcb_table(u32* count)
{
    *count = k.evcb_count;
    return k.evcbs;
}

/* C0h 04h/05h: the first free block of each table, -1 when none */
int k_free_evcb_slot(void)
{
    for (u32 i = 0; i < k.evcb_count; i++)
        if (k.evcbs[i].status == EV_FREE)
            return (int)i;
    return -1;
}

int k_free_tcb_slot(void)
{
    for (u32 i = 0; i < k.tcb_count; i++)
        if (k.tcbs[i].status != TCB_USED)
            return (int)i;
    return -1;
}
