// Opt-in diagnostics of the VBlank frame: the periodic frame report, the
// runtime-performance accounting with its bench window and cadence report,
// the FPS readout in the window title and OSD, the stack-usage profile, the
// display-timing members for the inspection server, the post-load probe
// that traces 300 VBlanks after a save-state load, and the readiness
// receipt for an external VR test harness. All off unless a PSX_* switch or
// the DisplayPerf hotkey turns them on, except the stack profile, which is
// always kept. Emulation thread; the JSON producers copy values without
// locking for the inspection server's thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/probes/host_perf_neighbours.h"

#ifdef __cplusplus
extern "C" {
#endif

// Tick counters the frame feeds.
enum {
    PERF_PACER = 0,     // the wall-clock pacer's waits
    PERF_REPORT_WAIT,   // the frame report's wait figure
    PERF_DYNRES_WAIT,   // dynamic resolution's wait figure
    PERF_AUTOCAPTURE,   // overlay auto-capture
    PERF_PROVIDER_POLL, // the code provider's poll
};

// Early in every frame (step B4): the VR receipt, the frame report, the
// runtime-performance accounting and bench window, the cadence report, the
// FPS readout and the stack sample.
void perf_frame_tick(uint64_t frame);
// At every exit of the frame body: stamps the frame end.
void perf_frame_end(void);
// Adds performance-counter ticks to one of the PERF_* counters.
void perf_note_ticks(int counter, uint64_t ticks);

typedef struct RuntimePerfSnapshot {
    uint64_t counter;
    uint64_t frame;
    uint64_t guest_work, pacer, autocapture, provider_poll; // ticks
    HostPerfCounters c; // the interpreter's, overlays', uploads' and VR figures
} RuntimePerfSnapshot;

void runtime_perf_snapshot(RuntimePerfSnapshot* out, uint64_t now);
// Adds the ticks from `start` to now to *counter unless the counter ran backwards.
void runtime_perf_section_end(uint64_t start, uint64_t* counter);
void runtime_perf_diag_tick(void);
int runtime_perf_enabled(void);
// The interval (ms) and bench window in force (0, 0 without one).
uint32_t runtime_perf_interval_ms(void);
void runtime_perf_bench_window(uint64_t* start, uint64_t* end);

// The stack profile: written into buffer, the characters written.
size_t stack_profile_json(char* buffer, size_t size);
void stack_profile_sample(uint32_t frame);

// Display-timing members (no braces); the characters written.
size_t psx_display_timing_json(char* buffer, size_t size);

// The post-load probe.
void post_load_probe_arm(void); // on every save-state load
void post_load_probe_on_vblank(int accelerating, int presented);
void post_load_probe_stall_pc_dump(const char* tag);
void post_load_probe_live_pc_dump(const char* tag);
int post_load_probe_remaining(void);

// The VR readiness receipt.
void openxr_ready_report_tick(uint64_t frame);
void openxr_ready_record_load_request(int slot, const char* outcome);

// Forgets every switch read and every baseline (tests, a new session).
void load_probes_reset(void);

#ifdef __cplusplus
}
#endif
