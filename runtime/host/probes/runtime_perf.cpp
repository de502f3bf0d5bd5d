// Runtime-performance accounting: where the host's time goes between
// frames, the bench window between two frame numbers and the periodic
// cadence report.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/psx_switches.h"
#include "devices/spu/audio_trace.h"
#include "diagnostics/diag_hooks.h"
#include "host/audio/audio_output.h"
#include "host/frame/frame_pacing.h"
#include "host/probes/host_perf_neighbours.h"
#include "host/probes/load_probes.h"
#include "host/probes/load_probes_internal.h"

namespace {

// The first use reads the switches, and with the main one off the per-frame calls stop there.
// Otherwise runtime_perf_frame turns the time since the last frame end into guest work, and a
// snapshot copies g_perf's running totals along with the neighbours' figures. Both reports
// subtract one snapshot from a later one: the bench line compares the opening and closing of its
// window and prints once, while the cadence report compares with a base that it replaces after
// each interval. s_rp holds the settings and both sets of baselines, so resetting it makes the
// switches be read again.
struct RuntimePerf {
    bool initialised = false;
    bool enabled = false;
    uint32_t interval_ms = 5000;
    uint64_t bench_start = 0, bench_end = 0;
    bool bench_started = false, bench_done = false;
    RuntimePerfSnapshot bench_snap{};
    // cadence report baselines
    bool have_base = false;
    uint64_t base_counter = 0;
    RuntimePerfSnapshot base{};
    AudioTraceStats base_audio{};
    uint64_t base_underruns = 0, base_overruns = 0;
} s_rp;


// A frequency of 0 is replaced by 1 to keep the divisions below defined.
double freq() { return double(frame_pacer_frequency() ? frame_pacer_frequency() : 1); }

// At a frequency of 10,000,000, for example, 30,000 ticks are 3 ms.
double ms(uint64_t ticks) { return double(ticks) * 1000.0 / freq(); }

// A whole base-10 number, or false.
bool whole_number(const char* text, unsigned long long* out)
{
    // strtoull accepts a leading sign and would turn -1 into a huge value, so text that begins
    // with one is refused first.
    if (!text || !*text || *text == '-' || *text == '+') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = strtoull(text, &end, 10);
    // Text left over after the digits fails the whole value, so "250ms" is refused rather than
    // read as 250.
    if (errno || !end || *end) return false;
    *out = v;
    return true;
}

void setup()
{
    // Set before the early return below, so a switch that is off is not read again each frame.
    s_rp.initialised = true;
    s_rp.enabled = probe_switch_on(PSX_SW_RUNTIME_PERF_DIAG);
    if (!s_rp.enabled) return;
    if (const char* v = psx_switch_text(PSX_SW_RUNTIME_PERF_DIAG_MS)) {
        unsigned long long n = 0;
        // A number outside 250 to 600000 is clamped, so 100 becomes 250. Text that is not a number
        // leaves the default of 5000 in place.
        if (whole_number(v, &n))
            s_rp.interval_ms = uint32_t(n < 250 ? 250 : (n > 600000 ? 600000 : n));
        else
            fprintf(stderr, "kelvanite: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='%s'\n", v);
    }
    if (const char* v = psx_switch_text(PSX_SW_BENCH_WINDOW)) {
        const char* colon = strchr(v, ':');
        unsigned long long a = 0, b = 0;
        bool ok = colon != nullptr;
        if (ok) {
            const std::string first(v, size_t(colon - v));
            // "100:200" gives a = 100 and b = 200. "200:100" fails the order test, and "1:2:3"
            // fails because whole_number refuses the second colon.
            ok = whole_number(first.c_str(), &a) && whole_number(colon + 1, &b) && a >= 1 && b > a;
        }
        if (ok) {
            // An accepted end is at least 2, so a bench_end of 0 can stand for no window.
            s_rp.bench_start = a;
            s_rp.bench_end = b;
        } else {
            fprintf(stderr,
                    "kelvanite: ignoring invalid PSX_BENCH_WINDOW='%s' (expected start:end, start >= 1, end > start)\n",
                    v);
        }
    }
    printf("kelvanite: runtime perf diagnostics enabled: interval=%u ms", s_rp.interval_ms);
    if (s_rp.bench_end) printf(", bench=%llu:%llu", (unsigned long long)s_rp.bench_start, (unsigned long long)s_rp.bench_end);
    printf("\n");
}

// The subtraction is done in T, so an unsigned counter that wrapped once between the snapshots
// still gives the right step.
template <typename T> unsigned long long diff(T now, T then) { return (unsigned long long)(now - then); }

// Takes the opening snapshot first and the closing one second. capture_last_dispatch_delta is
// printed as the closing snapshot holds it, not as a difference.
void print_bench(const RuntimePerfSnapshot& a, const RuntimePerfSnapshot& b)
{
    printf("[BENCH] window=%llu:%llu frames=%llu wall_ms=%.3f guest_work_ms=%.3f pacer_ms=%.3f "
           "autocapture_main_ms=%.3f provider_poll_ms=%.3f dirty_insns=+%llu dirty_dispatches=+%llu "
           "overlay_native=+%llu overlay_interp=+%llu overlay_loads=+%u overlay_invalidations=+%u "
           "overlay_unregistered=+%u overlay_stale=+%llu overlay_revalidations=+%u capture_triggers=+%u "
           "capture_overlays=+%d capture_last_dispatch_delta=%llu\n",
           (unsigned long long)s_rp.bench_start, (unsigned long long)s_rp.bench_end, diff(b.frame, a.frame),
           ms(b.counter - a.counter), ms(b.guest_work - a.guest_work), ms(b.pacer - a.pacer),
           ms(b.autocapture - a.autocapture), ms(b.provider_poll - a.provider_poll), diff(b.c.dirty_insns, a.c.dirty_insns),
           diff(b.c.dirty_dispatches, a.c.dirty_dispatches), diff(b.c.overlay_native, a.c.overlay_native),
           diff(b.c.overlay_interp, a.c.overlay_interp), unsigned(b.c.overlay_loads - a.c.overlay_loads),
           unsigned(b.c.overlay_invalidations - a.c.overlay_invalidations),
           unsigned(b.c.overlay_unregistered - a.c.overlay_unregistered), diff(b.c.overlay_stale, a.c.overlay_stale),
           unsigned(b.c.overlay_revalidations - a.c.overlay_revalidations),
           unsigned(b.c.capture_triggers - a.c.capture_triggers), b.c.capture_overlays - a.c.capture_overlays,
           (unsigned long long)b.c.capture_last_dispatch_delta);
    fflush(stdout);
}

} // namespace

