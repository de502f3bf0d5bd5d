// The start-up timing probe; the switch and the times are fixed at the
// first mark for the rest of the process.
#include "launcher/launcher_boot_timing.h"

#include <stdint.h>
#include <stdio.h>

#include "config/psx_switches.h"
#include "platform/psx_clock.h"

namespace {

// Prints to stderr how long each start-up step took. The first mark reads the switch and clock
// rate into shared state, which has no lock; later marks reuse them until a reset.
struct State {
    bool decided = false;
    bool on = false;
    uint64_t first = 0, last = 0, freq = 0;
};
State s;

bool wanted()
{
    const char* t = psx_switch_text(PSX_SW_PSX_LAUNCHER_BOOT_TIMING);
    if (!t || !*t) t = psx_switch_text(PSX_SW_LNG_BOOT_TIMING);
    return t && *t && *t != '0';
}

} // namespace

void launcher_boot_timing_reset(void) { s = State{}; }

void launcher_boot_timing_mark(const char* label)
{
    if (!s.decided) {
        s.decided = true;
        s.freq = psx_perf_frequency();
        // A zero frequency also turns the probe off, since the steps below divide by it.
        s.on = wanted() && s.freq != 0;
        if (s.on) s.first = s.last = psx_perf_counter();
    }
    if (!s.on) return;
    const uint64_t now = psx_perf_counter();
    // With a frequency of 1000000, 2500 ticks give 2.5 ms.
    const double step = (double)(now - s.last) * 1000.0 / (double)s.freq;
    const double total = (double)(now - s.first) * 1000.0 / (double)s.freq;
    s.last = now;
    fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", step, total, label && *label ? label : "?");
    fflush(stderr);
}
