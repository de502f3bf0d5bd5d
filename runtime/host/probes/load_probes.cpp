// The frame's diagnostics step, the tick counters it feeds and the frame
// report.
#include "config/psx_switches.h"
#include "host/probes/load_probes.h"

#include <stdio.h>
#include <stdlib.h>

#include "diagnostics/diag_hooks.h"
#include "host/dynres/dynres_glue.h"
#include "host/frame/frame_pacing.h"
#include "host/video/host_window_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/probes/load_probes_internal.h"

// Once per frame, a tick runs the diagnostics in a fixed order, while timings handed in as raw
// ticks are summed into g_perf, which the probe units share. The frame report keeps its own
// baselines in s_report and prints rates as the growth of running totals since those baselines,
// divided by the time passed. Resetting clears the totals and the baselines together, because a
// baseline larger than a zeroed total would wrap the unsigned subtraction into a huge figure.
PerfCounters g_perf;

namespace {


// first_ms is set once and serves the average, while the last_ values move forward after each
// report.
struct FrameReport {
    int interval_ms = -1; // -1 until read
    uint64_t first_ms = 0, last_ms = 0;
    uint64_t last_frames = 0;
    uint64_t last_counter = 0;
    uint64_t last_wait = 0;
    uint64_t last_rt_busy = 0, last_rt_queue = 0;
    uint64_t last_generated = 0, last_real = 0;
} s_report;

// PSX_FRAME_REPORT_MS: an interval in ms; negative, absent or empty is off.
int env_frame_report_ms()
{
    return (int)psx_switch(PSX_SW_FRAME_REPORT_MS);
}

// A zero frequency gives 0 seconds, which makes the report skip its divisions and print zero
// rates.
double ticks_s(uint64_t ticks)
{
    const uint64_t f = frame_pacer_frequency();
    return f ? double(ticks) / double(f) : 0.0;
}

// The counter and totals are read afresh here rather than reused from the report, so time spent
// printing stays out of the next dt.
void take_report_baselines(FrameReport& r, uint64_t now_ms)
{
    HostGlRingStats ring{};
    host_gl_stats_neighbours()->gl_ring_stats(&ring);
    r.last_ms = now_ms;
    r.last_frames = s_frame_count;
    r.last_counter = frame_pacer_counter();
    r.last_wait = g_perf.report_wait;
    r.last_rt_busy = ring.busy_ns;
    r.last_rt_queue = ring.queue_wait_ns;
    host_gl_stats_neighbours()->gl_frame_gen_counts(&r.last_generated, &r.last_real);
}

} // namespace

// The text "no" therefore turns a switch on, while "01" leaves it off.
bool probe_switch_on(PsxSwitchId id)
{
    const char* v = psx_switch_text(id);
    return v && *v && v[0] != '0';
}

void frame_report_tick(uint64_t)
{
    FrameReport& r = s_report;
    if (r.interval_ms == 0) return;
    const uint64_t now_ms = host_window_neighbours()->ticks_ms();
    // The first tick only reads the switch and takes baselines, since no interval has passed yet.
    // An interval of 0 then ends later ticks before they read the clock.
    if (r.interval_ms < 0) {
        r.interval_ms = env_frame_report_ms();
        r.first_ms = now_ms;
        take_report_baselines(r, now_ms);
        if (r.interval_ms > 0) printf("kelvanite: frame report every %d ms\n", r.interval_ms);
        return;
    }
    if (now_ms - r.last_ms < uint64_t(r.interval_ms)) return;
    const double dt = ticks_s(frame_pacer_counter() - r.last_counter);
    HostGlRingStats ring{};
    host_gl_stats_neighbours()->gl_ring_stats(&ring);
    uint64_t generated = 0, real = 0;
    host_gl_stats_neighbours()->gl_frame_gen_counts(&generated, &real);
    HostGlDynresStats st{};
    host_gl_stats_neighbours()->gl_dynres_stats(&st);
    const uint64_t frames = s_frame_count;
    const double elapsed_s = double(now_ms - r.first_ms) / 1000.0;
    double fps = 0, emu_busy = 0, render_busy = 0, gen_fps = 0, real_fps = 0;
    if (dt > 0) {
        fps = double(frames - r.last_frames) / dt;
        // Ticks and nanoseconds are both brought to seconds before adding. With dt at 2 s and 0.5
        // s of waits, emu_busy is 100 * (1 - 0.25) = 75%.
        const double waits = ticks_s(g_perf.report_wait - r.last_wait) + double(ring.queue_wait_ns - r.last_rt_queue) * 1e-9;
        emu_busy = 100.0 * (1.0 - waits / dt);
        render_busy = ring.active ? 100.0 * double(ring.busy_ns - r.last_rt_busy) * 1e-9 / dt : 0.0;
        gen_fps = double(generated - r.last_generated) / dt;
        real_fps = double(real - r.last_real) / dt;
    }
    const double avg = elapsed_s > 0 ? double(frames) / elapsed_s : 0.0;
    printf("kelvanite: frames=%llu elapsed_ms=%llu fps=%.1f avg_fps=%.1f emu_busy=%.1f%% render_busy=%.1f%% "
           "dynres=%d load=%.2f gen_fps=%.1f real_fps=%.1f\n",
           (unsigned long long)frames, (unsigned long long)(now_ms - r.first_ms), fps, avg, emu_busy, render_busy,
           st.level, dynres_render_state()->last_load, gen_fps, real_fps);
    fflush(stdout);
    take_report_baselines(r, now_ms);
}

void frame_report_reset(void) { s_report = FrameReport{}; }

extern "C" {

void perf_frame_tick(uint64_t frame)
{
    openxr_ready_report_tick(frame);
    frame_report_tick(frame);
    // Must run before runtime_perf_diag_tick, because it adds the latest guest work to g_perf and
    // the cadence snapshot then copies that total.
    runtime_perf_frame(frame);
    runtime_perf_diag_tick();
    fps_readout_tick(frame);
    stack_profile_sample(uint32_t(frame));
}

void perf_frame_end(void)
{
    // With the accounting off the stamp stays 0, which runtime_perf_frame takes as no frame end to
    // measure from.
    if (runtime_perf_enabled()) g_perf.frame_end = frame_pacer_counter();
}

void perf_note_ticks(int counter, uint64_t ticks)
{
    switch (counter) {
    case PERF_PACER: g_perf.pacer += ticks; break;
    case PERF_REPORT_WAIT: g_perf.report_wait += ticks; break;
    // This wait goes to the dynamic resolution code instead of g_perf, so load_probes_reset does
    // not clear it through g_perf.
    case PERF_DYNRES_WAIT: dynres_add_pacer_wait(ticks); break;
    case PERF_AUTOCAPTURE: g_perf.autocapture += ticks; break;
    case PERF_PROVIDER_POLL: g_perf.provider_poll += ticks; break;
    default: break;
    }
}

void load_probes_reset(void)
{
    g_perf = PerfCounters{};
    frame_report_reset();
    runtime_perf_reset();
    fps_readout_reset();
    stack_profile_reset();
    post_load_probe_reset();
    openxr_ready_reset();
}

} // extern "C"
