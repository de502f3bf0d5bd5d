// Active guest span (physical [lo, hi), hi = 0: none).
#include "overlay/guest_spans.h"

static uint32_t s_span_lo = 0;
static uint32_t s_span_hi = 0;

void dirty_ram_span_get(uint32_t* lo_out, uint32_t* hi_out) {
    if (lo_out) *lo_out = s_span_lo;
    if (hi_out) *hi_out = s_span_hi;
}

void dirty_ram_span_set(uint32_t lo, uint32_t hi) {
    s_span_lo = lo;
    s_span_hi = hi;
}

int32_t guest_span_contains(uint32_t physical) {
    return s_span_hi != 0 && physical >= s_span_lo && physical < s_span_hi;
}
