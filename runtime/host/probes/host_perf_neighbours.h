// What the frame-loop units (the VBlank frame, pauses), the presenters'
// readiness receipt and the diagnostics ask of the performance side:
// dynamic resolution's tick and hold, the performance diagnostics' frame
// and tick notes, the post-load probe, and the gathered counters of layers
// the diagnostics report (the overlay loader and capture, the OpenGL
// uploads, the VR session). The neutral row asks the built dynamic
// resolution, diagnostics and probe units themselves; the gathered
// counters are all zero until their layers install a row over a copy of
// the row in force.
#pragma once
#include <stdint.h>

// Counters of the performance diagnostics the frame feeds.
enum {
    HOST_PERF_PACER = 0,     // ticks spent in the pacer
    HOST_PERF_REPORT_WAIT,   // the frame report's wait figure
    HOST_PERF_DYNRES_WAIT,   // dynamic resolution's wait figure
    HOST_PERF_AUTOCAPTURE,   // overlay auto-capture
    HOST_PERF_CODE_PROVIDER, // the code provider's poll
};

// Running totals the runtime cadence report takes differences of, gathered
// from the overlay loader and capture, the OpenGL uploads and the VR
// render passes.
typedef struct HostPerfCounters {
    uint64_t dirty_insns, dirty_dispatches;
    uint64_t overlay_native, overlay_interp, overlay_stale;
    uint32_t overlay_loads, overlay_invalidations, overlay_unregistered, overlay_revalidations;
    uint32_t hot_native_owner;
    uint64_t hot_native_activations;
    uint64_t shadow_calls, shadow_divergences;
    uint32_t shadow_first_address;
    uint32_t capture_triggers;
    int32_t capture_overlays;
    uint64_t capture_last_dispatch_delta;
    uint64_t load_total_us, load_max_us, load_last_us;
    uint64_t gl_upload_calls, gl_upload_rects, gl_upload_pixels;
    double gl_cpu_ms, gl_tex_ms, gl_draw_ms;
    int32_t vr_active;
    uint64_t vr_pairs, vr_shed, vr_empty, vr_failures, vr_verify, vr_mismatch;
    double vr_avg_pair_ms, vr_last_pair_ms;
} HostPerfCounters;

// What the post-load probe reads of the machine each VBlank (running
// totals unless named otherwise).
typedef struct HostProbeCounters {
    uint64_t present_skips, swaps, dirty_marks;
    int32_t present_forced, present_rect_dirty;
    uint64_t gp0_commands;
    uint64_t vblank_raised, vblank_delivered, vblank_acked;
    uint64_t dirty_blocks, dirty_insns, dirty_pumps, guest_stores;
    uint32_t live_pc, ra, irq_pc, resume_pc, func, last_store, idle_pc;
    int32_t unit, dispatch_depth, exc, cool;
    uint32_t istat, imask, tcb, sr, cause;
    int32_t gp9f8, gpA48, iec, im2;
    uint64_t chk[6], ci[6];
    uint64_t adv_n, adv_sum, svc;
    uint32_t adv_max;
    uint64_t idle_skip_n, idle_skip_cyc, hz_n, hz_cyc;
    int32_t cd_pending, cd_cmd, cd_delay, cd_read, cd_read_delay, cd_xa, cd_wait, cd_boost;
} HostProbeCounters;

// The VR session as the readiness receipt follows it.
typedef struct HostVrStats {
    uint64_t session_generation, execution_generation, submitted_session_generation;
    uint32_t running, tracking;
    uint64_t submitted, empty, failures;
} HostVrStats;

typedef struct HostPerfNeighbours {
    // dynamic resolution
    void (*dynres_setup)(void);
    void (*dynres_tick)(void);
    void (*dynres_hold)(uint32_t ms);
    // the performance diagnostics and the post-load probe
    void (*perf_frame_tick)(uint64_t frame);
    void (*perf_frame_end)(void);
    void (*perf_note_ticks)(int counter, uint64_t ticks);
    void (*post_load_probe_on_vblank)(int accelerating, int presented);
    void (*post_load_probe_arm)(void);
    // gathered counters of the diagnostics
    void (*perf_counters)(HostPerfCounters* out);
    void (*probe_counters)(HostProbeCounters* out);
    void (*vr_stats)(HostVrStats* out);
} HostPerfNeighbours;

// The row in force (never null).
const HostPerfNeighbours* host_perf_neighbours(void);
// Installs a complete row; null restores the neutral one. The row must
// outlive its use.
void host_perf_neighbours_set(const HostPerfNeighbours* row);
void host_perf_neighbours_reset(void);
// The neutral row, for owners that replace a few entries only.
const HostPerfNeighbours* host_perf_neighbours_neutral(void);
