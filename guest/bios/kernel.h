/* What the kernel's units share: the kernel variables at 0x100-0x1FF that
   programs and the machine read, the control blocks in the console's
   layouts (TCB, EvCB, the interrupt chain's entries), register access and
   the entry points of each unit. All kernel state lives in BSS outside the
   kernel window; each unit keeps its own in one record. */
#ifndef KV_KERNEL_H
#define KV_KERNEL_H

#include "layout.h"

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;

#define IO32(a) (*(volatile u32*)(a))
#define IO16(a) (*(volatile u16*)(a))
#define IO8(a) (*(volatile u8*)(a))
#define I_STAT IO32(0xBF801070)
#define I_MASK IO32(0xBF801074)
#define RAM32(a) (*(volatile u32*)(0xA0000000u | (a)))
#define KSEG0(p) (0x80000000u | (u32)(p))

/* interrupt lines */
#define IRQ_VBLANK 0x001u
#define IRQ_CDROM 0x004u
#define IRQ_RCNT0 0x010u
#define IRQ_SIO0 0x080u

/* ---- threads: the 192-byte thread control block ---- */
#define TCB_FREE 0x1000u
#define TCB_USED 0x4000u
#define TCB_HANDLE 0xFF000000u
typedef struct {
    u32 status, mode;
    u32 r[32];
    u32 epc, hi, lo, sr, cause;
    u32 unused[9];
} Tcb;

/* ---- events: the 28-byte event control block ---- */
#define EV_FREE 0x0000u
#define EV_DISABLED 0x1000u
#define EV_ENABLED 0x2000u
#define EV_READY 0x4000u
#define EV_MODE_CALL 0x1000u
#define EV_MODE_READY 0x2000u
#define EV_HANDLE 0xF1000000u
typedef struct {
    u32 cls, status, spec, mode, func, unused[2];
} Evcb;

/* event classes and specs the kernel delivers */
#define EVC_EXCEPTION 0xF0000010u
#define EVC_HWCARD 0xF0000011u
#define EVC_RCNT(n) (0xF2000000u + (n)) /* 3: VBlank */
#define EVC_SWCARD 0xF4000001u
#define EVS_INTERRUPT 0x0002u
#define EVS_IOE 0x0004u
#define EVS_TIMEOUT 0x0100u
#define EVS_GENERAL 0x1000u
#define EVS_NEWCARD 0x2000u
#define EVS_SYSCALL 0x4000u
#define EVS_ERROR 0x8000u

/* ---- the interrupt chain: an entry SysEnqIntRP links ---- */
typedef struct IntRp {
    struct IntRp* next;
    u32 (*handler)(u32 verdict); /* called when the verifier answered nonzero */
    u32 (*verifier)(void);
    u32 unused;
} IntRp;

/* interrupts off (SR.IEc) around a change the handlers must not see half
   done; the old SR back */
static inline u32 k_irq_off(void)
{
    u32 sr;
    __asm__ volatile("mfc0 %0, $12\n\tnop" : "=r"(sr));
    __asm__ volatile("mtc0 %0, $12" : : "r"(sr & ~1u));
    return sr;
}

static inline void k_irq_restore(u32 sr) { __asm__ volatile("mtc0 %0, $12" : : "r"(sr)); }

/* ---- k_conf.c: configuration and kernel memory ---- */
void k_conf_init(void);
int k_set_conf(u32 events, u32 tcbs, u32 stack);
void k_get_conf(u32* events, u32* tcbs, u32* stack);
void* k_alloc(u32 size);
void k_free(void* p);
void k_init_memory(u32 addr, u32 size);
Tcb* k_current_tcb(void);
Tcb* k_tcb_table(u32* count);
Evcb* k_evcb_table(u32* count);

/* ---- k_exc.c: the exception handler's chain ---- */
void k_exc_init(void);
int k_enq_intrp(u32 prio, IntRp* e);
int k_deq_intrp(u32 prio, IntRp* e);
/* I_STAT & I_MASK when the exception began: what the kernel's own
   handlers act on, whichever of them acknowledged a line first */
u32 k_irq_pending(void);

/* ---- k_event.c ---- */
int k_deliver_event(u32 cls, u32 spec);

/* ---- k_rcnt.c, k_sio.c: drivers the chain calls ---- */
void k_rcnt_enqueue(u32 prio);
void k_sio_init(void);

/* ---- k_sys.c ---- */
int k_putchar(int c);
void k_print(const char* s);
void k_print_hex(u32 v, int digits);
void k_park(void) __attribute__((noreturn));

/* ---- kernel_entry.S ---- */
void k_return_from_exception(void) __attribute__((noreturn));
void k_exception_exit(void) __attribute__((noreturn));
void k_event_call(u32 func);
void k_change_thread_sub(Tcb* target);
void k_exit_now(int code);
extern u32 k_custom_exit; /* the buffer HookEntryInt named, 0: the default exit */

#endif
