/* The top-level guest loop, system calls and guest threads: the kernel's
   thread control blocks (TCBs) in guest RAM, their context save and
   restore, the change-thread call on the default scheduler (unwind to the
   top-level loop) or on host fibers, and the return-to-lobby escape.
   Plain C. */
#ifndef PSX_CORE_SCHEDULER_H
#define PSX_CORE_SCHEDULER_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One TCB save or restore, as the thread-context ring keeps it. */
typedef struct PsxThreadCtxRecord {
    uint32_t frame;
    uint64_t seq;
    uint32_t kind; /* 0 save, 1 restore */
    uint32_t tcb, pc, sp, ra, sr, epc;
} PsxThreadCtxRecord;
#define PSX_THREAD_CTX_RING_SIZE 256u
/* The ring's base through ring (when given); records ever written. */
uint64_t psx_thread_ctx_ring(const PsxThreadCtxRecord** ring);

/* TCB layout in guest RAM. */
#define PSX_TCB_BYTES 192u
#define PSX_TCB_STATUS_IN_USE 0x4000u
#define PSX_TCB_STATUS_FREE 0x1000u
#define PSX_TCB_OFF_GPR 8u
#define PSX_TCB_OFF_PC 136u
#define PSX_TCB_OFF_HI 140u
#define PSX_TCB_OFF_LO 144u
#define PSX_TCB_OFF_SR 148u
#define PSX_TCB_OFF_CAUSE 152u

/* Escape kinds carried by a long jump to the scheduler. */
enum {
    PSX_SCHED_ESC_NONE = 0,
    PSX_SCHED_ESC_SWITCH = 1,
    PSX_SCHED_ESC_RESUME_AT = 2,
    PSX_SCHED_ESC_FINISHED = 3,
    PSX_SCHED_ESC_LOBBY = 4,
    PSX_SCHED_ESC_FATAL = 5,
};
typedef struct PsxSchedEscape {
    uint32_t kind;
    uint32_t tcb;
    uint32_t pc;
} PsxSchedEscape;
extern PsxSchedEscape g_sched_escape;
extern uint32_t g_in_scheduler_run;
extern uint32_t g_pc0_reason;

uint32_t psx_scheduler_run(CPUState* ctx);
/* 1: the caller must return to the dispatcher (with ctx->pc). */
uint32_t psx_syscall(CPUState* ctx, uint32_t value);
/* The same for a syscall in a branch delay slot: ctx->pc holds the branch,
   which was to go on at next (its target when taken, ctx->pc + 8 when not). */
uint32_t psx_syscall_in_slot(CPUState* ctx, uint32_t value, uint32_t next);

uint64_t psx_save_context_to_tcb(CPUState* ctx, uint32_t tcb, uint32_t resume_pc);
uint32_t psx_restore_context_from_tcb(CPUState* ctx, uint32_t tcb);
uint64_t psx_sched_save_context(CPUState* ctx, uint32_t tcb, uint32_t resume_pc);
void psx_sched_set_current_tcb(CPUState* ctx, uint32_t tcb);
uint32_t psx_sched_current_tcb(CPUState* ctx);
int psx_sched_tcb_valid(CPUState* ctx, uint32_t tcb);
int psx_is_dispatchable(uint32_t pc);
// 1 when the dispatch loop can start at pc (a state resumed there runs
// on): any word of RAM, or a row of the BIOS table the loop last ran on.
int psx_dispatch_resumable(uint32_t pc);

__attribute__((noreturn)) void psx_scheduler_longjmp(uint32_t kind, uint32_t tcb, uint32_t pc);
void psx_scheduler_resume_at(uint32_t pc);
int psx_scheduler_top_level_resume_active(void);
void psx_scheduler_top_level_resume_clear(void);

int psx_hle_scheduler_enabled(void);
void psx_hle_scheduler_set_default(int flag);

void psx_request_return_to_lobby(void);
int psx_return_to_lobby_requested(void);
void psx_clear_return_to_lobby(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_SCHEDULER_H */
