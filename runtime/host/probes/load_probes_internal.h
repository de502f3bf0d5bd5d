// State the load-probe units share: the tick counters the frame feeds and
// each unit's own first-frame set-up and reset.
#pragma once
#include <stdint.h>

#include "config/psx_switches.h"

struct PerfCounters {
    uint64_t pacer = 0;
    uint64_t report_wait = 0;
    uint64_t autocapture = 0;
    uint64_t provider_poll = 0;
    uint64_t guest_work = 0;
    uint64_t frame_end = 0; // counter value at the last frame end, 0 none
};
extern PerfCounters g_perf;

void frame_report_tick(uint64_t frame);
void frame_report_reset(void);
void runtime_perf_frame(uint64_t frame);
void runtime_perf_reset(void);
void fps_readout_tick(uint64_t frame);
void fps_readout_reset(void);
void stack_profile_reset(void);
void post_load_probe_reset(void);
void openxr_ready_reset(void);

// An environment switch: on when set, non-empty and not starting with "0".
bool probe_switch_on(PsxSwitchId id);
