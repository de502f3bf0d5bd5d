// Frame generation's module state and its public face: switching it and
// its method, the rates the frame loop gives each frame, holds asked for
// by dynamic resolution, the counters and costs other threads read, the
// source record of a projected triangle, and the JSON text.
#include "gpu/gl_fg.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "config/psx_switches.h"
#include "gpu/gl_fg_internal.h"
#include "gpu/gl_present.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"

// Holds the state object that the setters, the tick and the reports share. The two switching calls
// go through the render thread hand-over before they change it, then drop the scheduled sequence
// and restart the lists, so the next tick starts from the new settings. Rates, holds and counters
// pass through atomic members without that hand-over. Triangle sources enter the command stream as
// fixed-layout records, and time is read through g_fg_env, whose functions can be replaced.
GlFg g_fg;

namespace {

uint64_t ring_now(void) { return rt_now_ns(); }
int ring_ahead(void) { return rt_frames_ahead(); }
uint64_t ring_bp(void) { return rt_backpressure_events(); }

bool context_exists() { return g_glr.ctx != nullptr; }

// the emulation thread's hand-over step; 1 when GL may be used
int take(const char* reason) { return gl_renderer_render_thread_sync(reason); }

// A stored rate of 1 or less reads as 59.94, so the division in the real-share calculation has a
// positive divisor.
double guest_rate()
{
    const double g = g_fg.guest_hz.load();
    return g > 1 ? g : 59.94;
}

// Passing null to a %s conversion is undefined, so an unset reason prints as an empty string.
const char* text(const char* s) { return s ? s : ""; }

} // namespace

GlFgEnv g_fg_env{ring_now, ring_ahead, ring_bp};

void gl_fg_reset(void)
{
    GlFg& g = g_fg;
    for (FgList& L : g.l) {
        free(L.cmd);
        free(L.off);
        free(L.cmd_prim);
        fg_prims_free(&L.prims);
    }
    free(g.raw);
    free(g.verts);
    free(g.px);
    free(g.py);
    free(g.real_p);
    free(g_rp.v);
    free(g_rp.needle);
    free(g_rp.pzr);
    free(g_rp.vm);
    // Clears the pointers freed just above, so a second reset frees only nulls.
    g_rp = GlRp{};
    // Destroyed and rebuilt in place because the atomic members rule out plain assignment; the
    // address stays the same. No other thread may use g_fg while this runs.
    g.~GlFg();
    new (&g) GlFg();
}

// Each argument stands alone: a null puts that one function back to its ring default, so three
// nulls undo a replacement.
void gl_fg_set_env(uint64_t (*now_ns)(void), int (*frames_ahead)(void), uint64_t (*backpressure)(void))
{
    g_fg_env.now_ns = now_ns ? now_ns : ring_now;
    g_fg_env.frames_ahead = frames_ahead ? frames_ahead : ring_ahead;
    g_fg_env.backpressure_events = backpressure ? backpressure : ring_bp;
}

void gl_renderer_set_frame_generation(int on)
{
    const int ok = take("frame_generation");
    GlFg& g = g_fg;
    g.on = on != 0;
    // Read again at each call, and only a text starting with '1' counts. When set, the tick skips
    // its checks for queued real frames.
    const char* f = psx_switch_text(PSX_SW_FRAME_GEN_FORCE);
    g.force = f && f[0] == '1';
    // Deleting surfaces needs both GL on this thread and a living context; without either they are
    // left allocated.
    if (!g.on && ok && context_exists()) fg_free_surfaces();
    // Clears the sequence directly rather than through fg_end_sequence, which would also present a
    // kept real picture.
    g.pending = 0;
    fg_lists_restart();
}

int gl_renderer_frame_generation(void) { return g_fg.on; }

