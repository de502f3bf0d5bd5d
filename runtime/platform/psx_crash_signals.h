// The process's end by signal: handlers for the signals that ask a program
// to quit (interrupt, terminate, hang-up of its terminal), for abort and for
// faults (bad memory access, bad instruction, arithmetic fault), run on an
// alternate stack so that a stack overflow still reaches them.
//
// The callbacks run inside the signal handler: they may only do
// async-signal-safe work (no allocation, no stdio, no locks, no exit()).
// After the quit callback a service thread ends the process with a normal
// exit (code 0), so exit-time handlers run; after the abort and fault
// callbacks the signal's default action ends the process.
//
// On Windows the same table is served by a vectored exception handler (the
// fault is described with the signal POSIX would raise, signal_code holds
// the exception code, and the process ends with that code), the C runtime's
// SIGABRT and console control events (Ctrl+C as SIGINT, closing the console as
// SIGHUP, Ctrl+Break, logging off and shutting down as SIGTERM).
#pragma once
#include <signal.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(SIGHUP)
// the console closing stands for the hang-up of a terminal
#define SIGHUP 1
#endif

#ifdef __cplusplus
extern "C" {
#endif

// What a fault handler knows of the fault.
typedef struct PsxFaultInfo {
    int signal_number;
    int signal_code;     // si_code
    uint64_t fault_addr; // address that was accessed (si_addr)
    int access;          // 0 read, 1 write, 2 execute, -1 unknown
    uint64_t ip, sp;     // instruction and stack pointer at the fault
    uint64_t rax, rcx, rdx, r8, r9;
    uint64_t stack_low, stack_base; // faulting thread's stack; 0 when unknown
    unsigned long thread_id;
} PsxFaultInfo;

typedef struct PsxSignalHandlers {
    void (*quit)(int signal_number);  // SIGINT, SIGTERM, SIGHUP
    void (*abort)(int signal_number); // SIGABRT
    void (*fault)(const PsxFaultInfo* info); // SIGSEGV, SIGBUS, SIGILL, SIGFPE
} PsxSignalHandlers;

// Installs the handlers (kept by pointer) and prepares the calling thread
// as below; later calls replace the table. 1 when every handler is in.
int psx_crash_signals_install(const PsxSignalHandlers* handlers);
// Gives the calling thread its own alternate signal stack and records its
// stack bounds for fault reports. 1 on success.
int psx_crash_thread_prepare(void);
// Marks the process as ending on its own (exit handlers running): a quit
// signal that comes now does not start a second exit.
void psx_crash_signals_exiting(void);

#ifdef __cplusplus
}
#endif
