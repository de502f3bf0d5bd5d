// The frame-generation driver in a render-thread present: which display
// buffer is shown and whether the game flipped, the health signals (late
// guest frames, back-pressure, a present reached too late), the plan of
// in-between frames for the coming interval, the camera fit between the
// two newest frame lists, the real present captured into the held
// picture, and the schedule the tick then draws. Every path that plans
// nothing shows (or, when stale, drops) the real frame as without it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gpu/gl_fg_internal.h"
#include "gpu/gl_hires.h"
#include "gpu/gl_present.h"
#include "gpu/gl_ring.h"
#include "gpu/gl_rt_internal.h"
#include "gpu/gl_state.h"
#include "gpu/gl_wide.h"

namespace {

// A rate of 1 or less, such as zero before configuration, falls back to 59.94, so the divisions by
// this result stay finite.
double guest_rate()
{
    const double g = g_fg.guest_hz.load();
    return g > 1 ? g : 59.94;
}

// A stale present is dropped and counted, and skipped_last is set. The stale test in
// fg_drive_present requires skipped_last to be clear, so the present after a drop is shown even if
// the ring is still behind.
void show_real(int kind, const uint8_t* p, uint32_t bytes, bool stale)
{
    if (stale) {
        g_rtm.presents_stale++;
        g_rtm.skipped_last = 1;
        return;
    }
    g_rtm.skipped_last = 0;
    rth_present_payload_direct(kind, p, bytes);
}

// the display table: a known rectangle, a known origin taking a new size,
// or a new entry (the oldest of four dropped)
void note_display(const FgRect& r)
{
    GlFg& g = g_fg;
    for (int i = 0; i < g.nbuf; i++)
        if (g.buf[i].x == r.x && g.buf[i].y == r.y) {
            g.buf[i] = r;
            return;
        }
    // Dropping entry 0 shifts the others down by one, so cur_buf has to move with them: index 2
    // becomes 1, and an index that pointed at the dropped entry becomes -1.
    if (g.nbuf == kFgBufs) {
        memmove(g.buf, g.buf + 1, sizeof(FgRect) * (kFgBufs - 1));
        g.nbuf--;
        if (g.cur_buf == 0) g.cur_buf = -1;
        else if (g.cur_buf > 0) g.cur_buf--;
    }
    g.buf[g.nbuf++] = r;
}

int shown_buffer(const FgRect& r)
{
    for (int i = 0; i < g_fg.nbuf; i++)
        if (g_fg.buf[i].x == r.x && g_fg.buf[i].y == r.y) return i;
    return -1;
}

// Capacity starts at 1024 elements and doubles until it covers need, so 3000 gives 4096. When
// realloc fails, the pointer and capacity are left as they were and the old block stays usable.
template <typename T> bool grow(T** p, uint32_t* cap, uint32_t need)
{
    if (need <= *cap) return true;
    uint32_t c = *cap ? *cap : 1024;
    while (c < need) c *= 2;
    T* q = static_cast<T*>(realloc(*p, (size_t)c * sizeof(T)));
    if (!q) return false;
    *p = q;
    *cap = c;
    return true;
}

} // namespace

