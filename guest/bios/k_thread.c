/* Threads on the kernel's thread control blocks (the table SetConf made,
   the one the kernel variable at 0x110 names; the first is the thread that
   booted): OpenThread, CloseThread and ChangeThread, which switches
   through system call 3 (ChangeThreadSubFunction). A handle is
   0xFF000000 | index. */
#include "kernel.h"

/* the SR a new thread is stored with: popped at its start into
   interrupts on (IEc and IM2) */
#define NEW_THREAD_SR 0x404u

static Tcb* thread_of(u32 handle)
{
    u32 count;
    Tcb* t = k_tcb_table(&count);
    const u32 i = handle & 0xFFFFu;
    return (handle & 0xFFFF0000u) == TCB_HANDLE && i < count ? &t[i] : 0;
}

u32 k_open_thread(u32 pc, u32 sp, u32 gp)
{
    u32 count;
    Tcb* t = k_tcb_table(&count);
    for (u32 i = 0; i < count; i++) {
        Tcb* th = &t[i];
        if (th->status == TCB_USED)
            continue;
        for (u32 r = 0; r < 32; r++)
            th->r[r] = 0;
        th->mode = 0x1000;
        th->r[28] = gp;
        th->r[29] = sp;
        th->r[30] = sp;
        th->epc = pc;
        th->hi = th->lo = 0;
        th->sr = NEW_THREAD_SR;
        th->cause = 0;
        th->status = TCB_USED;
        return TCB_HANDLE | i;
    }
    return 0xFFFFFFFFu;
}

int k_close_thread(u32 handle)
{
    Tcb* th = thread_of(handle);
    if (th)
        th->status = TCB_FREE;
    return 1;
}

/* Runs the thread until something changes back to this one; 1 then, 0 for
   a handle that names no open thread. */
int k_change_thread(u32 handle)
{
    Tcb* th = thread_of(handle);
    if (!th || th->status != TCB_USED)
        return 0;
    k_change_thread_sub((Tcb*)KSEG0(th));
    return 1;
}
