/* Threads: a second thread on its own stack runs when changed to, keeps its
   place between changes, sees its own registers while the first keeps its
   callee-saved ones, and takes VBlank events like the first; a closed
   thread cannot be changed to, and the table (TCB = 4) runs full. */
#include "kcalls.h"
#include "ktest.h"

#define MAIN_THREAD 0xFF000000u

static u32 g_stack[512];
static volatile u32 g_rounds, g_thread_sp, g_thread_gp, g_vblank_ok;
static u32 g_vblank_event;

static u32 get_sp(void)
{
    u32 sp;
    __asm__ volatile("move %0, $sp" : "=r"(sp));
    return sp;
}

static u32 get_gp(void)
{
    u32 gp;
    __asm__ volatile("move %0, $gp" : "=r"(gp));
    return gp;
}

static void thread_main(void)
{
    g_thread_sp = get_sp();
    g_thread_gp = get_gp();
    for (;;) {
        g_rounds++;
        if (g_rounds == 2)
            g_vblank_ok = (u32)WaitEvent(g_vblank_event);
        ChangeThread(MAIN_THREAD);
    }
}

int main(void)
{
    kt_begin("threads");
    g_vblank_event = OpenEvent(0xF2000003u, 2, 0x2000, 0);
    EnableEvent(g_vblank_event);

    const u32 top = (u32)&g_stack[508];
    const u32 t = OpenThread(thread_main, top, 0x12345678u);
    kt_expect("handle form", t & 0xFFFF0000u, 0xFF000000u);
    kt_expect("handle index", t & 0xFFFFu, 1);
    const u32 tcb = KVAR(0x110) + 192 * (t & 0xFFFFu);
    kt_expect("tcb in use", IO32(tcb), 0x4000);
    kt_expect("tcb sp", IO32(tcb + 8 + 4 * 29), top);
    kt_expect("tcb resume pc", IO32(tcb + 0x88), (u32)thread_main);

    /* callee-saved registers survive the round trips */
    register u32 s0 __asm__("$16") = 0xA5A50000u;
    register u32 s7 __asm__("$23") = 0x0000A5A5u;
    __asm__ volatile("" : "+r"(s0), "+r"(s7));
    for (u32 i = 1; i <= 3; i++) {
        kt_expect("change", (u32)ChangeThread(t), 1);
        kt_expect("rounds", g_rounds, i);
    }
    __asm__ volatile("" : "+r"(s0), "+r"(s7));
    kt_expect("s0 kept", s0, 0xA5A50000u);
    kt_expect("s7 kept", s7, 0x0000A5A5u);
    kt_expect("thread stack", g_thread_sp <= top && g_thread_sp > top - 256, 1);
    kt_expect("thread gp", g_thread_gp, 0x12345678u);
    kt_expect("thread waited for VBlank", g_vblank_ok, 1);
    kt_expect("back on the first thread", IO32(KVAR(0x108)), KVAR(0x110));

    /* changing to the running thread does nothing */
    kt_expect("change to self", (u32)ChangeThread(MAIN_THREAD), 1);
    kt_expect("rounds after self", g_rounds, 3);

    kt_expect("close", (u32)CloseThread(t), 1);
    kt_expect("tcb free", IO32(tcb), 0x1000);
    kt_expect("change to closed", (u32)ChangeThread(t), 0);
    kt_expect("rounds after closed", g_rounds, 3);

    /* three threads besides the first, then none */
    u32 opened = 0;
    for (int i = 0; i < 4; i++)
        if (OpenThread(thread_main, top, 0) != 0xFFFFFFFFu)
            opened++;
    kt_expect("threads until full", opened, 3);
    return kt_done();
}
