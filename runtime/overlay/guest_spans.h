// Guest spans: a stretch [start, end) of guest code run through the
// interpreter even where a native body exists (render passes).
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void dirty_ram_span_get(uint32_t* lo_out, uint32_t* hi_out);
void dirty_ram_span_set(uint32_t lo, uint32_t hi);
// Physical pc inside the active span (hi = 0: none).
int32_t guest_span_contains(uint32_t physical);

#ifdef __cplusplus
}
#endif
