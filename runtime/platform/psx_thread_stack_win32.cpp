// Win32 implementation of the thread-stack queries: the thread information
// block holds the running stack's base (a fiber's own while it runs), and
// the system keeps the bounds of the whole reservation.
#include "psx_thread_stack.h"

#include <windows.h>

// GCC 12 takes mingw's inline TEB read (a gs-relative load) for an
// out-of-bounds array access
#pragma GCC diagnostic ignored "-Warray-bounds"

static thread_local uintptr_t t_stack_base = 0;
static thread_local uintptr_t t_stack_low = 0;
static thread_local bool t_stack_known = false;

uintptr_t psx_thread_stack_base(void) {
    const NT_TIB* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
    return tib ? (uintptr_t)tib->StackBase : 0;
}

uintptr_t psx_thread_stack_in_use(void) {
    const uintptr_t base = psx_thread_stack_base();
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    return (base != 0 && here < base) ? base - here : 0;
}

int psx_thread_stack_bounds(uintptr_t* low, uintptr_t* high) {
    if (!t_stack_known) {
        t_stack_known = true;
        ULONG_PTR lo = 0, hi = 0;
        GetCurrentThreadStackLimits(&lo, &hi);
        t_stack_low = lo;
        t_stack_base = hi;
    }
    return psx_thread_stack_cached(low, high);
}

int psx_thread_stack_cached(uintptr_t* low, uintptr_t* high) {
    if (low)
        *low = t_stack_low;
    if (high)
        *high = t_stack_base;
    return t_stack_base != 0;
}
