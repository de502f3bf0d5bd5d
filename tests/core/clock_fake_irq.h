#pragma once
#include "core_fakes.h"

namespace fake {
extern Device vblank;         // interrupts_cycles_to_vblank / interrupts_advance_cycles
extern uint32_t spu_to_next;  // psx_spu_sample_event_cycles_to_next
// Their clock rows at the interrupt controller's service positions.
void install_irq_rows();
}
