// Root counters: state and register interface (grown in following commits).
#include "core/timers.h"
#include <string.h>

namespace {
struct Timer { uint16_t counter; uint32_t mode; uint16_t target; uint32_t toggle; };
Timer timers[3];
uint32_t timer_frac[3];
}

uint64_t g_timer_irq_fired[3];

void timers_init(void) { memset(timers, 0, sizeof timers); memset(timer_frac, 0, sizeof timer_frac); }
void timers_advance(uint32_t) {}
uint32_t timers_cycles_to_irq(uint32_t) { return 0xFFFFFFFFu; }
uint32_t timers_read(uint32_t) { return 0; }
void timers_write(uint32_t, uint32_t) {}
void timers_get_snapshot(uint16_t c[3], uint32_t m[3], uint16_t t[3], uint32_t g[3], uint32_t f[3]) {
    for (int i = 0; i < 3; ++i) { c[i] = timers[i].counter; m[i] = timers[i].mode; t[i] = timers[i].target; g[i] = timers[i].toggle; f[i] = timer_frac[i]; }
}
void timers_set_snapshot(const uint16_t c[3], const uint32_t m[3], const uint16_t t[3], const uint32_t g[3], const uint32_t f[3]) {
    for (int i = 0; i < 3; ++i) { timers[i] = {c[i], m[i], t[i], g[i]}; timer_frac[i] = f[i]; }
}
void timers_get_debug(uint32_t, uint16_t*, uint16_t*, uint32_t*, uint64_t*) {}
void timers_tick(uint32_t) {}
