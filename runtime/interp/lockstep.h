// Lock-step load/store checker: the trace of guest memory accesses recorded
// while native code runs and consumed while the interpreter replays it.
// The memory bus feeds it through the read and write hooks.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "core/exec_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// The mode flags the bus reads: core/exec_state.h.

// When set, the block checker records no block.
extern int32_t g_ls_dirty_observe;

// Record: append and return value. Replay: the recorded value when width and
// address match, else note the first mismatch and return 0.
uint32_t ls_read_hook(uint32_t address, uint32_t width, uint32_t value);
// Record: append. Replay: compare with the next entry (never writes memory).
void ls_write_hook(uint32_t address, uint32_t width, uint32_t value);
void ls_shadow_record_unreplayable(void);
void ls_note_exception_entry(void);

// Block-leader entry of instrumented translated code: ends the block being
// recorded (replaying and checking it) and starts recording the next one;
// with a function check armed it starts that function's recording instead.
void ls_at_leader(uint32_t block_pc, CPUState* cpu);
// Around compiled calls made from interpreted code: arm the function check
// and, at the exit, replay the function interpreted and compare.
void ls_func_enter(uint32_t entry, CPUState* cpu);
void ls_func_exit(uint32_t entry, CPUState* cpu, int32_t result);
// The function check's frame window's end (0: off) and whether a check is
// armed: the two calls above do nothing while theirs is 0.
extern uint32_t g_ls_func_window_hi;
extern int g_ls_func_active;
static inline void ls_func_enter_inline(uint32_t entry, CPUState* cpu) {
    if (g_ls_func_window_hi != 0) ls_func_enter(entry, cpu);
}
static inline void ls_func_exit_inline(uint32_t entry, CPUState* cpu, int32_t result) {
    if (g_ls_func_active) ls_func_exit(entry, cpu, result);
}

// Frame windows (hi = 0: off) and record-only modes of the two checkers.
void ls_set_window(uint32_t lo, uint32_t hi);
void ls_set_record_only(int32_t flag);
void ls_func_set_window(uint32_t lo, uint32_t hi);
void ls_func_set_record_only(int32_t flag);
// Reports of the first divergence of each checker; return the length.
size_t ls_get_diverge_json(char* buffer, size_t size);
size_t ls_get_func_json(char* buffer, size_t size);
// Forgets both checkers' divergences, counters and windows (a new session
// of the inspection side).
void ls_checkers_reset(void);

// Shadow record/replay interface.
int32_t ls_shadow_record_begin(void);
int32_t ls_shadow_record_end(uint32_t* count_out, int32_t* saw_exception_out);
int32_t ls_shadow_replay_begin(void);
int32_t ls_shadow_replay_end(uint32_t* consumed_out, uint32_t* kind_out, uint32_t* pc_out,
                             uint32_t* address_out, uint32_t* expected_out, uint32_t* actual_out);
void ls_shadow_abort(void);

void ls_suppress_begin(void);
int32_t ls_suppress_end(void);

#ifdef __cplusplus
}
#endif
