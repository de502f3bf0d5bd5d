// Fibers on ucontext: each created fiber owns an mmap'd stack with a guard
// page below it; the converted thread keeps its own stack.
#include "platform/psx_fiber_platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

// Runs several call stacks on one thread, keeping the suspended state of a fiber in its ucontext.
// The thread has to be converted first, because a switch saves the running side into the fiber
// that t_current names and does nothing while that is null. Creating a fiber only prepares its
// stack and context; its entry runs at the first switch to it.
struct PsxPlatformFiber {
    ucontext_t uc;
    void* map;        // guard page + stack, null for the converted thread
    size_t map_bytes;
    psx_platform_fiber_entry entry;
    void* param;
};

namespace {

thread_local PsxPlatformFiber* t_current;
thread_local PsxPlatformFiber* t_thread_fiber;

void fiber_start()
{
    PsxPlatformFiber* f = t_current;
    f->entry(f->param);
    // A fiber function that returns has nowhere to go.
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
    t_thread_fiber = f;
    t_current = f;
    return f;
}

PsxPlatformFiber* psx_platform_fiber_current(void) { return t_current; }

PsxPlatformFiber* psx_platform_fiber_create(size_t stack_bytes, psx_platform_fiber_entry entry, void* param)
{
    if (!entry || stack_bytes == 0)
        return nullptr;
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    // Rounds up to whole pages: with 4096-byte pages, 10000 becomes 12288, and the guard page
    // makes the mapping 16384.
    const size_t stack = (stack_bytes + page - 1) / page * page;
    PsxPlatformFiber* f = static_cast<PsxPlatformFiber*>(calloc(1, sizeof(PsxPlatformFiber)));
    if (!f)
        return nullptr;
    f->map_bytes = stack + page;
    f->map = mmap(nullptr, f->map_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (f->map == MAP_FAILED) {
        free(f);
        return nullptr;
    }
    mprotect(f->map, page, PROT_NONE); // overflow faults instead of corrupting
    // makecontext only modifies a context that getcontext has filled, and it needs the stack
    // fields set beforehand.
    if (getcontext(&f->uc) != 0) {
        munmap(f->map, f->map_bytes);
        free(f);
        return nullptr;
    }
    f->uc.uc_stack.ss_sp = static_cast<char*>(f->map) + page;
    f->uc.uc_stack.ss_size = stack;
    f->uc.uc_link = nullptr;
    f->entry = entry;
    f->param = param;
    makecontext(&f->uc, fiber_start, 0);
    return f;
}

void psx_platform_fiber_switch(PsxPlatformFiber* target)
{
    PsxPlatformFiber* self = t_current;
    if (!target || !self || target == self)
        return;
    // Set before the swap, since a fiber starting for the first time finds its entry and param
    // through t_current.
    t_current = target;
    swapcontext(&self->uc, &target->uc);
    t_current = self;
}

void psx_platform_fiber_destroy(PsxPlatformFiber* fiber)
{
    if (!fiber || fiber == t_current)
        return;
    // The converted thread's map stayed null from calloc, so only its struct is freed.
    if (fiber->map)
        munmap(fiber->map, fiber->map_bytes);
    if (fiber == t_thread_fiber)
        t_thread_fiber = nullptr;
    free(fiber);
}

} // extern "C"
