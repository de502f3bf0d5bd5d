// The stepping and breakpoint interface of the interpreter. This system has
// no stepping interpreter: every call reports that nothing happened.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void interp_init(void);
int32_t interp_step(CPUState* cpu);
int32_t interp_run(CPUState* cpu, uint32_t max_instructions);
int32_t interp_hit_breakpoint(uint32_t pc);
int32_t interp_break_add(uint32_t pc); // -1: no breakpoint slot
int32_t interp_break_remove(uint32_t pc);
void interp_break_clear_all(void);
void interp_trace_enable(int32_t flag);
int32_t interp_trace_count(void);
int32_t interp_trace_get(int32_t i, uint32_t* pc_out, uint32_t* insn_out);

#ifdef __cplusplus
}
#endif
