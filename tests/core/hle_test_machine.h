// A fresh machine on the real runtime for the high-level shortcuts' tests:
// memory with a blank ROM, clock, interrupts, DMA and root counters reset,
// and a CPU state with the bus accessors installed.
#pragma once
#include "psx_cpu_state.h"

void hle_machine_reset(CPUState& ctx);