void gl_renderer_set_frame_generation_method(int method)
{
    GlFg& g = g_fg;
    // Only 1 selects reprojection; 2 or -1 becomes 0.
    const int m = method == 1 ? 1 : 0;
    // Leaves before the hand-over, so setting the same method again does not disturb a running
    // sequence.
    if (m == g.reproject) return;
    const int ok = take("frame_generation_method");
    if (!m && ok && context_exists()) rp_free();
    g.reproject = m;
    g.pending = 0;
    fg_lists_restart();
}

int gl_renderer_frame_generation_method(void) { return g_fg.reproject; }

void gl_renderer_frame_gen_configure(double refresh_hz, double guest_hz)
{
    g_fg.refresh_hz.store(refresh_hz);
    // A guest rate of 1 or less keeps the previous one, while the refresh rate is stored as given:
    // zero or less makes the real share 1.0.
    if (guest_hz > 1) g_fg.guest_hz.store(guest_hz);
}

// Returns 0 only while generation is off; 1 does not prove that a hold was set, since the
// over-budget kind is accepted without one under reprojection.
int gl_renderer_frame_gen_hold(int kind, double seconds)
{
    GlFg& g = g_fg;
    if (!g.on) return 0;
    if (kind == 1 && g.reproject) return 1;
    const char* why = kind == 1 ? "dynres over budget" : "dynres stepped down";
    double d = seconds > 0 ? seconds : 0.1;
    // Reprojection shortens the step-down hold: seconds of 0 first becomes 0.1, then 0.05 here.
    if (g.reproject && kind != 1 && d > 0.05) d = 0.05;
    g.hold_reason.exchange(why);
    const uint64_t until = g_fg_env.now_ns() + (uint64_t)(d * 1e9);
    uint64_t cur = g.hold_until.load();
    // The deadline only moves later. A failed exchange reloads cur, so a longer hold stored
    // meanwhile by another thread ends the loop and stays.
    while (until > cur && !g.hold_until.compare_exchange_weak(cur, until)) {
    }
    return 1;
}

void gl_renderer_frame_gen_counts(uint64_t* generated, uint64_t* real)
{
    if (generated) *generated = g_fg.generated.load();
    if (real) *real = g_fg.real_presents.load();
}

// Reads the measured count and its cost as a matching pair. fg_cost_publish raises the sequence
// before and after changing them, so an odd or changed number means a torn read and another try.
// The generated count is loaded separately and may run ahead, as GPU times arrive later.
void gl_renderer_frame_gen_costs(uint64_t* generated, uint64_t* measured, uint64_t* cost_ns)
{
    GlFg& g = g_fg;
    uint64_t m, c;
    for (;;) {
        const uint32_t s0 = g.gen_cost_seq.load();
        if (s0 & 1) continue;
        m = g.gen_measured.load();
        c = g.gen_cost_ns.load();
        if (g.gen_cost_seq.load() == s0) break;
    }
    if (generated) *generated = g.generated.load();
    if (measured) *measured = m;
    if (cost_ns) *cost_ns = c;
}

// Gives the fraction of a flip period that a real frame may use, or 1.0 when nothing has to be
// reserved or a needed figure is not known yet.
double gl_renderer_frame_gen_real_share(void)
{
    GlFg& g = g_fg;
    if (!g.on || !gl_renderer_render_thread_active() || rt_on_render_thread() || rt_held()) return 1.0;
    const double flip_s = g.flip_vb.load() / guest_rate();
    const double hz = g.refresh_hz.load();
    const double cost = g.cost_ema_pub.load();
    if (flip_s <= 0 || hz <= 0 || g.flip_vb.load() < 2 || cost <= 0) return 1.0;
    const int slots = fg_slots(flip_s, hz);
    if (slots <= 1) return 1.0;
    // Keeps 15% spare and takes off cost plus swap for each slot but one. With two vblanks at
    // 59.94 Hz (33.37 ms), 2 slots, 2 ms cost and 1 ms swap: (28.36 - 3) / 33.37 = 0.76. The
    // result is held between 0.35 and 1.0.
    double s = (0.85 * flip_s - (cost + g.swap_ema) * (slots - 1)) / flip_s;
    return s < 0.35 ? 0.35 : s > 1.0 ? 1.0 : s;
}

