/* Who runs guest code right now, as the dispatcher, exception delivery, the
   clock, the bus and the interpreter all see it: the execution phase, the
   interpreter's active flag and interrupt-pump bookkeeping, the precise
   slice flag, the lock-step mode flags the bus and translated code read, and
   the recording switch of data shards. The interpreter and the overlay side
   write most of it; it lives here so the core reads it without them. Plain C:
   generated code reads some of it. */
#ifndef PSX_CORE_EXEC_STATE_H
#define PSX_CORE_EXEC_STATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Execution phase: 0 none, 1 interpreter, 2 native overlay code, 3 compiled
   game code, 4 GPU command processing. */
enum {
    PSX_EXEC_PHASE_NONE = 0,
    PSX_EXEC_PHASE_INTERP = 1,
    PSX_EXEC_PHASE_OVERLAY = 2,
    PSX_EXEC_PHASE_COMPILED = 3,
    PSX_EXEC_PHASE_GPU = 4,
};
extern int32_t g_exec_phase;
int32_t psx_exec_phase(void);

/* Non-zero while the interpreter runs guest RAM code. */
extern int32_t g_dirty_interp_active;
int32_t dirty_ram_interp_is_active(void);
/* Set while a precise slice runs. */
extern int32_t g_precise_mode;

/* Interrupt pumps of interpreted code. */
extern uint32_t g_dirty_safe_resume_pc;  /* resume PC of a pump, 0 outside one */
extern uint32_t g_cosim_dirty_pump_site; /* which pump runs (1..7), 0 = none */
extern uint64_t g_async_rfe_fire_count;
extern uint32_t g_async_rfe_resume_pc;
/* Compiled calls made from interpreted code that are still running. */
extern int32_t g_call_unit_depth;
/* Returns that reached the exception sentinel, by who noticed them. */
extern uint64_t g_sentinel_reach_traps;
extern uint64_t g_sentinel_reach_async;

/* Lock-step checker modes; the bus records or replays accesses while on. */
enum { LS_MODE_OFF = 0, LS_MODE_RECORD = 1, LS_MODE_REPLAY = 2 };
extern int32_t g_ls_mode;
extern int32_t g_ls_suppress_record; /* nesting counter; >0: the bus records nothing */
extern int32_t g_ls_replay_active;
/* Set by the overlay shadow run; each I/O access adds it to the hit count. */
extern int32_t g_shadow_mmio_watch;
extern uint64_t g_shadow_mmio_hits;

/* Non-zero while a data shard is recorded. */
extern int32_t g_ds_recording;

/* Flush of the innermost overlay module's pending cycles (null when none);
   the bus calls it before every public or host store. */
typedef void (*overlay_flush_fn)(void);
extern overlay_flush_fn g_overlay_flush_pending_cycles;

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_EXEC_STATE_H */
