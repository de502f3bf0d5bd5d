// Precise interrupt slicing: translated blocks that an interrupt or device
// event could hit are run instruction by instruction by the interpreter,
// with an interrupt check after each instruction.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int32_t g_psx_precise_slice; // mode switch, from PSX_PRECISE_SLICE
extern int32_t g_precise_mode;      // set while a slice runs

// 0: run the block natively; 1: the interpreter ran it, cpu->pc = next PC.
int32_t psx_slice_block_impl(CPUState* cpu, uint32_t block_pc, uint32_t block_cycles, int32_t force);
int32_t psx_precise_slice_init_from_env(void);

#ifdef __cplusplus
}
#endif
