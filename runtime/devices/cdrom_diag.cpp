// The drive's diagnostic records as its other units call them: the trace of
// register accesses and events, the command and sector histories, the
// per-sector timing records and the delay counters. The rings behind them
// are not built yet, so every record is dropped; the drive's behaviour never
// depends on them.
#include <stdlib.h>

#include "config/psx_switches.h"
#include "devices/cdrom_internal.h"

namespace cdrom_internal {

void trace_cdrom(char, uint32_t, uint32_t, uint8_t) {}
void cd_history_command(char, uint8_t, const uint8_t*, int32_t) {}
void cd_history_sector(int, int) {}
void cd_timing_open(int32_t) {}
void cd_timing_mark(uint8_t, uint64_t) {}
void cd_timing_mark_held() {}
void cd_timing_mark_held_armed(uint64_t) {}
void cd_timing_mark_lost_held() {}
void cd_timing_mark_exposed(uint64_t) {}
void cd_timing_forget_held() {}
void cd_probe_read_start(int32_t) {}
void cd_probe_delay(char, int32_t) {}
void cd_diag_reset() {}

// PSX_CD_DMA_TRACE: every word DMA channel 3 takes goes to the trace. Read
// once; on when present, non-empty and not starting with "0".
int cd_dma_trace_enabled() { return (int)psx_switch(PSX_SW_CD_DMA_TRACE); }

} // namespace cdrom_internal
