// Dynamic resolution host glue: set-up, the per-VBlank measurement and
// events, controller switching, level application and the CSV trace.
#include "config/psx_switches.h"
#include "host/dynres/dynres_glue.h"
#include "core/boot_phase.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "host/dynres/dynres_glue_internal.h"
#include "host/frame/frame_pacing.h"
#include "host/startup/host_code_neighbours.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/video/host_glue_row.h"
#include "host/video/host_window.h"
#include "host/frame/vblank_frame.h"

// Holds both controllers, but a tick feeds only the one that matches rt_mode. The ledger, pacer
// and render-thread figures are running totals, so the previous values kept here turn them into
// per-tick amounts.
DynresGlue g_dynres;

namespace {

const HostGlueRow* row() { return host_glue_row(); }

double ticks_to_s(uint64_t ticks)
{
    // A frequency of 0 yields 0 seconds instead of a division by zero.
    const uint64_t f = frame_pacer_frequency();
    return f ? double(ticks) / double(f) : 0.0;
}

double now_s() { return ticks_to_s(frame_pacer_counter()); }

// PSX_DYNRES_FORCE: a positive integer pins the level (read at each set-up).
int env_force_level()
{
    const char* v = psx_switch_text(PSX_SW_DYNRES_FORCE);
    if (!v || !*v) return 0;
    char* end = nullptr;
    const long n = strtol(v, &end, 10);
    // The whole text must be a number from 1 to 32; "8x", "0" and "33" all mean no forcing.
    return end && *end == 0 && n > 0 && n <= DYNRES_MAX_LEVEL ? int(n) : 0;
}

// PSX_DYNRES_TRACE: the CSV trace file, empty for none.
const char* env_trace_path()
{
    const char* v = psx_switch_text(PSX_SW_DYNRES_TRACE);
    return v && *v ? v : nullptr;
}

// The level the renderer itself reports, which can differ from the controller's when a step was
// refused.
int renderer_level()
{
    HostGlDynresStats st{};
    host_gl_stats_neighbours()->gl_dynres_stats(&st);
    return st.level;
}

// Without fresh baselines the first render-thread sample would be charged with everything counted
// since the last one.
void take_rt_baselines(DynresGlue& g)
{
    host_gl_stats_neighbours()->gl_render_thread_costs(&g.prev_costs);
    host_gl_stats_neighbours()->gl_ring_stats(&g.prev_ring);
    host_gl_stats_neighbours()->gl_frame_gen_costs(&g.prev_fg_generated, &g.prev_fg_cost);
    g.fg_accum = 0.0;
}

void close_trace(DynresGlue& g)
{
    if (g.trace) fclose(g.trace);
    g.trace = nullptr;
}

// Exact comparison works because one tick hands the same time value to the controller and to the
// trace.
const char* decided_now(const char* reason, double reason_time, double now)
{
    return reason && reason_time == now ? reason : "";
}

struct TickEvent {
    const char* name = nullptr;
    double hold = 0.0;
    bool skip = false;
};

// Checks run in a fixed order: a later match replaces the name and hold, while skip stays set once
// any match asks for it. Call it once per tick, since it consumes the hold request and updates the
// remembered game and window state.
TickEvent tick_event(DynresGlue& g)
{
    TickEvent e;
    auto named = [&](const char* name, double hold, bool skip) {
        e.name = name;
        e.hold = hold;
        e.skip = e.skip || skip;
    };
    const bool started = psx_game_started() != 0;
    if (!started)
        named("boot", 0.0, true);
    else if (!g.game_started_prev)
        named("game entry", 5.0, false);
    g.game_started_prev = started;
    if (psx_presentation_fast_forward()) named("fast-forward", 1.0, true);
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    if (d.disabled || d.depth24 || host_drive_neighbours()->mdec_active_within(2)) named("FMV or no display", 1.0, true);
    if (host_code_neighbours()->autocompile_busy()) named("overlay compile", 1.0, true);
    if (host_netplay_neighbours()->netplay_resimulating()) named("resim", 1.0, true);
    int w = 0, h = 0;
    if (host_window() && psx_sdl_get_window_size(host_window(), &w, &h)) {
        // The first size seen is only recorded, so start-up does not count as a resize.
        if (g.window_seen && (w != g.window_w || h != g.window_h)) named("window resize", 1.0, false);
        g.window_seen = true;
        g.window_w = w;
        g.window_h = h;
    }
    if (g.hold_request > 0.0) {
        // A requested hold can lengthen the hold of another event but not shorten it.
        const double hold = std::max(g.hold_request, e.hold);
        named("savestate load", hold, e.skip);
        g.hold_request = 0.0;
    }
    return e;
}

void set_hold_reason(DynresGlue& g, const char* reason, double hold_until, double now)
{
    // An event's reason stays visible after the event until its hold has run out.
    if (reason)
        g.hold_reason = reason;
    else if (now >= hold_until)
        g.hold_reason = "";
}

void trace_ft_window(DynresGlue& g, double now)
{
    // The window counter moves only when a window completes, so at most one row is written per
    // window.
    if (!g.trace || g.ft.windows == g.traced_windows) return;
    g.traced_windows = g.ft.windows;
    fprintf(g.trace, "%.3f,%d,%.3f,%d,%.2f,%s\n", now - g.origin, g.ft.level, g.ft.last_load, g.ft.last_late,
            g.ft.last_fps, decided_now(g.ft.reason, g.ft.reason_time, now));
    fflush(g.trace);
}

void trace_rt_window(DynresGlue& g, double now)
{
    if (!g.trace || g.rt.windows == g.traced_windows) return;
    g.traced_windows = g.rt.windows;
    // Both controllers write to the same file with different columns, so a second header precedes
    // the first render-thread row.
    if (!g.rt_header) {
        fputs("# render thread: t_s,level,load,bp_share,guest_hz,cpu_ms,gpu_ms,guest_bound,decision\n", g.trace);
        g.rt_header = true;
    }
    // Averages over the ticks that had measured frames; both sums restart after each row.
    const double cpu = g.cost_count ? g.cpu_ms_sum / double(g.cost_count) : 0.0;
    const double gpu = g.cost_count ? g.gpu_ms_sum / double(g.cost_count) : 0.0;
    fprintf(g.trace, "%.3f,%d,%.3f,%.3f,%.2f,%.2f,%.2f,%d,%s\n", now - g.origin, g.rt.level, g.rt.last_load,
            g.rt.last_bp_share, g.rt.last_fps, cpu, gpu, g.rt.last_guest_bound,
            decided_now(g.rt.reason, g.rt.reason_time, now));
    fflush(g.trace);
    g.cpu_ms_sum = g.gpu_ms_sum = 0.0;
    g.cost_count = 0;
}

// Turns the running totals of the render thread into one controller sample, then tells frame
// generation about the outcome.
void tick_render_thread(DynresGlue& g, double now, double period, double interval, bool skip)
{
    HostGlRenderCosts costs{};
    HostGlRingStats ring{};
    host_gl_stats_neighbours()->gl_render_thread_costs(&costs);
    host_gl_stats_neighbours()->gl_ring_stats(&ring);
    uint64_t generated = 0;
    double fg_cost = 0.0;
    host_gl_stats_neighbours()->gl_frame_gen_costs(&generated, &fg_cost);
    const int frames = int(costs.frames - g.prev_costs.frames);
    const double render = double(costs.render_ns - g.prev_costs.render_ns) * 1e-9;
    const double bp = double(ring.queue_wait_ns - g.prev_ring.queue_wait_ns) * 1e-9;
    // Measured frames can lag behind rendered ones, and this test also prevents a division by
    // zero. Two frames and 6,000,000 ns of CPU time add 3 ms.
    if (costs.frames_measured > g.prev_costs.frames_measured) {
        const double n = double(costs.frames_measured - g.prev_costs.frames_measured);
        g.cpu_ms_sum += double(costs.cpu_ns - g.prev_costs.cpu_ns) * 1e-6 / n;
        g.gpu_ms_sum += double(costs.gpu_ns - g.prev_costs.gpu_ns) * 1e-6 / n;
        g.cost_count++;
    }
    const uint64_t made = generated - g.prev_fg_generated;
    if (made > 0) g.fg_per_frame = (fg_cost - g.prev_fg_cost) / double(made);
    // Baselines advance on skipped ticks as well, so skipped work is not charged to the next
    // sample.
    g.prev_costs = costs;
    g.prev_ring = ring;
    g.prev_fg_generated = generated;
    g.prev_fg_cost = fg_cost;

    double fg = 0.0;
    if (skip) {
        g.fg_accum = 0.0;
    } else {
        // Generation cost is collected over ticks without a rendered frame and charged to the next
        // tick that has one. At 1 ms each, two generated frames in an empty tick and one in the
        // next add 3 ms there.
        g.fg_accum += g.fg_per_frame * double(made);
        if (frames > 0) {
            fg = g.fg_accum;
            g.fg_accum = 0.0;
        }
    }
    const int before = g.rt.level;
    const uint64_t windows = g.rt.windows;
    // The cost includes generation, which is also passed separately so the controller can tell the
    // load without it.
    DynrtSample s{period, interval, frames, render + fg, bp, skip ? 1 : 0, fg};
    dynrt_sample(&g.rt, now, &s);
    // A lowered level takes the first branch. The second needs a window completed in this very
    // tick, at least two over-budget windows counted, and a load that is over the margin even
    // without generation.
    if (g.rt.level < before)
        host_gl_stats_neighbours()->gl_frame_gen_hold(0, 0.25);
    else if (g.rt.windows != windows && g.rt.last_over && g.rt.over_count >= 2 &&
             g.rt.last_load_no_fg >= 1.0 - g.rt.p.budget_margin)
        host_gl_stats_neighbours()->gl_frame_gen_hold(1, 0.1);
    trace_rt_window(g, now);
}

} // namespace

