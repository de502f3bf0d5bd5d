// POSIX signals for the crash reporter. Quit signals are handed to a service
// thread through a pipe (the handler only writes one byte), because exit()
// may not be called from a handler; the service thread makes the normal
// exit. Fault and abort handlers call back on the failing thread, on that
// thread's alternate stack, then fall back to the default action.
#include "platform/psx_crash_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/psx_safe_io.h"
#include "platform/psx_thread_stack.h"

namespace {

constexpr size_t kAltStackBytes = 256 * 1024;
const int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

std::atomic<const PsxSignalHandlers*> s_handlers{nullptr};
std::atomic<int> s_exiting{0};
int s_quit_pipe[2] = {-1, -1};
thread_local bool t_prepared = false;

void restore_default(int sig)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void on_quit(int sig)
{
    const int saved = errno;
    if (const PsxSignalHandlers* h = s_handlers.load(std::memory_order_acquire); h && h->quit)
        h->quit(sig);
    const unsigned char b = static_cast<unsigned char>(sig);
    if (s_quit_pipe[1] >= 0)
        (void)!::write(s_quit_pipe[1], &b, 1);
    errno = saved;
}

void on_abort(int sig)
{
    if (const PsxSignalHandlers* h = s_handlers.load(std::memory_order_acquire); h && h->abort)
        h->abort(sig);
    restore_default(sig);
    raise(sig); // delivered with the default action once this handler returns
}

void on_fault(int sig, siginfo_t* si, void* uc_raw)
{
    PsxFaultInfo info;
    std::memset(&info, 0, sizeof info);
    info.signal_number = sig;
    info.signal_code = si ? si->si_code : 0;
    info.fault_addr = si ? reinterpret_cast<uint64_t>(si->si_addr) : 0;
    info.access = -1;
#if defined(__x86_64__)
    if (const auto* uc = static_cast<const ucontext_t*>(uc_raw)) {
        const greg_t* g = uc->uc_mcontext.gregs;
        info.ip = uint64_t(g[REG_RIP]);
        info.sp = uint64_t(g[REG_RSP]);
        info.rax = uint64_t(g[REG_RAX]);
        info.rcx = uint64_t(g[REG_RCX]);
        info.rdx = uint64_t(g[REG_RDX]);
        info.r8 = uint64_t(g[REG_R8]);
        info.r9 = uint64_t(g[REG_R9]);
        if (sig == SIGSEGV && g[REG_TRAPNO] == 14) { // page fault: the error code says how
            const uint64_t err = uint64_t(g[REG_ERR]);
            info.access = (err & 0x10) ? 2 : (err & 0x2) ? 1 : 0;
        }
    }
#else
    (void)uc_raw;
#endif
    uintptr_t low = 0, high = 0;
    psx_thread_stack_cached(&low, &high);
    info.stack_low = low;
    info.stack_base = high;
    info.thread_id = psx_safe_thread_id();
    if (const PsxSignalHandlers* h = s_handlers.load(std::memory_order_acquire); h && h->fault)
        h->fault(&info);
    restore_default(sig);
    // a fault the hardware raised comes back at once when the instruction
    // runs again; one sent by another process must be sent again
    if (!si || si->si_code <= 0)
        raise(sig);
}

void* quit_service(void*)
{
    for (;;) {
        unsigned char b = 0;
        const ssize_t n = ::read(s_quit_pipe[0], &b, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return nullptr;
    }
    if (!s_exiting.exchange(1))
        std::exit(0);
    return nullptr;
}

bool install(int sig, void (*plain)(int), void (*full)(int, siginfo_t*, void*))
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK | SA_RESTART;
    if (full) {
        sa.sa_sigaction = full;
        sa.sa_flags |= SA_SIGINFO;
    } else {
        sa.sa_handler = plain;
    }
    return sigaction(sig, &sa, nullptr) == 0;
}

} // namespace

extern "C" {

int psx_crash_thread_prepare(void)
{
    uintptr_t low = 0, high = 0;
    psx_thread_stack_bounds(&low, &high);
    if (t_prepared)
        return 1;
    void* mem = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED)
        return 0;
    stack_t ss;
    std::memset(&ss, 0, sizeof ss);
    ss.ss_sp = mem;
    ss.ss_size = kAltStackBytes;
    if (sigaltstack(&ss, nullptr) != 0) {
        ::munmap(mem, kAltStackBytes);
        return 0;
    }
    t_prepared = true; // the stack stays for the thread's life
    return 1;
}

int psx_crash_signals_install(const PsxSignalHandlers* handlers)
{
    s_handlers.store(handlers, std::memory_order_release);
    int ok = psx_crash_thread_prepare();
    if (s_quit_pipe[0] < 0) {
        if (::pipe2(s_quit_pipe, O_CLOEXEC) != 0) {
            s_quit_pipe[0] = s_quit_pipe[1] = -1;
            ok = 0;
        } else {
            pthread_t t;
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
            pthread_attr_setstacksize(&attr, 256 * 1024);
            if (pthread_create(&t, &attr, quit_service, nullptr) != 0)
                ok = 0;
            else
                pthread_setname_np(t, "psx-quit");
            pthread_attr_destroy(&attr);
        }
    }
    for (int sig : kQuitSignals)
        ok &= install(sig, on_quit, nullptr);
    ok &= install(SIGABRT, on_abort, nullptr);
    for (int sig : kFaultSignals)
        ok &= install(sig, nullptr, on_fault);
    return ok;
}

void psx_crash_signals_exiting(void) { s_exiting.store(1); }

} // extern "C"