// Writes 84 bytes: ids at 0, x and y pairs at 12, xyz at 36 and h at 72. Whatever reads the record
// must use the same offsets.
void gl_renderer_fg_source(const uint32_t* ids, const int32_t* xyz, const int32_t* h, const float* sx,
                           const float* sy)
{
    if (!g_fg.on || !ids || !xyz || !h || !sx || !sy || !rth_record_mode()) return;
    uint8_t* p = static_cast<uint8_t*>(rt_cmd_begin(kFgSourceKind, 0, kFgSourceBytes));
    if (!p) return;
    memcpy(p, ids, 12);
    // Interleaves the two arrays, so vertex 1 has x at byte 20 and y at 24.
    for (int v = 0; v < 3; v++) {
        memcpy(p + 12 + 8 * v, &sx[v], 4);
        memcpy(p + 16 + 8 * v, &sy[v], 4);
    }
    memcpy(p + 36, xyz, 36);
    memcpy(p + 72, h, 12);
    rt_cmd_commit();
}

// Returns the next due time, or 0 when nothing is scheduled.
uint64_t fg_tick(void*, uint64_t) { return g_fg.on ? fg_tick_now(g_fg_env.now_ns()) : 0; }

// Writes members without enclosing braces, which the caller has to supply. The result is
// snprintf's: a value of size or more means the text was cut.
int gl_renderer_frame_gen_json(char* buf, size_t size)
{
    GlFg& g = g_fg;
    // the ceiling and estimator belong to the context's owner: read them
    // only once the render thread let go, else report their defaults
    const int owned = take("frame_gen_json");
    const double now = (double)g_fg_env.now_ns() * 1e-9;
    int ceiling = 15;
    double gen_ms = 0, breaker_s = 0;
    unsigned samples = 0, cold = 0, probes = 0, trips = 0;
    const char* last_trip = nullptr;
    int active = 0;
    if (owned) {
        fg_ceiling_ensure();
        fg_cost_ensure();
        ceiling = fg_ceiling_get(&g.ceil, now);
        gen_ms = g.cost.estimate * 1e3;
        samples = (unsigned)g.cost.samples, cold = (unsigned)g.cost.cold_skipped, probes = (unsigned)g.cost.probes;
        if (g.brk_init) {
            breaker_s = g.brk.open_until > now ? g.brk.open_until - now : 0;
            trips = g.brk.trips;
            last_trip = g.brk.reason;
        }
        active = g.on && gl_renderer_render_thread_active() && (!g.brk_init || fg_breaker_open(&g.brk, now));
    }
    const uint64_t hu = g.hold_until.load(), nn = g_fg_env.now_ns();
    // The comparison comes first because the unsigned difference would wrap to a huge value once
    // the hold has passed.
    const double held_s = hu > nn ? (double)(hu - nn) * 1e-9 : 0;
    double real_cpu = 0, real_gpu = 0;
    rth_real_cost_ema(&real_cpu, &real_gpu);
    const FgView& v0 = g.fit.view[0];
    // The absolute value treats q and -q as the same rotation, and the cap at 1 keeps rounding
    // from giving acos a NaN. A w of 0.5 gives 120 degrees.
    const double w = fabs(v0.q[0]) < 1 ? fabs(v0.q[0]) : 1;
    const double angle = g.fit.views ? 2 * acos(w) * 57.29578 : 0;
    const double shift = g.fit.views ? sqrt(v0.t[0] * v0.t[0] + v0.t[1] * v0.t[1] + v0.t[2] * v0.t[2]) : 0;
    typedef unsigned long long ull;
    // Arguments match the format by position alone, so a new key needs its value at the same
    // place, with 64-bit counters cast for %llu.
    return snprintf(
        buf, size,
        "\"enabled\":%d,\"active\":%d,\"forced\":%d,\"generated\":%llu,\"real\":%llu,\"flips\":%llu,\"dups\":%llu,"
        "\"flushed\":%llu,\"not_planned\":%llu,\"last_n\":%d,\"slots\":%d,\"flip_vblanks\":%d,\"refresh_hz\":%.1f,"
        "\"real_ms\":%.3f,\"gen_ms\":%.3f,\"gen_cpu_ms\":%.3f,\"gen_gpu_ms\":%.3f,\"swap_ms\":%.3f,\"match_ms\":%.3f,"
        "\"prims\":%u,\"views\":%u,\"pairs\":%u,\"inliers\":%u,\"src_triangles\":%u,\"breaker_s\":%.2f,\"trips\":%u,"
        "\"last_trip\":\"%s\",\"held_s\":%.2f,\"last_hold\":\"%s\",\"swaps\":%llu,\"gen_samples\":%u,\"gen_cold\":%u,"
        "\"gen_probes\":%u,\"ignored_late\":%llu,\"ignored_bp\":%llu,\"real_cpu_ms\":%.3f,\"real_gpu_ms\":%.3f,"
        "\"ceiling\":%d,\"trips_late\":%u,\"trips_backed_up\":%u,\"trips_behind\":%u,\"place_camera\":%u,"
        "\"place_object\":%u,\"place_neighbour\":%u,\"place_unchanged\":%u,\"skip_unplaced\":%llu,\"rp_older\":%llu,"
        "\"pz_scale\":%.4f,\"cam_angle_deg\":%.3f,\"cam_shift\":%.1f,\"clamped\":%u,\"guessed\":%u,\"verdict_ok\":%d,"
        "\"rejected\":%llu,\"reject_why\":\"%s\",\"noplan_why\":\"%s\",\"rp_ms\":[%.3f,%.3f,%.3f],\"rp_zn\":%u,"
        "\"reprojected\":%llu,\"reproject_fallback\":%llu,\"reproject\":%d,\"np\":[%llu,%llu,%llu,%llu],"
        "\"end_ahead\":%llu,\"end_bp\":%llu,\"end_phase\":%llu",
        g.on, active, g.force, (ull)g.generated.load(), (ull)g.real_presents.load(), (ull)g.flips, (ull)g.dups,
        (ull)g.flushed, (ull)g.skipped_plan, g.last_n, g.last_slots, g.flip_vb.load(), g.refresh_hz.load(),
        real_cpu * 1e3, gen_ms, g.gen_cpu_ms, g.gen_gpu_ms, g.swap_ema * 1e3, g.last_match_ms, g.fit.prims, g.fit.views,
        v0.pairs, v0.inliers, g.src_triangles, breaker_s, trips, text(last_trip), held_s, text(g.hold_why),
        (ull)g_glp.swaps_total, samples, cold, probes, (ull)g.ignored_late,
        (ull)g.ignored_bp, real_cpu * 1e3, real_gpu * 1e3, ceiling, g.trip_late, g.trip_bp, g.trip_behind,
        g.fit.place_camera, g.fit.place_object, g.fit.place_neighbour, g.fit.place_unchanged, (ull)g.skip_unplaced,
        (ull)g_rp.older_frames, g_rp.pz_scale, angle, shift, g.fit.clamped, g.fit.guessed, g.fit.ok, (ull)g.rejected, text(g.reject_why),
        text(g.noplan_why), 0.0, g_rp.t_z, g_rp.t_w, g_rp.zn, (ull)g_rp.frames, (ull)g.reproject_fallback, g.reproject, (ull)g.np_brk,
        (ull)g.np_stale, (ull)g.np_held, (ull)g.np_room, (ull)g.end_ahead, (ull)g.end_bp, (ull)g.end_phase);
}