void runtime_perf_frame(uint64_t frame)
{
    if (!s_rp.initialised) setup();
    if (!s_rp.enabled) return;
    const uint64_t now = frame_pacer_counter();
    // Guest work is the span from the last frame end to this tick. Without the test, a frame_end
    // of 0 would add the counter's entire value to the total.
    if (g_perf.frame_end) runtime_perf_section_end(g_perf.frame_end, &g_perf.guest_work);
    if (!s_rp.bench_end || s_rp.bench_done) return;
    // At or past the start rather than equal to it, so the window still opens if the exact frame
    // number is not seen here.
    if (!s_rp.bench_started && frame >= s_rp.bench_start) {
        runtime_perf_snapshot(&s_rp.bench_snap, now);
        s_rp.bench_started = true;
    }
    // Not an else branch: with a window of 100:200 and a first tick at frame 250, it opens and
    // closes on the same tick and wall_ms prints as 0.
    if (s_rp.bench_started && frame >= s_rp.bench_end) {
        RuntimePerfSnapshot end;
        runtime_perf_snapshot(&end, now);
        print_bench(s_rp.bench_snap, end);
        s_rp.bench_done = true;
    }
}

void runtime_perf_reset(void) { s_rp = RuntimePerf{}; }

extern "C" {

// Runs the set-up itself when needed, because perf_frame_end may ask before the first frame tick
// has done so.
int runtime_perf_enabled(void)
{
    if (!s_rp.initialised) setup();
    return s_rp.enabled ? 1 : 0;
}

// Gives the default of 5000 until set-up has read another value, and also while the accounting is
// off.
uint32_t runtime_perf_interval_ms(void) { return s_rp.interval_ms; }

void runtime_perf_bench_window(uint64_t* start, uint64_t* end)
{
    if (start) *start = s_rp.bench_start;
    if (end) *end = s_rp.bench_end;
}

// The caller passes the time in, so the snapshot carries the same counter value that its own
// interval test used.
void runtime_perf_snapshot(RuntimePerfSnapshot* out, uint64_t now)
{
    if (!out) return;
    *out = RuntimePerfSnapshot{};
    out->counter = now;
    out->frame = s_frame_count;
    out->guest_work = g_perf.guest_work;
    out->pacer = g_perf.pacer;
    out->autocapture = g_perf.autocapture;
    out->provider_poll = g_perf.provider_poll;
    host_perf_neighbours()->perf_counters(&out->c);
}

void runtime_perf_section_end(uint64_t start, uint64_t* counter)
{
    if (!counter) return;
    const uint64_t now = frame_pacer_counter();
    // A counter that went backwards adds nothing, as the unsigned subtraction would otherwise wrap
    // to a huge span.
    if (now >= start) *counter += now - start;
}

void runtime_perf_diag_tick(void)
{
    if (!runtime_perf_enabled()) return;
    const uint64_t now = frame_pacer_counter();
    // Without a base the interval test is skipped, so the first call goes on to store one and
    // prints nothing.
    if (s_rp.have_base && ms(now - s_rp.base_counter) < double(s_rp.interval_ms)) return;
    RuntimePerfSnapshot snap;
    runtime_perf_snapshot(&snap, now);
    const HostPerfCounters& c = snap.c;
    AudioTraceStats audio{};
    audio_trace_get_stats(&audio);
    double fill = 0, target = 0, corr = 0;
    uint64_t underruns = 0, overruns = 0;
    int legacy = 0, rate = 0;
    // Read even when nothing will be printed, because the first call needs the underrun and
    // overrun totals as baselines.
    psx_audio_out_stats(&fill, &target, &underruns, &overruns, &corr, &legacy, &rate);
    if (s_rp.have_base) {
        const RuntimePerfSnapshot& a = s_rp.base;
        const HostPerfCounters& p = a.c;
        const double s = double(now - s_rp.base_counter) / freq();
        // Turns a difference into a rate: 300 frames over 5 s give 300 * 0.2 = 60 Hz. For the ms/s
        // figures, 1000 means the work filled the whole interval.
        const double per = s > 0 ? 1.0 / s : 0.0;
        // Mixes differences with present values: audio fill, corr, the two addresses, the longest
        // and last load times and last_dispatch_delta are printed as they stand.
        printf("kelvanite: runtime cadence: guest=%.2f Hz, spu=%.1f Hz, audio_fill=%.1f ms, underruns=+%llu, "
               "overflows=+%llu, corr=%+.5f; GL upload=%.1f calls/s %.1f rect/s %.2f Mpix/s, cpu=%.1f tex=%.1f "
               "draw=%.1f ms/s; work guest=%.1f pacer=%.1f autocapture=%.1f provider_poll=%.1f ms/s, dirty=%.0f "
               "insn/s %.0f dispatch/s; overlay native=+%llu interp=+%llu hot_native_owner=0x%08X/activations>=+%llu "
               "shadow=+%llu div=+%llu first_div=0x%08X loads=+%u revalidations=+%u load_wall=%.1f ms max=%.1f "
               "last=%.1f ms; capture triggers=+%u overlays=+%d last_dispatch_delta=%llu\n",
               double(snap.frame - a.frame) * per, double(audio.frames[0] - s_rp.base_audio.frames[0]) * per, fill,
               diff(underruns, s_rp.base_underruns), diff(overruns, s_rp.base_overruns), corr,
               double(c.gl_upload_calls - p.gl_upload_calls) * per, double(c.gl_upload_rects - p.gl_upload_rects) * per,
               double(c.gl_upload_pixels - p.gl_upload_pixels) * per / 1e6, (c.gl_cpu_ms - p.gl_cpu_ms) * per,
               (c.gl_tex_ms - p.gl_tex_ms) * per, (c.gl_draw_ms - p.gl_draw_ms) * per,
               ms(snap.guest_work - a.guest_work) * per, ms(snap.pacer - a.pacer) * per,
               ms(snap.autocapture - a.autocapture) * per, ms(snap.provider_poll - a.provider_poll) * per,
               double(c.dirty_insns - p.dirty_insns) * per, double(c.dirty_dispatches - p.dirty_dispatches) * per,
               diff(c.overlay_native, p.overlay_native), diff(c.overlay_interp, p.overlay_interp),
               c.hot_native_owner, diff(c.hot_native_activations, p.hot_native_activations),
               diff(c.shadow_calls, p.shadow_calls), diff(c.shadow_divergences, p.shadow_divergences),
               c.shadow_first_address, unsigned(c.overlay_loads - p.overlay_loads),
               unsigned(c.overlay_revalidations - p.overlay_revalidations),
               double(c.load_total_us - p.load_total_us) / 1000.0, double(c.load_max_us) / 1000.0,
               double(c.load_last_us) / 1000.0, unsigned(c.capture_triggers - p.capture_triggers),
               c.capture_overlays - p.capture_overlays, (unsigned long long)c.capture_last_dispatch_delta);
        // The VR figures are printed as the interface reports them, without subtracting the base,
        // so they do not follow the interval.
        if (c.vr_active)
            printf("kelvanite: VR pairs=%llu shed=%llu empty=%llu failures=%llu avg_pair_ms=%.3f last_pair_ms=%.3f "
                   "verify=%llu mismatch=%llu\n",
                   (unsigned long long)c.vr_pairs, (unsigned long long)c.vr_shed, (unsigned long long)c.vr_empty,
                   (unsigned long long)c.vr_failures, c.vr_avg_pair_ms, c.vr_last_pair_ms,
                   (unsigned long long)c.vr_verify, (unsigned long long)c.vr_mismatch);
        fflush(stdout);
    }
    s_rp.have_base = true;
    // Uses the time read at the top of this call, so time spent printing belongs to the next
    // interval and no ticks fall between two reports.
    s_rp.base_counter = now;
    s_rp.base = snap;
    s_rp.base_audio = audio;
    s_rp.base_underruns = underruns;
    s_rp.base_overruns = overruns;
}

} // extern "C"
