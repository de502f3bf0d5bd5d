// The dynamic-resolution glue's session record, shared by its units.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "host/dynres/dynres_controllers.h"
#include "host/present/host_gl_stats_neighbours.h"

// Both controllers live here side by side, and `rt_mode` tells the status code which one to read:
// `rt` when it is set, otherwise `ft`.
struct DynresGlue {
    bool enabled = false;
    DynresState ft{};
    DynrtState rt{};
    // `reference` is the line count of level 1, so the status reports level * reference: level 4
    // with the default 240 gives 960 internal lines.
    int requested = 0, floor = 0, ceiling = 0, reference = 240, forced = 0;
    // tick memory
    bool ticked = false;
    uint64_t prev_counter = 0, prev_pacer_wait = 0;
    uint64_t prev_ledger[HOST_LEDGER_COUNT] = {};
    uint64_t pacer_wait = 0, extra_wait = 0;
    bool game_started_prev = false;
    bool window_seen = false;
    int window_w = 0, window_h = 0;
    double hold_request = 0.0;
    // A bare pointer that owns nothing, so the text must outlive its stay here; it is read anew at
    // each status request.
    const char* hold_reason = "";
    double last_interval_ms = 0.0;
    // trace
    bool step_pending = false;
    int step_from = 0, step_to = 0;
    double step_ms = 0.0;
    uint64_t steps = 0;
    FILE* trace = nullptr;
    double origin = 0.0;
    uint64_t traced_windows = 0;
    bool rt_header = false;
    // render-thread mode
    bool rt_mode = false;
    HostGlRenderCosts prev_costs{};
    HostGlRingStats prev_ring{};
    uint64_t prev_fg_generated = 0;
    double prev_fg_cost = 0.0, fg_per_frame = 0.0, fg_accum = 0.0;
    double cpu_ms_sum = 0.0, gpu_ms_sum = 0.0;
    uint64_t cost_count = 0;
};

extern DynresGlue g_dynres;
