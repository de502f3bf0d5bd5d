/* Root counters: SetRCnt, GetRCnt, StartRCnt, StopRCnt, ResetRCnt on the
   three hardware counters (counter 3 is VBlank), and their interrupt
   handlers in the chain (EnqueueTimerAndVblankIrqs): each delivers its
   counter's event (class 0xF2000000 + n, spec 2) and acknowledges the line
   unless ChangeClearRCnt turned that off. */
#include "kernel.h"

#define RCNT_VALUE(n) IO32(0xBF801100u + 0x10u * (n))
#define RCNT_MODE(n) IO32(0xBF801104u + 0x10u * (n))
#define RCNT_TARGET(n) IO32(0xBF801108u + 0x10u * (n))

/* SetRCnt's mode bits */
#define RC_SYSCLOCK 0x0001u /* counters 0, 1: the system clock, not their own */
#define RC_STOP 0x0010u     /* synchronised (gated) */
#define RC_INTR 0x1000u     /* interrupt at the target */

static struct {
    IntRp entry[4];
    u32 no_clear[4]; /* ChangeClearRCnt(n, 0) */
} k;

static u32 line_of(u32 n) { return n == 3 ? IRQ_VBLANK : IRQ_RCNT0 << n; }

/* the counter of a root-counter class, or 4 for none */
static u32 counter_of(u32 spec)
{
    const u32 n = spec - EVC_RCNT(0);
    return n < 4 ? n : 4;
}

/* B0h 02h: counting from 0 to the target, restarting there */
int k_set_rcnt(u32 spec, u32 target, u32 mode)
{
    const u32 n = counter_of(spec);
    if (n > 2)
        return 0;
    RCNT_MODE(n) = 0;
    RCNT_TARGET(n) = target & 0xFFFFu;
    u32 m = (mode & RC_STOP) ? 0x49u : 0x48u;
    if (!(mode & RC_SYSCLOCK))
        m |= 0x100u;
    if (mode & RC_INTR)
        m |= 0x10u;
    RCNT_MODE(n) = m;
    return 1;
}

int k_get_rcnt(u32 spec)
{
    const u32 n = counter_of(spec);
    return n > 2 ? 0 : (int)(RCNT_VALUE(n) & 0xFFFFu);
}

int k_start_rcnt(u32 spec)
{
    const u32 n = counter_of(spec);
    if (n > 3)
        return 0;
    I_MASK |= line_of(n);
    return 1;
}

int k_stop_rcnt(u32 spec)
{
    const u32 n = counter_of(spec);
    if (n > 3)
        return 0;
    I_MASK &= ~line_of(n);
    return 1;
}

int k_reset_rcnt(u32 spec)
{
    const u32 n = counter_of(spec);
    if (n > 2)
        return 0;
    RCNT_VALUE(n) = 0;
    return 1;
}

/* C0h 0Ah: whether counter n's handler acknowledges its line; the old
   setting back */
int k_change_clear_rcnt(u32 n, u32 flag)
{
    if (n > 3)
        return 0;
    const int old = !k.no_clear[n];
    k.no_clear[n] = !flag;
    return old;
}

static u32 verify(u32 n)
{
    return (k_irq_pending() & line_of(n)) ? n + 1 : 0;
}

static u32 verify0(void) { return verify(0); }
static u32 verify1(void) { return verify(1); }
static u32 verify2(void) { return verify(2); }
static u32 verify3(void) { return verify(3); }

static u32 handle(u32 verdict)
{
    const u32 n = verdict - 1;
    if (!k.no_clear[n])
        I_STAT = ~line_of(n);
    k_deliver_event(EVC_RCNT(n), EVS_INTERRUPT);
    return 0;
}

/* C0h 00h: the four handlers at one priority */
void k_rcnt_enqueue(u32 prio)
{
    static u32 (*const verifiers[4])(void) = {verify0, verify1, verify2, verify3};
    for (u32 n = 0; n < 4; n++) {
        k.entry[n].verifier = verifiers[n];
        k.entry[n].handler = handle;
        k_enq_intrp(prio, &k.entry[n]);
    }
}
