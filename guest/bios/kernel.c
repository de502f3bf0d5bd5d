/* The kernel of the stand-in BIOS: the calls our guest programs use (TTY
   output, events, exit), the VBlank interrupt service, and the call tables
   with the console's A0/B0/C0 function numbers (ROM code fills the entries
   it serves after the copy: kv_lib_install). All kernel data lives in BSS
   outside the kernel window. */
#include "layout.h"

typedef unsigned int u32;
typedef unsigned char u8;

#define IO32(a) (*(volatile u32*)(a))
#define I_STAT IO32(0xBF801070)
#define I_MASK IO32(0xBF801074)
/* Serial TTY transmit register of the expansion-2 DUART. */
#define TTY_TX (*(volatile u8*)0xBF802023)
#define RAM32(a) (*(volatile u32*)(0xA0000000u | (a)))

#define EV_COUNT 16
#define EV_FREE 0x0000u
#define EV_DISABLED 0x1000u
#define EV_ENABLED 0x2000u
#define EV_READY 0x4000u
#define EV_MODE_CALL 0x1000u
#define EV_MODE_READY 0x2000u
#define EV_HANDLE 0xF1000000u
#define EV_CLASS_VBLANK 0xF2000003u /* root counter 3 */

/* Event control block, the console's 28-byte layout. */
typedef struct {
    volatile u32 cls, status, spec, mode, handler, unused[2];
} Event;

Event k_events[EV_COUNT];
u32 k_exc_save[32];
u32 k_exc_stack[256];
volatile u32 k_vblank_count;
extern u32 __kbss_start[], __kbss_end[];

void a0_entry(void);
void b0_entry(void);
void c0_entry(void);
void exc_entry(void);
void k_exit_now(int code);

void kernel_init(void)
{
    for (u32* p = __kbss_start; p < __kbss_end; p++)
        *p = 0;
    /* where the kernel keeps its event table, as on the console */
    RAM32(0x120) = 0x80000000u | (u32)k_events;
    RAM32(0x124) = sizeof k_events;
    RAM32(0x108) = 0; /* no thread table: a single thread */
}

int k_putchar(int c)
{
    TTY_TX = (u8)c;
    return c;
}

int k_puts(const char* s)
{
    while (*s)
        k_putchar(*s++);
    k_putchar('\n');
    return 0;
}

static Event* event_of(u32 handle)
{
    const u32 i = handle & 0xFFFFu;
    return (handle & 0xFFFF0000u) == EV_HANDLE && i < EV_COUNT ? &k_events[i] : 0;
}

u32 k_open_event(u32 cls, u32 spec, u32 mode, u32 handler)
{
    for (u32 i = 0; i < EV_COUNT; i++) {
        Event* e = &k_events[i];
        if (e->status == EV_FREE) {
            e->cls = cls;
            e->spec = spec;
            e->mode = mode;
            e->handler = handler;
            e->status = EV_DISABLED;
            return EV_HANDLE | i;
        }
    }
    return 0xFFFFFFFFu;
}

int k_close_event(u32 h)
{
    Event* e = event_of(h);
    if (e)
        e->status = EV_FREE;
    return e != 0;
}

static int set_status(u32 h, u32 status)
{
    Event* e = event_of(h);
    if (e && e->status != EV_FREE)
        e->status = status;
    return 1;
}

int k_enable_event(u32 h) { return set_status(h, EV_ENABLED); }
int k_disable_event(u32 h) { return set_status(h, EV_DISABLED); }

int k_test_event(u32 h)
{
    Event* e = event_of(h);
    if (e && e->status == EV_READY) {
        e->status = EV_ENABLED;
        return 1;
    }
    return 0;
}

/* Waits until the event is ready; an event that is not enabled never
   becomes ready and answers 0 at once. */
int k_wait_event(u32 h)
{
    Event* e = event_of(h);
    if (!e)
        return 0;
    for (;;) {
        const u32 s = e->status;
        if (s == EV_READY) {
            e->status = EV_ENABLED;
            return 1;
        }
        if (s != EV_ENABLED)
            return 0;
    }
}

int k_deliver_event(u32 cls, u32 spec)
{
    for (u32 i = 0; i < EV_COUNT; i++) {
        Event* e = &k_events[i];
        if (e->status != EV_ENABLED || e->cls != cls || e->spec != spec)
            continue;
        if (e->mode == EV_MODE_READY)
            e->status = EV_READY;
        else if (e->mode == EV_MODE_CALL && e->handler)
            ((void (*)(void))e->handler)();
    }
    return 0;
}

int k_unimplemented(void) { return -1; }

/* Interrupt service: acknowledge what is pending and enabled; VBlank
   counts and delivers the root-counter-3 event. */
void k_irq(void)
{
    const u32 pending = I_STAT & I_MASK;
    I_STAT = ~pending;
    if (pending & 1) {
        k_vblank_count++;
        k_deliver_event(EV_CLASS_VBLANK, 2);
    }
}

typedef u32 Slot;
#define FN(f) ((Slot)(f))
#define ALL(n) [0 ...(n) - 1] = FN(k_unimplemented)

__attribute__((section(".ktables.0"), used)) const Slot k_header[8] = {
    FN(a0_entry), FN(b0_entry), FN(c0_entry), FN(exc_entry), FN(kernel_init),
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverride-init"
__attribute__((section(".ktables.1"), used)) const Slot a0_table[KV_A0_COUNT] = {
    ALL(KV_A0_COUNT),
    [0x06] = FN(k_exit_now),
    [0x3C] = FN(k_putchar),
    [0x3E] = FN(k_puts),
};
__attribute__((section(".ktables.2"), used)) const Slot b0_table[KV_B0_COUNT] = {
    ALL(KV_B0_COUNT),
    [0x07] = FN(k_deliver_event),
    [0x08] = FN(k_open_event),
    [0x09] = FN(k_close_event),
    [0x0A] = FN(k_wait_event),
    [0x0B] = FN(k_test_event),
    [0x0C] = FN(k_enable_event),
    [0x0D] = FN(k_disable_event),
    [0x38] = FN(k_exit_now),
    [0x3D] = FN(k_putchar),
    [0x3F] = FN(k_puts),
};
__attribute__((section(".ktables.3"), used)) const Slot c0_table[KV_C0_COUNT] = {
    ALL(KV_C0_COUNT),
};
#pragma GCC diagnostic pop
