/* The exception handler's C side: the interrupt chain (four priorities,
   0 first, each list in the order SysEnqIntRP left it: the newest first),
   the system calls the chain's priority-0 handler serves, the exits
   HookEntryInt and ResetEntryInt choose, and what happens to an exception
   nobody resolves. kernel_entry.S has already put the interrupted context
   into the current TCB when k_exception runs. */
#include "kernel.h"

typedef struct {
    IntRp* head;
    u32 unused;
} ExcbHead;

u32 k_exc_stack[KV_EXC_STACK_BYTES / 4];
u32 k_custom_exit;

static struct {
    ExcbHead excb[4];
    u32 pending;
    IntRp syscall;
} k;

u32 k_irq_pending(void) { return k.pending; }

int k_deq_intrp(u32 prio, IntRp* e)
{
    if (prio > 3 || !e)
        return 0;
    for (IntRp** at = &k.excb[prio].head; *at; at = &(*at)->next)
        if (*at == e) {
            *at = e->next;
            e->next = 0;
            return 1;
        }
    return 0;
}

int k_enq_intrp(u32 prio, IntRp* e)
{
    if (prio > 3 || !e)
        return 0;
    k_deq_intrp(prio, e); /* an entry is in a list once */
    e->next = k.excb[prio].head;
    k.excb[prio].head = e;
    return 1;
}

/* ---- system calls: priority 0 ---- */

static u32 syscall_verifier(void)
{
    const Tcb* t = k_current_tcb();
    return ((t->cause >> 2) & 0x1F) == 8;
}

/* The call's number in a0. The thread resumes after the SYSCALL with the
   SR its TCB holds: the critical-section calls change IEp and IM2 there,
   which the return's rfe makes current. Change-thread makes the target
   current, and the return resumes the target. */
static u32 syscall_handler(u32 verdict)
{
    Tcb* t = k_current_tcb();
    t->epc += 4;
    switch (t->r[4]) {
    case 1:
        t->r[2] = (t->sr & 0x404u) == 0x404u;
        t->sr &= ~0x404u;
        break;
    case 2:
        t->sr |= 0x404u;
        break;
    case 3: {
        u32 count;
        Tcb* table = k_tcb_table(&count);
        Tcb* target = (Tcb*)t->r[5];
        const u32 off = (u32)target - KSEG0(table);
        t->r[2] = 1;
        if (off < count * sizeof(Tcb) && off % sizeof(Tcb) == 0 && target->status == TCB_USED)
            RAM32(RAM32(KV_VAR_PCB) & 0x1FFFFFFFu) = (u32)target;
        break;
    }
    default:
        k_deliver_event(EVC_EXCEPTION, EVS_SYSCALL);
        break;
    }
    k_return_from_exception();
}

void k_exc_init(void)
{
    RAM32(KV_VAR_EXCB) = KSEG0(k.excb);
    RAM32(KV_VAR_EXCB_SIZE) = sizeof k.excb;
    k.syscall.verifier = syscall_verifier;
    k.syscall.handler = syscall_handler;
    k_enq_intrp(0, &k.syscall);
}

/* C0h 01h */
int k_enqueue_syscall_handler(u32 prio) { return k_enq_intrp(prio, &k.syscall); }

/* A0h 40h: an exception nothing resolved (not an interrupt, not a system
   call). The console locks up here; this thread stops in a loop of the
   kernel with interrupts on, so the machine goes on and says why. */
void k_unresolved_exception(void)
{
    Tcb* t = k_current_tcb();
    k_print("kelvanite bios: unresolved exception ");
    k_print_hex((t->cause >> 2) & 0x1F, 2);
    k_print(" at ");
    k_print_hex(t->epc, 8);
    k_putchar('\n');
    t->epc = (u32)k_park;
    t->sr |= 0x404u;
    k_return_from_exception();
}

/* Runs the chain; an exception the chain left unresolved ends here. */
void k_exception(void)
{
    k.pending = I_STAT & I_MASK;
    for (u32 prio = 0; prio < 4; prio++)
        for (IntRp* e = k.excb[prio].head; e;) {
            IntRp* next = e->next; /* a handler may take itself out */
            const u32 v = e->verifier ? e->verifier() : 0;
            if (v && e->handler)
                e->handler(v);
            e = next;
        }
    const u32 code = (k_current_tcb()->cause >> 2) & 0x1F;
    if (code != 0) {
        k_deliver_event(EVC_EXCEPTION, EVS_GENERAL);
        k_unresolved_exception();
    }
}

/* B0h 19h HookEntryInt (SetCustomExitFromException), B0h 18h
   ResetEntryInt (SetDefaultExitFromException) */
void k_hook_entry_int(u32 buffer) { k_custom_exit = buffer; }
void k_reset_entry_int(void) { k_custom_exit = 0; }
