// Stand-ins for the interrupt side of the clock's device set: VBlank as a
// fake device, SPU sample events as a fixed distance; both recorded.
#include "clock_fake_irq.h"

#include "core/interrupts.h"

namespace fake {
Device vblank{"irq"};
uint32_t spu_to_next = 0xFFFFFFFFu;
}

extern "C" {
uint32_t interrupts_cycles_to_vblank(void) { return fake::vblank.to_event(); }
void interrupts_advance_cycles(uint32_t n) { fake::vblank.advance(n); }
void interrupts_service_scheduled_events(void) { fake::record("sched"); }
uint32_t psx_spu_sample_event_cycles_to_next(void) { return fake::spu_to_next; }
void psx_spu_sample_event_service(void) { fake::record("spu"); }
}
