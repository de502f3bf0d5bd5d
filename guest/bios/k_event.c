/* Events on the kernel's event control blocks (the table SetConf made, the
   one the kernel variable at 0x120 names): open, close, enable, disable,
   test, wait, deliver and undeliver. A handle is 0xF1000000 | index. An
   enabled event of mode 0x2000 becomes ready when its class and spec are
   delivered; one of mode 0x1000 has its handler called instead. */
#include "kernel.h"

static Evcb* event_of(u32 handle)
{
    u32 count;
    Evcb* t = k_evcb_table(&count);
    const u32 i = handle & 0xFFFFu;
    return (handle & 0xFFFF0000u) == EV_HANDLE && i < count ? &t[i] : 0;
}

u32 k_open_event(u32 cls, u32 spec, u32 mode, u32 func)
{
    u32 count;
    Evcb* t = k_evcb_table(&count);
    for (u32 i = 0; i < count; i++) {
        Evcb* e = &t[i];
        if (e->status != EV_FREE)
            continue;
        e->cls = cls;
        e->spec = spec;
        e->mode = mode;
        e->func = func;
        e->status = EV_DISABLED;
        return EV_HANDLE | i;
    }
    return 0xFFFFFFFFu;
}

int k_close_event(u32 h)
{
    Evcb* e = event_of(h);
    if (e)
        e->status = EV_FREE;
    return 1;
}

/* a closed event stays closed */
static int set_status(u32 h, u32 status)
{
    Evcb* e = event_of(h);
    if (e && e->status != EV_FREE)
        e->status = status;
    return 1;
}

int k_enable_event(u32 h) { return set_status(h, EV_ENABLED); }
int k_disable_event(u32 h) { return set_status(h, EV_DISABLED); }

int k_test_event(u32 h)
{
    volatile Evcb* e = event_of(h);
    if (e && e->status == EV_READY) {
        e->status = EV_ENABLED;
        return 1;
    }
    return 0;
}

/* Waits until the event is ready; one that is not enabled never becomes
   ready and answers 0 at once. */
int k_wait_event(u32 h)
{
    volatile Evcb* e = event_of(h);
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
    u32 count;
    Evcb* t = k_evcb_table(&count);
    for (u32 i = 0; i < count; i++) {
        Evcb* e = &t[i];
        if (e->status != EV_ENABLED || e->cls != cls || e->spec != spec)
            continue;
        if (e->mode == EV_MODE_READY)
            e->status = EV_READY;
        else if (e->mode == EV_MODE_CALL && e->func)
            k_event_call(e->func);
    }
    return 0;
}

/* B0h 20h: a delivery taken back: ready events of the class and spec are
   enabled again */
int k_undeliver_event(u32 cls, u32 spec)
{
    u32 count;
    Evcb* t = k_evcb_table(&count);
    for (u32 i = 0; i < count; i++) {
        Evcb* e = &t[i];
        if (e->status == EV_READY && e->mode == EV_MODE_READY && e->cls == cls && e->spec == spec)
            e->status = EV_ENABLED;
    }
    return 0;
}
