// Stand-ins for the interrupt side of the clock's device set: VBlank as a
// fake device, SPU sample events as a fixed distance; both recorded.
#include "clock_fake_irq.h"

#include "core/clock_rows.h"
#include "core/interrupts.h"
#include "core/service_order.h"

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

namespace {
uint32_t vblank_to_irq(uint32_t) { return interrupts_cycles_to_vblank(); }
void spu_advance(uint32_t) { psx_spu_sample_event_service(); }
const PsxClockRow kVblankRow = {"irq", interrupts_cycles_to_vblank, vblank_to_irq, nullptr,
                                interrupts_advance_cycles};
const PsxClockRow kSpuRow = {"spu", psx_spu_sample_event_cycles_to_next, nullptr, nullptr, spu_advance};
} // namespace

void fake::install_irq_rows()
{
    psx_clock_set_row(PSX_SERVICE_INTERRUPTS, &kVblankRow);
    psx_clock_set_row(PSX_SERVICE_SPU_SAMPLES, &kSpuRow);
}
