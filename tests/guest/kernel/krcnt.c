/* Root counters: each counter set to interrupt at a target delivers its
   event (class 0xF2000000 + n, spec 2) once started and no more once
   stopped, counts up from ResetRCnt, and a handler event on a counter is
   called per interrupt; counter 3 is VBlank. */
#include "kcalls.h"
#include "ktest.h"

#define RCNT(n) (0xF2000000u + (n))
#define RC_SYSCLOCK 0x0001u
#define RC_INTR 0x1000u

typedef struct {
    const char* what;
    u32 counter, target, mode;
} Case;

/* counters 0 and 1 on the system clock, counter 2 on its own clock */
static const Case k_cases[] = {
    {"counter 0", 0, 0x4000, RC_INTR | RC_SYSCLOCK},
    {"counter 1", 1, 0x4000, RC_INTR | RC_SYSCLOCK},
    {"counter 2", 2, 0x8000, RC_INTR},
    {"counter 2 sysclock", 2, 0x2000, RC_INTR | RC_SYSCLOCK},
};

static volatile u32 g_calls;
static void on_interrupt(void) { g_calls++; }

int main(void)
{
    kt_begin("rcnt");
    for (u32 i = 0; i < sizeof k_cases / sizeof k_cases[0]; i++) {
        const Case* c = &k_cases[i];
        const u32 ev = OpenEvent(RCNT(c->counter), 2, 0x2000, 0);
        EnableEvent(ev);
        kt_expect(c->what, (u32)SetRCnt(RCNT(c->counter), c->target, c->mode), 1);
        kt_expect("start", (u32)StartRCnt(RCNT(c->counter)), 1);
        kt_expect("line on after start", I_MASK & (0x10u << c->counter), 0x10u << c->counter);
        u32 waits = 0;
        for (int k = 0; k < 3; k++)
            waits += (u32)WaitEvent(ev);
        kt_expect(c->what, waits, 3);
        /* the counter counts: from 0 after a reset, below its target */
        ResetRCnt(RCNT(c->counter));
        const u32 v = (u32)GetRCnt(RCNT(c->counter));
        kt_expect("count after reset below target", v < c->target, 1);
        kt_expect("stop", (u32)StopRCnt(RCNT(c->counter)), 1);
        spin(100000);
        TestEvent(ev);
        spin(300000);
        kt_expect("stopped: no event", (u32)TestEvent(ev), 0);
        CloseEvent(ev);
    }

    /* a handler event on counter 2, called per interrupt */
    const u32 hv = OpenEvent(RCNT(2), 2, 0x1000, on_interrupt);
    EnableEvent(hv);
    SetRCnt(RCNT(2), 0x1000, RC_INTR | RC_SYSCLOCK);
    StartRCnt(RCNT(2));
    spin(400000);
    StopRCnt(RCNT(2));
    kt_expect("handler called", g_calls >= 3, 1);
    CloseEvent(hv);

    /* counter 3 is VBlank: started and stopped through its line */
    kt_expect("vblank stop", (u32)StopRCnt(RCNT(3)), 1);
    kt_expect("vblank line off", I_MASK & 1u, 0);
    kt_expect("vblank start", (u32)StartRCnt(RCNT(3)), 1);
    kt_expect("vblank line on", I_MASK & 1u, 1);
    kt_expect("set vblank refused", (u32)SetRCnt(RCNT(3), 1, RC_INTR), 0);
    kt_expect("no counter 4", (u32)StartRCnt(RCNT(4)), 0);
    kt_expect("clear flag old", (u32)ChangeClearRCnt(2, 0), 1);
    kt_expect("clear flag now", (u32)ChangeClearRCnt(2, 1), 0);
    return kt_done();
}
