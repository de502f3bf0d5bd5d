// Win32 side of the sampler: the sampling thread suspends the sampled one,
// takes its registers and walks its stack with the system's unwinder (the
// x64 unwind tables every image carries), then resumes it. Nothing is
// allocated while the thread is stopped, since it may hold the heap's lock.
#include "platform/psx_thread_sampler.h"

#include "platform/psx_safe_io.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> s_attached{0};
DWORD s_target_id = 0;
HANDLE s_target = nullptr;
std::mutex s_capture_lock;

int walk(CONTEXT& ctx, uint64_t* frames, int max)
{
    int count = 0;
#if defined(__x86_64__)
    while (count < max && ctx.Rip != 0) {
        frames[count++] = ctx.Rip;
        DWORD64 image_base = 0;
        PRUNTIME_FUNCTION fn = RtlLookupFunctionEntry(ctx.Rip, &image_base, nullptr);
        if (!fn) {
            // a leaf function: the return address is on top of the stack
            uint64_t ret = 0;
            if (psx_safe_read_memory(ctx.Rsp, &ret, sizeof ret) != sizeof ret)
                break;
            ctx.Rip = ret;
            ctx.Rsp += 8;
            continue;
        }
        void* handler_data = nullptr;
        DWORD64 establisher = 0;
        const DWORD64 before = ctx.Rsp;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, ctx.Rip, fn, &ctx, &handler_data, &establisher, nullptr);
        if (ctx.Rsp <= before) // no progress: a damaged stack
            break;
    }
#else
    (void)ctx;
    (void)frames;
    (void)max;
#endif
    return count;
}

} // namespace

extern "C" {

int psx_thread_sampler_attach(void)
{
    if (s_attached.load(std::memory_order_acquire))
        return psx_thread_sampler_is_target();
    std::lock_guard<std::mutex> lock(s_capture_lock);
    if (s_attached.load(std::memory_order_relaxed))
        return psx_thread_sampler_is_target();
    HANDLE real = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &real,
                         THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, 0))
        return 0;
    s_target = real;
    s_target_id = GetCurrentThreadId();
    s_attached.store(1, std::memory_order_release);
    return 1;
}

int psx_thread_sampler_is_target(void)
{
    return s_attached.load(std::memory_order_acquire) && GetCurrentThreadId() == s_target_id;
}

int psx_thread_sampler_capture(uint64_t* frames, int max, int timeout_ms)
{
    (void)timeout_ms; // suspending answers at once; the walk is bounded by max
    if (!frames || max <= 0 || !s_attached.load(std::memory_order_acquire) || psx_thread_sampler_is_target())
        return -1;
    std::lock_guard<std::mutex> lock(s_capture_lock);
    if (SuspendThread(s_target) == DWORD(-1))
        return -1;
    alignas(16) CONTEXT ctx;
    ZeroMemory(&ctx, sizeof ctx);
    ctx.ContextFlags = CONTEXT_FULL;
    // the context call also waits until the thread has really stopped
    const int n = GetThreadContext(s_target, &ctx) ? walk(ctx, frames, max) : -1;
    ResumeThread(s_target);
    return n;
}

} // extern "C"
