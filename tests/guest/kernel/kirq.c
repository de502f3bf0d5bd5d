/* Interrupts as a program takes them over: its own dispatcher installed
   with HookEntryInt counts VBlanks (with the kernel told not to
   acknowledge them first: ChangeClearRCnt(3, 0)), an entry of its own in
   the interrupt chain (SysEnqIntRP) runs before the kernel's and leaves
   again (SysDeqIntRP), critical sections hold interrupts back, ResetEntryInt
   gives the exit back to the kernel, a system call the kernel has no
   function for delivers its event, one the program's own chain entry
   serves never reaches the kernel's, and an entry of the program's own can
   step past a reserved instruction. */
#include "kcalls.h"
#include "ktest.h"

static ExitBuffer g_hook;
static u32 g_hook_stack[256];
static volatile u32 g_hook_calls, g_hook_vblanks;
static volatile u32 g_chain_verdicts, g_chain_handled, g_chain_saw_pending;
static volatile u32 g_order, g_chain_order, g_hook_order;

/* the custom exit: entered after the chain, still in the exception */
static void hook(void)
{
    g_hook_calls++;
    g_hook_order = ++g_order;
    if (I_STAT & I_MASK & 1u) {
        g_hook_vblanks++;
        I_STAT = ~1u;
    }
    ReturnFromException();
}

/* answers 0x55 while VBlank is pending; counts the VBlank interrupts it
   saw either way (the root-counter-3 handler acknowledges it only when
   told to) */
static u32 chain_verifier(void)
{
    g_chain_verdicts++;
    g_chain_order = ++g_order;
    const u32 pending = I_STAT & I_MASK & 1u;
    g_chain_saw_pending = pending;
    return pending ? 0x55u : 0;
}

static u32 chain_handler(u32 verdict)
{
    g_chain_handled = verdict;
    return 0;
}

/* a handler event on VBlank (delivered whichever handler acknowledges it)
   tells the chain's runs apart from those of other interrupts */
static volatile u32 g_frames;
static void on_frame(void) { g_frames++; }

static void wait_chain(u32 n)
{
    const u32 want = g_frames + n;
    for (u32 guard = 0; g_frames < want && guard < 40000000u; guard++)
        ;
}

static IntRp g_entry = {0, chain_handler, chain_verifier, 0};

/* an entry that serves a system call of its own before the kernel's: it
   finds the call in the current TCB, answers in its v0 and returns past
   the SYSCALL itself */
#define OWN_CALL 0x30
static volatile u32 g_own_calls;

static u32 own_verifier(void)
{
    const Tcb* t = current_tcb();
    return ((t->cause >> 2) & 0x1F) == 8 && t->r[4] == OWN_CALL;
}

static u32 own_handler(u32 verdict)
{
    Tcb* t = current_tcb();
    g_own_calls++;
    t->r[2] = 0x1234u;
    t->epc += 4;
    ReturnFromException();
    return 0;
}

static IntRp g_own = {0, own_handler, own_verifier, 0};

/* an entry that deals with reserved instructions: it steps past them */
static volatile u32 g_ri_taken, g_ri_epc;

static u32 ri_verifier(void) { return ((current_tcb()->cause >> 2) & 0x1F) == 10; }

static u32 ri_handler(u32 verdict)
{
    Tcb* t = current_tcb();
    g_ri_taken++;
    g_ri_epc = t->epc;
    t->epc += 4;
    ReturnFromException();
    return 0;
}

static IntRp g_ri = {0, ri_handler, ri_verifier, 0};

static void wait_hook_vblanks(u32 n)
{
    const u32 want = g_hook_vblanks + n;
    for (u32 guard = 0; g_hook_vblanks < want && guard < 40000000u; guard++)
        ;
}

static void hook_install(void)
{
    g_hook.ra = (u32)hook;
    g_hook.sp = (u32)&g_hook_stack[252];
    g_hook.fp = g_hook.sp;
    __asm__ volatile("sw $gp, %0" : "=m"(g_hook.gp));
    HookEntryInt(&g_hook);
}

