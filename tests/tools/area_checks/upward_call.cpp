// A core unit that calls the GPU directly: the per-area link check of the
// core must refuse it.
#include <stdint.h>

extern "C" void gpu_write_gp0(uint32_t value);

extern "C" void psx_area_probe_upward_call(void) { gpu_write_gp0(0); }
