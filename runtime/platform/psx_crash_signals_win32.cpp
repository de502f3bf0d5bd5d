// Win32 side of the crash handlers. Faults come to a vectored exception
// handler, first in line, which picks out the ones no program goes on from
// (every other exception, C++ throws among them, passes by untouched),
// describes them in the POSIX terms of the header and ends the process with
// the exception's code, as Windows does for an unhandled one. Abort comes
// through the C runtime's SIGABRT; console control events (Ctrl+C, Ctrl+Break,
// closing the console, logging off) arrive on a thread of their own, which
// makes the normal exit.
#include "platform/psx_crash_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/psx_safe_io.h"
#include "platform/psx_thread_stack.h"

namespace {

// room for the exception's dispatch after a stack overflow
constexpr ULONG kStackGuarantee = 64 * 1024;
constexpr SIZE_T kOverflowStack = 256 * 1024;

std::atomic<const PsxSignalHandlers*> s_handlers{nullptr};
std::atomic<int> s_exiting{0};
std::atomic<int> s_faulting{0};
void* s_vectored = nullptr;
bool s_console = false;
thread_local bool t_prepared = false;

// A stack overflow leaves the failing thread too little stack for the
// callback (wine gives no more than the guard page, whatever the guarantee
// says): a thread started at install time runs it instead, as the alternate
// signal stack does on POSIX, while the failing thread waits.
HANDLE s_overflow_thread = nullptr;
HANDLE s_overflow_go = nullptr;
HANDLE s_overflow_done = nullptr;
PsxFaultInfo s_overflow_info;

DWORD WINAPI overflow_service(void*)
{
    WaitForSingleObject(s_overflow_go, INFINITE);
    if (const PsxSignalHandlers* h = s_handlers.load(std::memory_order_acquire); h && h->fault)
        h->fault(&s_overflow_info);
    SetEvent(s_overflow_done);
    return 0;
}

bool start_overflow_service()
{
    s_overflow_go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    s_overflow_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (s_overflow_go && s_overflow_done)
        s_overflow_thread = CreateThread(nullptr, kOverflowStack, overflow_service, nullptr,
                                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return s_overflow_thread != nullptr;
}

// The signal a POSIX system would raise for the exception; 0 for one that
// is not a fault.
int fault_signal(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_STACK_OVERFLOW:
        return SIGSEGV;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return SIGILL;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
        return SIGFPE;
    default:
        return 0;
    }
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* ep)
{
    const EXCEPTION_RECORD* r = ep ? ep->ExceptionRecord : nullptr;
    const int sig = r ? fault_signal(r->ExceptionCode) : 0;
    const PsxSignalHandlers* h = s_handlers.load(std::memory_order_acquire);
    if (!sig || !h || !h->fault)
        return EXCEPTION_CONTINUE_SEARCH;
    // a second fault (in the handler, or on another thread meanwhile) ends
    // the process at once
    if (s_faulting.exchange(1))
        TerminateProcess(GetCurrentProcess(), r->ExceptionCode);
    PsxFaultInfo info;
    std::memset(&info, 0, sizeof info);
    info.signal_number = sig;
    info.signal_code = int(r->ExceptionCode);
    info.access = -1;
    if ((r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION || r->ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
        r->NumberParameters >= 2) {
        const ULONG_PTR how = r->ExceptionInformation[0];
        info.access = how == 0 ? 0 : how == 1 ? 1 : how == 8 ? 2 : -1;
        info.fault_addr = uint64_t(r->ExceptionInformation[1]);
    } else {
        info.fault_addr = uint64_t(reinterpret_cast<uintptr_t>(r->ExceptionAddress));
    }
#if defined(__x86_64__)
    if (const CONTEXT* c = ep->ContextRecord) {
        info.ip = c->Rip;
        info.sp = c->Rsp;
        info.rax = c->Rax;
        info.rcx = c->Rcx;
        info.rdx = c->Rdx;
        info.r8 = c->R8;
        info.r9 = c->R9;
    }
#endif
    uintptr_t low = 0, high = 0;
    psx_thread_stack_cached(&low, &high);
    info.stack_low = low;
    info.stack_base = high;
    info.thread_id = psx_safe_thread_id();
    if (r->ExceptionCode == EXCEPTION_STACK_OVERFLOW && s_overflow_thread) {
        s_overflow_info = info;
        SetEvent(s_overflow_go);
        WaitForSingleObject(s_overflow_done, INFINITE);
    } else {
        h->fault(&info);
    }
    TerminateProcess(GetCurrentProcess(), r->ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int sig)
{
    if (const PsxSignalHandlers* h = s_handlers.load(std::memory_order_acquire); h && h->abort)
        h->abort(sig);
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

BOOL WINAPI on_console(DWORD event)
{
    int sig;
    switch (event) {
    case CTRL_C_EVENT: sig = SIGINT; break;
    case CTRL_CLOSE_EVENT: sig = SIGHUP; break;
    case CTRL_BREAK_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: sig = SIGTERM; break;
    default: return FALSE;
    }
    if (const PsxSignalHandlers* h = s_handlers.load(std::memory_order_acquire); h && h->quit)
        h->quit(sig);
    if (!s_exiting.exchange(1))
        std::exit(0);
    return TRUE;
}

} // namespace

extern "C" {

int psx_crash_thread_prepare(void)
{
    uintptr_t low = 0, high = 0;
    psx_thread_stack_bounds(&low, &high);
    if (t_prepared)
        return 1;
    ULONG guarantee = kStackGuarantee;
    if (!SetThreadStackGuarantee(&guarantee))
        return 0;
    t_prepared = true;
    return 1;
}

int psx_crash_signals_install(const PsxSignalHandlers* handlers)
{
    s_handlers.store(handlers, std::memory_order_release);
    int ok = psx_crash_thread_prepare();
    if (!s_overflow_thread && !start_overflow_service())
        ok = 0;
    if (!s_vectored) {
        s_vectored = AddVectoredExceptionHandler(1, on_exception);
        if (!s_vectored)
            ok = 0;
    }
    if (std::signal(SIGABRT, on_abort) == SIG_ERR)
        ok = 0;
    if (!s_console) {
        s_console = SetConsoleCtrlHandler(on_console, TRUE) != 0;
        if (!s_console)
            ok = 0;
    }
    return ok;
}

void psx_crash_signals_exiting(void) { s_exiting.store(1); }

} // extern "C"
