/* Events: the state of an event control block through each call (a table
   of steps, checked both by the calls' answers and in the block the kernel
   variable at 0x120 names), a handler called on delivery, delivery taken
   back, VBlank waited for, and a table that runs full. */
#include "kcalls.h"
#include "ktest.h"

#define USER_CLASS 0xF3000000u

typedef struct {
    u32 class_, status, spec, mode, func, unused[2];
} Evcb;

static volatile u32 g_handler_calls;
static void handler(void) { g_handler_calls++; }

static Evcb* block_of(u32 handle) { return (Evcb*)KVAR(0x120) + (handle & 0xFFFFu); }

enum { OP_ENABLE, OP_DISABLE, OP_DELIVER, OP_DELIVER_OTHER, OP_UNDELIVER, OP_TEST, OP_WAIT };

typedef struct {
    const char* what;
    u32 op, result, status;
} Step;

/* one ready-mode event through its states */
static const Step k_steps[] = {
    {"deliver while disabled", OP_DELIVER, 0, 0x1000},
    {"test while disabled", OP_TEST, 0, 0x1000},
    {"wait while disabled", OP_WAIT, 0, 0x1000},
    {"enable", OP_ENABLE, 1, 0x2000},
    {"test while enabled", OP_TEST, 0, 0x2000},
    {"deliver another spec", OP_DELIVER_OTHER, 0, 0x2000},
    {"deliver", OP_DELIVER, 0, 0x4000},
    {"undeliver", OP_UNDELIVER, 0, 0x2000},
    {"deliver again", OP_DELIVER, 0, 0x4000},
    {"test takes it", OP_TEST, 1, 0x2000},
    {"test once", OP_TEST, 0, 0x2000},
    {"deliver for wait", OP_DELIVER, 0, 0x4000},
    {"wait takes it", OP_WAIT, 1, 0x2000},
    {"disable", OP_DISABLE, 1, 0x1000},
};

static u32 run(u32 h, u32 op)
{
    switch (op) {
    case OP_ENABLE: return (u32)EnableEvent(h);
    case OP_DISABLE: return (u32)DisableEvent(h);
    case OP_DELIVER: return (u32)DeliverEvent(USER_CLASS, 0x10);
    case OP_DELIVER_OTHER: return (u32)DeliverEvent(USER_CLASS, 0x20);
    case OP_UNDELIVER: return (u32)UnDeliverEvent(USER_CLASS, 0x10);
    case OP_TEST: return (u32)TestEvent(h);
    default: return (u32)WaitEvent(h);
    }
}

int main(void)
{
    kt_begin("events");

    const u32 h = OpenEvent(USER_CLASS, 0x10, 0x2000, 0);
    kt_expect("handle form", h & 0xFFFF0000u, 0xF1000000u);
    Evcb* b = block_of(h);
    kt_expect("block class", b->class_, USER_CLASS);
    kt_expect("block spec", b->spec, 0x10);
    kt_expect("block mode", b->mode, 0x2000);
    kt_expect("block opened disabled", b->status, 0x1000);
    for (u32 i = 0; i < sizeof k_steps / sizeof k_steps[0]; i++) {
        const Step* s = &k_steps[i];
        kt_expect(s->what, run(h, s->op), s->result);
        kt_expect(s->what, b->status, s->status);
    }

    /* a handler event: called on each delivery while enabled, never ready */
    const u32 hc = OpenEvent(USER_CLASS, 0x40, 0x1000, handler);
    kt_expect("handler block func", block_of(hc)->func, (u32)handler);
    DeliverEvent(USER_CLASS, 0x40);
    kt_expect("handler not called while disabled", g_handler_calls, 0);
    EnableEvent(hc);
    DeliverEvent(USER_CLASS, 0x40);
    DeliverEvent(USER_CLASS, 0x40);
    kt_expect("handler called per delivery", g_handler_calls, 2);
    kt_expect("handler event stays enabled", block_of(hc)->status, 0x2000);
    kt_expect("handler event never ready", (u32)TestEvent(hc), 0);

    /* VBlank: the root counter 3 event, ready once per frame */
    const u32 vb = OpenEvent(0xF2000003u, 2, 0x2000, 0);
    EnableEvent(vb);
    u32 waits = 0;
    for (int i = 0; i < 4; i++)
        waits += (u32)WaitEvent(vb);
    kt_expect("vblank waits", waits, 4);

    /* closing frees the block: the next open takes it again */
    kt_expect("close", (u32)CloseEvent(h), 1);
    kt_expect("closed block free", b->status, 0);
    kt_expect("enable a closed event", (u32)EnableEvent(h), 1);
    kt_expect("closed stays closed", b->status, 0);
    const u32 again = OpenEvent(USER_CLASS, 0x80, 0x2000, 0);
    kt_expect("reopen takes the free block", again, h);

    /* the table (EVENT = 16 hexadecimal blocks) runs full */
    const u32 blocks = KVAR(0x124) / 28;
    u32 opened = 0, last = 0;
    for (u32 i = 0; i < blocks + 2; i++) {
        last = OpenEvent(USER_CLASS, 0x100, 0x2000, 0);
        if (last != 0xFFFFFFFFu)
            opened++;
    }
    kt_expect("full table", last, 0xFFFFFFFFu);
    kt_expect("blocks opened until full", opened, blocks - 3);
    return kt_done();
}
