/* What the machine core calls of save states, rewind, the rollback
   self-check and netplay state at its safe points (interrupt checks, the
   scheduler), and the flags it reads. Netplay has no transport here: its
   hooks report inactive. Plain C. */
#ifndef PSX_STATE_HOOKS_H
#define PSX_STATE_HOOKS_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Nonzero while a save or load waits for a safe point. */
extern uint32_t g_psx_savestate_pending;
/* Set by the state loader when the state carried the CPU timing fields. */
extern uint32_t g_boot_state_cpu_timing_restored;

/* A pending save-state action to run at the next safe point: 0 clears it.
   The action may restore the machine and re-enter the scheduler. */
typedef void (*psx_savestate_action_fn)(CPUState* ctx, uint32_t resume_pc);
void psx_savestate_set_pending(psx_savestate_action_fn action);

/* Per-check hooks of the save-state queue, the rewind ring and the
   self-check; installed by their owners (null = nothing to do). */
typedef void (*psx_state_poll_fn)(CPUState* ctx, uint32_t resume_pc);
void psx_state_set_rewind_poll(psx_state_poll_fn fn);
void psx_state_set_selfcheck_poll(psx_state_poll_fn fn, int enabled);

void savestate_poll(CPUState* ctx, uint32_t resume_pc);
void psx_rewind_poll(CPUState* ctx, uint32_t resume_pc);
void psx_selfcheck_poll(CPUState* ctx, uint32_t resume_pc);
int psx_selfcheck_enabled(void);

int psx_netplay_active(void);
void psx_netplay_poll_snap(CPUState* ctx, uint32_t pc);
int psx_netplay_rb_recover_null_pc(CPUState* ctx, uint32_t* pc_out);

#ifdef __cplusplus
}
#endif

#endif /* PSX_STATE_HOOKS_H */
