// The sampler signal's handler unwinds with the compiler runtime's unwinder
// from inside the handler (it finds unwind tables without taking locks on
// this system's C library), skips its own frames up to the interrupted
// instruction and posts a semaphore. Requests carry a number so that a late
// answer to a request that timed out is never taken for a newer one.
#include "platform/psx_thread_sampler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

namespace {

constexpr int kMaxFrames = 128;

std::atomic<int> s_attached{0};
pid_t s_target_tid = 0;
std::mutex s_capture_lock;
sem_t s_done;
std::atomic<uint64_t> s_request{0};
std::atomic<uint64_t> s_answered{0};
uint64_t s_frames[kMaxFrames];
std::atomic<int> s_count{0};

int sampler_signal() { return SIGRTMIN + 5; }

struct Walk {
    uint64_t interrupted_ip;
    bool found;
    int count;
};

_Unwind_Reason_Code collect(struct _Unwind_Context* ctx, void* arg)
{
    Walk* w = static_cast<Walk*>(arg);
    int before = 0;
    const uint64_t ip = _Unwind_GetIPInfo(ctx, &before);
    if (!w->found) {
        if (ip != w->interrupted_ip)
            return _URC_NO_REASON; // still in the handler's own frames
        w->found = true;
    }
    if (ip == 0 || w->count >= kMaxFrames)
        return _URC_END_OF_STACK;
    s_frames[w->count++] = ip;
    return _URC_NO_REASON;
}

void on_sample(int, siginfo_t*, void* uc_raw)
{
    const int saved = errno;
    const uint64_t req = s_request.load(std::memory_order_acquire);
    if (req != 0 && s_answered.load(std::memory_order_relaxed) != req) {
        Walk w{0, false, 0};
#if defined(__x86_64__)
        if (const auto* uc = static_cast<const ucontext_t*>(uc_raw))
            w.interrupted_ip = uint64_t(uc->uc_mcontext.gregs[REG_RIP]);
#else
        (void)uc_raw;
#endif
        _Unwind_Backtrace(collect, &w);
        if (!w.found) { // no unwind path out of the handler: the bare position
            w.count = 0;
            if (w.interrupted_ip)
                s_frames[w.count++] = w.interrupted_ip;
        }
        s_count.store(w.count, std::memory_order_relaxed);
        s_answered.store(req, std::memory_order_release);
        sem_post(&s_done);
    }
    errno = saved;
}

pid_t current_tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

} // namespace

extern "C" {

int psx_thread_sampler_attach(void)
{
    if (s_attached.load(std::memory_order_acquire))
        return psx_thread_sampler_is_target();
    std::lock_guard<std::mutex> lock(s_capture_lock);
    if (s_attached.load(std::memory_order_relaxed))
        return psx_thread_sampler_is_target();
    if (sem_init(&s_done, 0, 0) != 0)
        return 0;
    // the unwinder's first use may load and initialise things; do it here
    Walk warm{~0ull, false, 0};
    _Unwind_Backtrace(collect, &warm);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = on_sample;
    sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    if (sigaction(sampler_signal(), &sa, nullptr) != 0)
        return 0;
    s_target_tid = current_tid();
    s_attached.store(1, std::memory_order_release);
    return 1;
}

int psx_thread_sampler_is_target(void)
{
    return s_attached.load(std::memory_order_acquire) && current_tid() == s_target_tid;
}

int psx_thread_sampler_capture(uint64_t* frames, int max, int timeout_ms)
{
    if (!frames || max <= 0 || !s_attached.load(std::memory_order_acquire) || psx_thread_sampler_is_target())
        return -1;
    std::lock_guard<std::mutex> lock(s_capture_lock);
    while (sem_trywait(&s_done) == 0) {
    } // answers to requests that timed out
    const uint64_t req = s_request.load(std::memory_order_relaxed) + 1;
    s_request.store(req, std::memory_order_release);
    if (::syscall(SYS_tgkill, ::getpid(), s_target_tid, sampler_signal()) != 0)
        return -1;
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += timeout_ms / 1000;
    until.tv_nsec += long(timeout_ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec++;
        until.tv_nsec -= 1000000000L;
    }
    for (;;) {
        if (sem_timedwait(&s_done, &until) != 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (s_answered.load(std::memory_order_acquire) == req)
            break;
    }
    const int n = s_count.load(std::memory_order_relaxed);
    const int kept = n < max ? n : max;
    std::memcpy(frames, s_frames, size_t(kept) * sizeof *frames);
    return kept;
}

} // extern "C"
