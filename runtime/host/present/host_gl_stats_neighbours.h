// What dynamic resolution, the in-game menu host, the live video and
// resolution settings, the load probes, the post-load probe and the
// display-timing report ask of the OpenGL renderer: its context, whether
// its internal scale changes live, its dynamic-resolution ceiling, step and
// statistics, the render thread's costs, the render ring, the host cost
// ledger, frame generation's costs, counts and hold, and the swap timing.
// The neutral row answers as a build without the renderer: no context, no
// live scale, every record and counter zero, an empty timing object.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The OpenGL render thread's cost record and the render ring's statistics
// (running totals).
typedef struct HostGlRenderCosts {
    uint64_t frames;
    uint64_t render_ns;
    uint64_t cpu_ns, gpu_ns;
    uint64_t frames_measured, gpu_frames, frames_dropped;
} HostGlRenderCosts;
typedef struct HostGlRingStats {
    uint64_t busy_ns;
    uint64_t queue_wait_ns; // the emulation thread waiting on a full ring
    int32_t active;
} HostGlRingStats;

// The six counters of the renderer's host cost ledger, in ledger order.
enum {
    HOST_LEDGER_INTERP_WAIT = 0,
    HOST_LEDGER_PASS_COST,
    HOST_LEDGER_INTERP_EXTRA,
    HOST_LEDGER_SWAP,
    HOST_LEDGER_INTERP_PRESENTS,
    HOST_LEDGER_SWAPS,
    HOST_LEDGER_COUNT
};

// The renderer's own dynamic-resolution statistics.
typedef struct HostGlDynresStats {
    int32_t level, ceiling;
    uint64_t steps, deferred;
    int32_t last_from, last_to;
    double last_ms, last_prep_ms, last_seed_ms, last_rects_ms, last_wide_ms;
    uint64_t hr_reallocs, wide_reallocs;
} HostGlDynresStats;

typedef struct HostGlStatsNeighbours {
    // the context and the internal scale
    void* (*gl_context)(void);
    int (*gl_scale_live_capable)(void);
    int (*gl_dynres_ceiling)(void);
    int (*gl_step_internal_scale_now)(int level);
    void (*gl_dynres_stats)(HostGlDynresStats* out);
    // costs and counters
    void (*gl_render_thread_measure)(int on);
    void (*gl_render_thread_costs)(HostGlRenderCosts* out);
    void (*gl_ring_stats)(HostGlRingStats* out);
    void (*gl_host_ledger)(uint64_t out[HOST_LEDGER_COUNT]);
    void (*gl_frame_gen_costs)(uint64_t* generated, double* cost_s);
    void (*gl_frame_gen_counts)(uint64_t* generated, uint64_t* real);
    void (*gl_frame_gen_hold)(int kind, double seconds);
    // writes an object's text ("{}" when none)
    void (*gl_swap_timing_json)(char* buffer, size_t size);
    void (*gl_present_probe_reset)(void);
} HostGlStatsNeighbours;

// The row in force (never null).
const HostGlStatsNeighbours* host_gl_stats_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_gl_stats_neighbours_set(const HostGlStatsNeighbours* row);
void host_gl_stats_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostGlStatsNeighbours* host_gl_stats_neighbours_neutral(void);
