// Lock-step load/store checker: the trace of guest memory accesses recorded
// while native code runs and consumed while the interpreter replays it.
// The memory bus feeds it through the read and write hooks.
#pragma once
#include <stdint.h>

#include "core/exec_state.h"
#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// The mode flags the bus reads: core/exec_state.h.

// Record: append and return value. Replay: the recorded value when width and
// address match, else note the first mismatch and return 0.
uint32_t ls_read_hook(uint32_t address, uint32_t width, uint32_t value);
// Record: append. Replay: compare with the next entry (never writes memory).
void ls_write_hook(uint32_t address, uint32_t width, uint32_t value);
void ls_shadow_record_unreplayable(void);
void ls_note_exception_entry(void);

void ls_func_enter(uint32_t entry, CPUState* cpu);
void ls_func_exit(uint32_t entry, CPUState* cpu, int32_t result);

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
