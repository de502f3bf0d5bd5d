// POSIX implementation of the thread-stack queries.
#include "psx_thread_stack.h"

#include <pthread.h>

// Keeps both ends of the calling thread's stack in thread-local variables, filled by one pthreads
// query on first use. The base, in-use and bounds calls trigger that query;
// psx_thread_stack_cached only reads what is there.
static thread_local uintptr_t t_stack_base = 0;
static thread_local uintptr_t t_stack_low = 0;
static thread_local bool t_stack_known = false;

static void query_stack(void)
{
    if (t_stack_known)
        return;
    // Marked known even if the query fails; both ends then stay 0.
    t_stack_known = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
            t_stack_low = (uintptr_t)addr;
            t_stack_base = (uintptr_t)addr + size;
        }
        pthread_attr_destroy(&attr);
    }
}

uintptr_t psx_thread_stack_base(void) {
    query_stack();
    return t_stack_base;
}

uintptr_t psx_thread_stack_in_use(void) {
    const uintptr_t base = psx_thread_stack_base();
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    return (base != 0 && here < base) ? base - here : 0;
}

int psx_thread_stack_bounds(uintptr_t* low, uintptr_t* high) {
    query_stack();
    return psx_thread_stack_cached(low, high);
}

int psx_thread_stack_cached(uintptr_t* low, uintptr_t* high) {
    if (low)
        *low = t_stack_low;
    if (high)
        *high = t_stack_base;
    // Returns 0 on a thread that has not run query_stack yet, with zeros stored through the
    // non-null pointers.
    return t_stack_base != 0;
}
