/* An exception nothing resolves: a reserved instruction with no entry of
   the program's to take it. The kernel says so on the TTY (the test's
   pattern) and parks the thread, which never goes past the instruction,
   while interrupts go on (the context they save shows interrupts on): a
   VBlank handler event makes the checks and ends the test. */
#include "kcalls.h"
#include "ktest.h"

static volatile u32 g_after, g_frames;
static Tcb* g_thread;
static u32 g_done;

static void on_frame(void)
{
    if (g_done || ++g_frames < 10)
        return;
    g_done = 1;
    kt_expect("stopped at the instruction", g_after, 0);
    kt_expect("interrupts go on in the parked thread", g_thread->sr & 0x404u, 0x404u);
    kt_done();
}

int main(void)
{
    kt_begin("exc");
    g_thread = current_tcb();
    const u32 ev = OpenEvent(0xF2000003u, 2, 0x1000, on_frame);
    EnableEvent(ev);
    reserved_instruction();
    g_after = 1;
    kt_expect("went on past an unresolved exception", 0, 1);
    return kt_done();
}
