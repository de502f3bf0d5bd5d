// Start-up timing probe: with PSX_LAUNCHER_BOOT_TIMING (or, when that is
// unset or empty, LNG_BOOT_TIMING) set to a text not starting "0", every
// mark prints the time since the previous mark and since the first.
#pragma once

void launcher_boot_timing_mark(const char* label);
// Forgets the switch and the first mark (tests).
void launcher_boot_timing_reset(void);
