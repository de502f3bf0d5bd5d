// Fibers on Win32: ConvertThreadToFiber / CreateFiber / SwitchToFiber /
// DeleteFiber. Windows reserves each fiber's stack with a guard page.
#include "platform/psx_fiber_platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

// GCC 12 takes mingw's inline TEB read (a gs-relative load) for an
// out-of-bounds array access
#pragma GCC diagnostic ignored "-Warray-bounds"

struct PsxPlatformFiber {
    void* handle;  // the Windows fiber
    bool converted; // the thread's own fiber, not created here
    psx_platform_fiber_entry entry;
    void* param;
};

namespace {

thread_local PsxPlatformFiber* t_current;

void WINAPI fiber_start(void* arg)
{
    PsxPlatformFiber* f = static_cast<PsxPlatformFiber*>(arg);
    f->entry(f->param);
    // A fiber function that returns would end the thread.
    fputs("kelvanite: fiber entry returned\n", stderr);
    abort();
}

} // namespace

extern "C" {

PsxPlatformFiber* psx_platform_fiber_convert_thread(void)
{
    if (t_current)
        return t_current;
    PsxPlatformFiber* f = static_cast<PsxPlatformFiber*>(calloc(1, sizeof(PsxPlatformFiber)));
    if (!f)
        return nullptr;
    void* h = ConvertThreadToFiber(f);
    // a thread made a fiber by someone else already is one
    if (!h && GetLastError() == ERROR_ALREADY_FIBER)
        h = GetCurrentFiber();
    if (!h) {
        free(f);
        return nullptr;
    }
    f->handle = h;
    f->converted = true;
    t_current = f;
    return f;
}

PsxPlatformFiber* psx_platform_fiber_current(void) { return t_current; }

PsxPlatformFiber* psx_platform_fiber_create(size_t stack_bytes, psx_platform_fiber_entry entry, void* param)
{
    if (!entry || stack_bytes == 0)
        return nullptr;
    PsxPlatformFiber* f = static_cast<PsxPlatformFiber*>(calloc(1, sizeof(PsxPlatformFiber)));
    if (!f)
        return nullptr;
    f->entry = entry;
    f->param = param;
    // committed and reserved alike, so the stack really has stack_bytes
    f->handle = CreateFiberEx(stack_bytes, stack_bytes, FIBER_FLAG_FLOAT_SWITCH, fiber_start, f);
    if (!f->handle) {
        free(f);
        return nullptr;
    }
    return f;
}

void psx_platform_fiber_switch(PsxPlatformFiber* target)
{
    PsxPlatformFiber* self = t_current;
    if (!target || !self || target == self)
        return;
    t_current = target;
    SwitchToFiber(target->handle);
    t_current = self;
}

void psx_platform_fiber_destroy(PsxPlatformFiber* fiber)
{
    if (!fiber || fiber == t_current)
        return;
    // the thread's own fiber is given back with the thread
    if (!fiber->converted)
        DeleteFiber(fiber->handle);
    free(fiber);
}

} // extern "C"
