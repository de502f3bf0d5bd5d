// POSIX implementation of the thread-stack queries.
#include "psx_thread_stack.h"

#include <pthread.h>

// Asks pthreads once per thread for the stack's extent, keeps its upper end and measures the
// current frame's depth from it.
static thread_local uintptr_t t_stack_base = 0;
static thread_local bool t_stack_known = false;

uintptr_t psx_thread_stack_base(void) {
    if (!t_stack_known) {
        // Set before asking, so a failed query is not repeated and the base stays 0.
        t_stack_known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            // addr is the lowest address: 0x10000 with size 0x8000 gives base 0x18000.
            if (pthread_attr_getstack(&attr, &addr, &size) == 0)
                t_stack_base = (uintptr_t)addr + size;
            pthread_attr_destroy(&attr);
        }
    }
    return t_stack_base;
}

uintptr_t psx_thread_stack_in_use(void) {
    const uintptr_t base = psx_thread_stack_base();
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    return (base != 0 && here < base) ? base - here : 0;
}