int main(void)
{
    kt_begin("irq");
    const u32 frame_ev = OpenEvent(0xF2000003u, 2, 0x1000, on_frame);
    EnableEvent(frame_ev);

    /* the kernel acknowledges VBlank by default: the hook never sees it */
    kt_expect("clear rcnt3 was on", (u32)ChangeClearRCnt(3, 1), 1);
    hook_install();
    spin(2000000);
    kt_expect("hook called", g_hook_calls > 0, 1);
    kt_expect("hook saw no VBlank", g_hook_vblanks, 0);

    /* told not to, the kernel leaves VBlank to the hook */
    kt_expect("clear rcnt3 old", (u32)ChangeClearRCnt(3, 0), 1);
    wait_hook_vblanks(5);
    kt_expect("hook counts VBlanks", g_hook_vblanks >= 5, 1);

    /* our chain entry runs before the exit and hands its verdict to its
       handler; at priority 0 it comes before the kernel's root-counter
       handlers (priority 1), at 3 after them: with their acknowledge on,
       VBlank is then already taken */
    static const struct {
        const char* what;
        u32 prio, rcnt_clears, pending;
    } k_prios[] = {
        {"priority 0", 0, 0, 1},
        {"priority 0 before the kernel's", 0, 1, 1},
        {"priority 3 after the kernel's", 3, 1, 0},
        {"priority 3, kernel told not to", 3, 0, 1},
    };
    for (u32 i = 0; i < sizeof k_prios / sizeof k_prios[0]; i++) {
        ChangeClearRCnt(3, k_prios[i].rcnt_clears);
        g_chain_handled = 0;
        g_chain_saw_pending = 2;
        kt_expect("enqueue", (u32)SysEnqIntRP(k_prios[i].prio, &g_entry), 1);
        wait_chain(2);
        kt_expect(k_prios[i].what, g_chain_saw_pending, k_prios[i].pending);
        kt_expect("chain handler verdict", g_chain_handled, k_prios[i].pending ? 0x55u : 0);
        kt_expect("chain before the hook", g_chain_order < g_hook_order, 1);
        kt_expect("dequeue", (u32)SysDeqIntRP(k_prios[i].prio, &g_entry), 1);
        kt_expect("dequeue again", (u32)SysDeqIntRP(k_prios[i].prio, &g_entry), 0);
    }
    ChangeClearRCnt(3, 0);
    const u32 verdicts = g_chain_verdicts;
    wait_hook_vblanks(2);
    kt_expect("chain entry gone", g_chain_verdicts, verdicts);

    /* a critical section holds interrupts back; entered twice it answers 0 */
    kt_expect("enter critical", (u32)EnterCriticalSection(), 1);
    kt_expect("SR without IEc", get_sr() & 1u, 0);
    const u32 held = g_hook_calls;
    spin(2000000);
    kt_expect("nothing taken inside", g_hook_calls, held);
    kt_expect("enter critical again", (u32)EnterCriticalSection(), 0);
    ExitCriticalSection();
    kt_expect("SR with IEc and IM2", get_sr() & 0x401u, 0x401u);
    wait_hook_vblanks(1);
    kt_expect("taken after the section", g_hook_calls > held, 1);

    /* back to the kernel's exit: the hook is no longer entered */
    ChangeClearRCnt(3, 1);
    ResetEntryInt();
    const u32 calls = g_hook_calls;
    spin(2000000);
    kt_expect("default exit", g_hook_calls, calls);

    /* a system call with no function: its event */
    const u32 ev = OpenEvent(0xF0000010u, 0x4000, 0x2000, 0);
    EnableEvent(ev);
    SystemCall(0x20);
    kt_expect("syscall event", (u32)TestEvent(ev), 1);

    /* a system call served by the program's own chain entry; the kernel
       still serves the others */
    kt_expect("own entry", (u32)SysEnqIntRP(0, &g_own), 1);
    kt_expect("own call answered", (u32)SystemCall(OWN_CALL), 0x1234u);
    kt_expect("own call served once", g_own_calls, 1);
    kt_expect("own call: no kernel event", (u32)TestEvent(ev), 0);
    SystemCall(0x20);
    kt_expect("other calls still the kernel's", (u32)TestEvent(ev), 1);
    kt_expect("own entry not called for them", g_own_calls, 1);
    SysDeqIntRP(0, &g_own);
    CloseEvent(ev);

    /* a reserved instruction the program's own entry steps past */
    SysEnqIntRP(0, &g_ri);
    reserved_instruction();
    reserved_instruction();
    kt_expect("reserved instruction taken", g_ri_taken, 2);
    kt_expect("reserved instruction epc", g_ri_epc & 0x1FFFFFFFu, (u32)reserved_word & 0x1FFFFFFFu);
    kt_expect("interrupts on after it", get_sr() & 0x401u, 0x401u);
    SysDeqIntRP(0, &g_ri);
    return kt_done();
}