extern "C" {

void dynres_setup(void)
{
    DynresGlue& g = g_dynres;
    // Must precede the reset below, which would lose the open file handle.
    close_trace(g);
    g = DynresGlue{};
    g.requested = row()->dynres_wanted() ? 1 : 0;
    const int ceiling = host_gl_present_neighbours()->gl_active() ? host_gl_stats_neighbours()->gl_dynres_ceiling() : 0;
    // With a ceiling of 1 there is nothing to step between; enabled stays false, so later ticks
    // return at once.
    if (!host_gl_present_neighbours()->gl_active() || ceiling <= 1) {
        if (g.requested && host_gl_present_neighbours()->gl_active())
            printf("kelvanite: dynamic resolution off: the internal scale is fixed here (1x, the high-resolution "
                   "window, or dual raster)\n");
        return;
    }
    const int K = std::min(ceiling, DYNRES_MAX_LEVEL);
    int H = row()->display_pixel_height();
    const int cap = row()->match_max_lines();
    // A positive line limit lowers the output height used as the target; 0 or less means no limit.
    if (cap > 0 && cap < H) H = cap;
    int m = row()->effective_internal_resolution();
    if (m == -2) m = -1;
    int t = row()->dynres_min_lines();
    // A minimum of -1 follows the internal resolution setting unless that is 0. Whatever is still
    // -1 or -2 afterwards becomes the output height.
    if (t == -1 && m != 0) t = m;
    if (t == -1 || t == -2) t = H;
    int R = row()->reference_lines();
    if (R <= 0) R = 240;
    int F = 1;
    // Rounds up so the floor does not fall below the wanted lines unless the ceiling stops it:
    // 1080 lines over a reference of 240 is 4.5, so the floor is 5.
    if (t > 1 && t > R) F = std::clamp(int(ceil(double(t) / R)), 1, K);
    const int floor = std::min(F, K);
    dynres_init(&g.ft, nullptr, floor, K, K);
    dynrt_init(&g.rt, nullptr, floor, K, K);
    // Equal floor and ceiling leave no room to move, so the controller stays off unless a level is
    // forced.
    g.enabled = F < K;
    g.floor = floor;
    g.ceiling = K;
    g.reference = R;

    if (const int forced = env_force_level()) {
        g.enabled = true;
        g.forced = forced;
        // The controllers clamp the forced level to floor..ceiling, so forcing 2 with a floor of 5
        // gives 5. The renderer is stepped to that clamped value.
        dynres_force(&g.ft, forced);
        dynrt_force(&g.rt, forced);
        host_gl_stats_neighbours()->gl_step_internal_scale_now(g.ft.level);
    }
    if (const char* path = env_trace_path()) {
        g.trace = fopen(path, "w");
        if (g.trace)
            fputs("t_s,level,load,late,vblank_hz,decision\n", g.trace);
        else
            fprintf(stderr, "kelvanite: cannot open the dynamic-resolution trace %s\n", path);
    }
    g.origin = now_s();
    printf("kelvanite: dynamic resolution %s: %dx..%dx (%d..%d lines)\n", g.enabled ? "on" : "inert (floor = ceiling)",
           floor, K, floor * R, K * R);
}

void dynres_tick(void)
{
    DynresGlue& g = g_dynres;
    if (!g.enabled || !host_gl_present_neighbours()->gl_active()) return;
    const uint64_t counter = frame_pacer_counter();
    uint64_t ledger[HOST_LEDGER_COUNT] = {};
    host_gl_stats_neighbours()->gl_host_ledger(ledger);
    const bool rt_mode = host_gl_cadence_neighbours()->gl_render_thread_running() != 0;
    // The first tick only records baselines, as there is no earlier tick to measure an interval
    // from.
    if (!g.ticked) {
        g.ticked = true;
        g.prev_counter = counter;
        g.prev_pacer_wait = g.pacer_wait;
        memcpy(g.prev_ledger, ledger, sizeof ledger);
        g.rt_mode = rt_mode;
        if (rt_mode) {
            host_gl_stats_neighbours()->gl_render_thread_measure(1);
            take_rt_baselines(g);
        }
        g.game_started_prev = psx_game_started() != 0;
        return;
    }
    const double now = now_s();
    const double interval = ticks_to_s(counter - g.prev_counter);
    const double period = g_guest_frame_period_ms / 1000.0;
    uint64_t d[HOST_LEDGER_COUNT];
    for (int i = 0; i < HOST_LEDGER_COUNT; ++i) d[i] = ledger[i] - g.prev_ledger[i];
    // Busy time is what remains of the interval after known waits: 16.7 ms with 6 ms of pacing and
    // 1 ms of interpolation wait leaves 9.7 ms.
    double busy = interval - ticks_to_s(g.pacer_wait - g.prev_pacer_wait) - ticks_to_s(d[HOST_LEDGER_INTERP_WAIT]) -
                  ticks_to_s(d[HOST_LEDGER_PASS_COST]) - ticks_to_s(g.extra_wait);
    // a late frame without render-pass cost spent its swap working
    if (!(interval > period * 1.1 && d[HOST_LEDGER_PASS_COST] == 0)) busy -= ticks_to_s(d[HOST_LEDGER_SWAP]);
    if (d[HOST_LEDGER_INTERP_PRESENTS] > 0) {
        const double n = double(d[HOST_LEDGER_INTERP_PRESENTS]);
        // Keeps one present's share of the extra time as work: with three presents and 6 ms, 4 ms
        // are removed and 2 ms stay.
        busy -= ticks_to_s(d[HOST_LEDGER_INTERP_EXTRA]) * (n - 1.0) / n;
    }
    // The previous tick's level switch falls inside this interval and has just been deducted, so
    // it is cleared to count once.
    g.extra_wait = 0;
    g.prev_counter = counter;
    g.prev_pacer_wait = g.pacer_wait;
    memcpy(g.prev_ledger, ledger, sizeof ledger);
    g.last_interval_ms = interval * 1000.0;

    // The row for a step is written one tick later, because only now is the interval that
    // contained the switch known.
    if (g.step_pending && g.trace) {
        fprintf(g.trace, "%.3f,%d,,,,step %d->%d %.2f ms interval %.2f ms\n", now - g.origin, g.step_to, g.step_from,
                g.step_to, g.step_ms, interval * 1000.0);
        fflush(g.trace);
    }
    g.step_pending = false;

    TickEvent e = tick_event(g);
    const bool entry = e.name && strcmp(e.name, "game entry") == 0;
    if (rt_mode == g.rt_mode) {
        if (rt_mode) {
            // The render-thread controller waits at most half a second at game entry, where the
            // frame-time one holds for the full 5 s.
            if (entry) e.hold = std::min(e.hold, 0.5);
            if (e.name && (entry || !strcmp(e.name, "savestate load") || !strcmp(e.name, "window resize")))
                dynrt_arm_descent(&g.rt);
            if (e.hold > 0.0) dynrt_hold(&g.rt, now, e.hold);
            set_hold_reason(g, e.name, g.rt.hold_until, now);
        } else {
            if (e.hold > 0.0) dynres_hold(&g.ft, now, e.hold);
            set_hold_reason(g, e.name, g.ft.hold_until, now);
        }
    } else {
        g.rt_mode = rt_mode;
        // On a change of mode the new controller starts from the renderer's actual level, or from
        // the outgoing controller's level if the renderer reports none, so the picture does not
        // jump.
        const int level = renderer_level() > 0 ? renderer_level() : (rt_mode ? g.ft.level : g.rt.level);
        if (rt_mode) {
            host_gl_stats_neighbours()->gl_render_thread_measure(1);
            const DynrtParams p = g.rt.p;
            dynrt_init(&g.rt, &p, g.floor, g.ceiling, level);
            if (g.forced) dynrt_force(&g.rt, g.forced);
            take_rt_baselines(g);
            dynrt_hold(&g.rt, now, entry ? 0.5 : std::max(1.0, e.hold));
            g.hold_reason = e.name ? e.name : "render thread started";
        } else {
            host_gl_stats_neighbours()->gl_render_thread_measure(0);
            // Copied first because dynres_init clears the whole state, parameters included, before
            // it reads them.
            const DynresParams p = g.ft.p;
            dynres_init(&g.ft, &p, g.floor, g.ceiling, level);
            // Initialisation drops the pin, so a forced level has to be set again after it.
            if (g.forced) dynres_force(&g.ft, g.forced);
            dynres_hold(&g.ft, now, std::max(1.0, e.hold));
            g.hold_reason = e.name ? e.name : "render thread stopped";
        }
    }

    int level;
    if (rt_mode) {
        tick_render_thread(g, now, period, interval, e.skip);
        level = g.rt.level;
    } else {
        DynresSample s{period, interval, busy, e.skip ? 1 : 0};
        level = dynres_sample(&g.ft, now, &s);
        trace_ft_window(g, now);
    }
    // Called each tick even without a new decision, so a step the renderer refused is tried again.
    dynres_apply_level(level);
}

void dynres_apply_level(int level)
{
    DynresGlue& g = g_dynres;
    const int from = renderer_level();
    if (level == from) return;
    const uint64_t t0 = frame_pacer_counter();
    const int ok = host_gl_stats_neighbours()->gl_step_internal_scale_now(level);
    const uint64_t ticks = frame_pacer_counter() - t0;
    if (!ok) return;
    const double seconds = ticks_to_s(ticks);
    // Feeds the idle time the frame-time controller requires before an up step, even while the
    // render-thread controller is in charge.
    dynres_note_step_cost(&g.ft, seconds);
    // The next tick subtracts these ticks, so the cost of switching does not look like frame load.
    g.extra_wait += ticks;
    g.step_pending = true;
    g.step_from = from;
    g.step_to = level;
    g.step_ms = seconds * 1000.0;
    g.steps++;
}

void dynres_add_pacer_wait(uint64_t ticks) { g_dynres.pacer_wait += ticks; }

void dynres_request_hold(double seconds)
{
    // Several requests before the next tick merge into the longest one.
    if (seconds > g_dynres.hold_request) g_dynres.hold_request = seconds;
}

// The renderer keeps its present level, and the closed trace is reopened only by dynres_setup.
void dynres_switch_off(void)
{
    close_trace(g_dynres);
    g_dynres.enabled = false;
}

// The old baselines remain, so the first interval covers the time spent off. In frame-time mode
// anything beyond the gap limit then leads to a hold instead of a load sample.
void dynres_switch_on(void) { g_dynres.enabled = true; }

int dynres_enabled(void) { return g_dynres.enabled ? 1 : 0; }

void psx_dynres_summary(int* enabled, int* level, int* floor, int* ceiling)
{
    const DynresGlue& g = g_dynres;
    if (enabled) *enabled = g.enabled ? 1 : 0;
    // The level is reported even when the controller is off, whereas the floor then reads 0.
    if (level) *level = g.rt_mode ? g.rt.level : g.ft.level;
    if (floor) *floor = g.enabled ? g.floor : 0;
    if (ceiling) *ceiling = g.ceiling;
}

int psx_dynres_force(int level)
{
    DynresGlue& g = g_dynres;
    if (!g.enabled) return -1;
    g.forced = level >= 1 ? level : 0;
    // Only the controller in charge is pinned; the other receives g.forced when a mode change
    // initialises it. That is why the clamped level is stored back.
    const int in_force = g.rt_mode ? dynrt_force(&g.rt, level) : dynres_force(&g.ft, level);
    if (level >= 1) g.forced = in_force;
    dynres_apply_level(in_force);
    return in_force;
}

const DynresState* dynres_frame_state(void) { return &g_dynres.ft; }
const DynrtState* dynres_render_state(void) { return &g_dynres.rt; }

} // extern "C"
