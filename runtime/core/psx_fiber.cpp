// Guest-thread fibers: the core's names for the platform fiber calls.
#include "core/psx_fiber.h"

#include "core/body_carry.h"
#include "platform/psx_fiber_platform.h"

extern "C" {

void* psx_fiber_convert_thread(void) { return psx_platform_fiber_convert_thread(); }

void* psx_fiber_current(void) { return psx_platform_fiber_current(); }

void* psx_fiber_create(size_t stack_bytes, psx_fiber_entry_fn entry, void* param)
{
    return psx_platform_fiber_create(stack_bytes, entry, param);
}

void psx_fiber_switch(void* fiber)
{
    // each fiber runs bodies of its own: its running one is back as it resumes
    struct PsxBody* const body = g_psx_body_cur;
    psx_platform_fiber_switch(static_cast<PsxPlatformFiber*>(fiber));
    g_psx_body_cur = body;
}

void psx_fiber_destroy(void* fiber)
{
    if (fiber)
        psx_platform_fiber_destroy(static_cast<PsxPlatformFiber*>(fiber));
}

} // extern "C"
