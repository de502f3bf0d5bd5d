// The starvation watchdog and ring, and the host PC sampler: interfaces
// that record nothing, so their callers keep their call points.
#include "diagnostics/host_profile.h"

extern "C" {

void starvation_watchdog_check(void) {}
void starvation_watchdog_heartbeat(void) {}
void starvation_ring_pc_sample(void) {}
void starvation_ring_reset(void) {}
void starvation_ring_dump(void) {}
void starvation_ring_record(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                            uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                            uint32_t) {}
uint64_t starvation_ring_total(void) { return 0; }
int starvation_ring_get(uint64_t, StarvationRecord *) { return 0; }

void host_sampler_start(void) {}
int host_sampler_supported(void) { return 0; }
uint64_t host_sampler_seq(void) { return 0; }
const void *host_sampler_image_base(void) { return nullptr; }
int host_sampler_get(uint64_t, HostPcSample *) { return 0; }

}  // extern "C"