void fg_drive_present(int kind, const uint8_t* p, uint32_t bytes)
{
    GlFg& g = g_fg;
    GlPresentHead head;
    if (bytes < sizeof head) return;
    memcpy(&head, p, sizeof head);
    // Read once, before show_real can change skipped_last, so every later branch judges this
    // present by the same answer.
    const bool stale = g_fg_env.frames_ahead() >= 2 && !g_rtm.skipped_last;
    // 1. the present's display rectangle
    const uint64_t now = g_fg_env.now_ns();
    FgRect r{head.args[0], head.args[1], head.args[2], head.args[3]};
    int smooth = head.args[4], force_4_3 = head.args[5];
    // The wide payload has no width at args[2]; height and smoothing sit one place earlier. The
    // width is rebuilt from the canvas: 426 wide with an offset of 53 on each side gives 320.
    if (kind == RK_PRESENT_WIDE) {
        r.h = head.args[2];
        smooth = head.args[3];
        force_4_3 = 0;
        // the 4:3 core of the wide canvas
        r.w = g_glw.w - 2 * g_glw.off > 0 ? g_glw.w - 2 * g_glw.off : 320;
    }
    // 2. the context changed hands while generated frames were in flight
    if (g.broken) {
        // Lists other than the one being recorded can no longer be paired. Clearing have_last
        // makes this present count as a flip, whatever origin was shown before.
        g.broken = 0;
        for (int i = 0; i < kFgLists; i++)
            if (i != g.cur) g.l[i].valid = 0;
        g.have_last = 0;
        g.partial = 1;
    }
    // 3. display buffers
    note_display(r);
    // 4. flip
    g.vblanks++;
    // The same origin as the last present means the game has not flipped. With a schedule pending
    // nothing is shown here, since a direct present would cut in between the scheduled pictures.
    if (g.have_last && r.x == g.last_dx && r.y == g.last_dy) {
        g.dups++;
        if (!g.pending) {
            show_real(kind, p, bytes, stale);
            return;
        }
        // the generated frames cover this interval
        g_rtm.skipped_last = 0;
        return;
    }
    if (g.pending && g.k <= g.n) g.flushed++;
    g.pending = 0;
    // A held real picture gets its turn now, because step 12 reuses the holding storage for this
    // present and clears real_kept.
    if (g.real_kept) fg_present_real();
    g.flips++;
    // vblanks counts the presents since the last flip, this one included. A game that shows each
    // picture twice gets 2, an interval of about 33.4 ms at 59.94; longer gaps are capped at 4.
    g.flip_vb.store(g.have_last ? (g.vblanks < 4 ? g.vblanks : 4) : 1);
    g.vblanks = 0;
    g.have_last = 1;
    g.last_dx = r.x, g.last_dy = r.y;
    const int shown = shown_buffer(r);
    if (g.cur_buf >= 0 && g.cur_buf == shown) {
        fg_rotate();
        g.cur_buf = -1;
    }
    // 5. the pair
    int older = -1, newer = -1;
    if (g.newer >= 0) {
        FgList& N = g.l[g.newer];
        // An invalid newer list is accepted here too, so that step 10 can report it as invalid and
        // not as belonging to another buffer.
        if (!N.valid || (N.dx == r.x && N.dy == r.y)) {
            N.wide = kind == RK_PRESENT_WIDE;
            N.smooth = smooth;
            N.force_4_3 = force_4_3;
            older = g.older, newer = g.newer;
        }
    }
    // 6. health signals
    const bool recent = g.last_gen_ns && now - g.last_gen_ns <= 499999999ull;
    if (g.late.exchange(0)) {
        if ((g.reproject && g.gen_cpu_ms < 3.0) || !recent) g.ignored_late++;
        else fg_trip("guest late");
    }
    if (const char* why = g.hold_reason.exchange(nullptr)) g.hold_why = why;
    const uint64_t hold_until = g.hold_until.load();
    g.bp_seen = g_fg_env.backpressure_events();
    {
        RenderThreadStats st{};
        rt_get_stats(&st);
        const uint64_t total = st.backpressure_ns + st.ring_full_ns;
        // The ring's totals are cumulative, so only the growth since the last flip counts. The
        // limit is a quarter of the interval: about 4.2 ms for one vblank at 59.94, 8.3 ms for
        // two.
        const double grew = total > g.bp_ns_seen ? (double)(total - g.bp_ns_seen) * 1e-9 : 0;
        g.bp_ns_seen = total;
        if (grew > g.flip_vb.load() * 0.25 / guest_rate()) {
            if (recent) fg_trip("queue backed up");
            else g.ignored_bp++;
        } else if (grew > 0) {
            g.ignored_bp++;
        }
    }
    if (recent && stale) {
        g.trip_behind++;
        fg_ceiling_ensure();
        fg_ceiling_trip(&g.ceil, g.pending ? g.n : g.last_n, (double)now * 1e-9);
    }
    // 7. breaker for the method in use
    fg_breaker_setup();
    // 8. interval and budget
    const double interval = g.flip_vb.load() / guest_rate();
    const double hz = g.refresh_hz.load();
    const int slots = fg_slots(interval, hz);
    g.last_slots = slots;
    double real_cpu = 0, real_gpu = 0;
    rth_real_cost_ema(&real_cpu, &real_gpu);
    const double real_cost = g.flip_vb.load() * real_cpu + g.swap_ema;
    // Time left for generated frames, keeping 15% of the interval in reserve. With a 33.4 ms
    // interval, 5 ms of CPU per vblank and a 1 ms swap, real_cost is 11 ms and about 16.4 ms
    // remains.
    g.fit_s = 0.85 * interval - real_cost - g.swap_ema;
    fg_cost_ensure();
    // 9. the generated frames' GPU times that are ready
    fg_harvest_queries();
    // 10. reasons for no plan
    const char* why = nullptr;
    if (newer < 0) why = "newer list is another buffer";
    else if (older < 0 || !g.l[older].valid) why = "older list invalid";
    else if (!g.l[newer].valid) why = "newer list invalid";
    else {
        const FgList &O = g.l[older], &N = g.l[newer];
        if (O.dw != N.dw || O.dh != N.dh) {
            snprintf(g.noplan_buf, sizeof g.noplan_buf, "display size changed %dx%d@%d,%d -> %dx%d@%d,%d", O.dw,
                     O.dh, O.dx, O.dy, N.dw, N.dh, N.dx, N.dy);
            why = g.noplan_buf;
        } else if (O.wide_w != N.wide_w) {
            why = "wide width changed";
        } else if (O.scale <= 0) {
            why = "no scale";
        }
    }
    g.noplan_why = why ? why : "";
    if (why) {
        g.last_n = 0;
        show_real(kind, p, bytes, stale);
        return;
    }
    // 11. plan
    if (!g_glr.hiw) fg_surfaces_ensure(g.l[newer].wide);
    int n = 0;
    const double nows = (double)now * 1e-9;
    // Forced mode skips the breaker, the hold and the cost estimate, and fills every slot but one,
    // with at least one generated frame.
    if (g.force) {
        n = slots - 1 > 1 ? slots - 1 : 1;
        g.last_n = n;
    } else {
        const int open = fg_breaker_open(&g.brk, nows);
        if (open && now >= hold_until && !stale) {
            const double est = fg_cost_estimate(&g.cost, nows, g.fit_s);
            g.cost_ema_pub.store(g.cost.estimate);
            fg_ceiling_ensure();
            const int level = fg_ceiling_get(&g.ceil, nows);
            const double gen_cost = est > 0 ? est + g.swap_ema : 0;
            n = fg_plan(interval, fg_plan_hz(interval, hz), real_cost, gen_cost, 0.85, level);
        }
        if (n > 0) {
            g.last_n = n;
        } else {
            g.skipped_plan++;
            g.last_n = 0;
            if (open) {
                if (stale) {
                    g.np_stale++;
                    show_real(kind, p, bytes, true);
                    return;
                }
                if (now < hold_until) g.np_held++;
                else g.np_room++;
                show_real(kind, p, bytes, false);
                return;
            }
            g.np_brk++;
            show_real(kind, p, bytes, stale);
            return;
        }
    }
    // 12. fit and schedule
    FgList &O = g.l[older], &N = g.l[newer];
    const uint32_t most = O.prims.length > N.prims.length ? O.prims.length : N.prims.length;
    // Sized for the larger list because the fit may run in both directions into the same array.
    if (!grow(&g.verts, &g.verts_cap, 3 * (most ? most : 1))) {
        show_real(kind, p, bytes, stale);
        return;
    }
    FgCamParams cp;
    fg_cam_defaults(&cp);
    cp.partial = cp.reproject = g.reproject;
    if (g.reproject) cp.min_inlier_frac = 0.3f;
    const uint64_t f0 = g_fg_env.now_ns();
    int src_list = newer;
    g.src_older = 0;
    if (g.reproject) {
        fg_cam_fit(&O.prims, &N.prims, &cp, &g.fit, g.verts);
    } else {
        // The first fit treats the older list as the source. It is kept only if the view with the
        // most items has a positive t[2]; otherwise the second fit overwrites g.fit and g.verts,
        // which must always belong to src_list.
        bool use_older = false;
        if (fg_cam_fit(&N.prims, &O.prims, &cp, &g.fit, g.verts)) {
            int best = -1;
            uint32_t items = 0;
            for (uint32_t v = 0; v < g.fit.views && v < FG_MAX_VIEWS; v++)
                if (best < 0 || g.fit.view[v].items > items) best = (int)v, items = g.fit.view[v].items;
            use_older = best >= 0 && g.fit.view[best].t[2] > 0;
        }
        if (use_older) {
            src_list = older;
            g.src_older = 1;
        } else {
            fg_cam_fit(&O.prims, &N.prims, &cp, &g.fit, g.verts);
        }
    }
    g.last_match_ms = (double)(g_fg_env.now_ns() - f0) * 1e-6;
    const FgList& S = g.l[src_list];
    // a view over the whole 4:3 width goes on into the wide side strips
    if (S.wide)
        for (uint32_t v = 0; v < g.fit.views && v < FG_MAX_VIEWS; v++) {
            float* a = g.fit.view[v].area;
            // With dw 320 and a side offset of 53, an area from 0 to 319 becomes -53 to 372.
            if (a[0] <= 0 && a[2] >= (float)(S.dw - 1)) a[0] -= (float)S.wide_off, a[2] += (float)S.wide_off;
        }
    if (g.fit.ok && grow(&g.px, &g.pxy_cap, 3 * (S.prims.length ? S.prims.length : 1))) {
        g.py = static_cast<float*>(realloc(g.py, (size_t)g.pxy_cap * sizeof(float)));
        if (!g.py) {
            g.pxy_cap = 0;
        } else {
            // Places the first in-between position: halfway for n = 1, a quarter for n = 3. One
            // clamped result rejects the whole fit.
            fg_cam_place(&S.prims, &g.fit, g.verts, 1.0 / (n + 1), g.px, g.py, g.margin);
            if (g.fit.clamped > 0) {
                g.fit.ok = 0;
                g.fit.why = "camera passes through geometry";
            }
        }
    }
    if (!g.fit.ok) {
        g.rejected++;
        g.reject_why = g.fit.why;
        if (!g.force) {
            g.last_n = 0;
            show_real(kind, p, bytes, stale);
            return;
        }
    }
    // 12.7 the real frame presented into the held picture
    if (!grow(&g.real_p, &g.real_p_cap, bytes)) {
        show_real(kind, p, bytes, stale);
        return;
    }
    // The payload is copied so the real frame can still be presented after this call returns.
    // capture_real is raised only around the direct present, so other presents are not captured.
    memcpy(g.real_p, p, bytes);
    g.real_p_bytes = bytes;
    g.real_kind = kind;
    g.real_kept = 0;
    g.capture_real = 1;
    rth_present_payload_direct(kind, p, bytes);
    g.capture_real = 0;
    g_rtm.skipped_last = 0;
    // 12.8 the newer picture kept for reprojection
    if (g.reproject && g.fit.ok && !g_glr.hiw && rp_resources()) rp_snapshot(newer);
    // 12.9 schedule
    g.k = 1;
    g.pa = older, g.pb = newer;
    g.n = n;
    g.t0 = now;
    g.flip_ns = (uint64_t)(interval * 1e9);
    g.step_ns = (uint64_t)(fg_step_s(interval, hz, n) * 1e9);
    // A due time already within one step of t0 is kept, which carries the cadence over from the
    // previous interval; anything else restarts at t0.
    if (g.due < g.t0 || g.due > g.t0 + g.step_ns) g.due = g.t0;
    g.pending = 1;
    g.bp_tick_seen = g_fg_env.backpressure_events();
    // The first tick runs at once with the same clock reading; a wake-up is armed only if it
    // returns a next due time.
    const uint64_t next = fg_tick_now(now);
    if (next) rt_tick_at(next);
}
