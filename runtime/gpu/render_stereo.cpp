// Stereo pairs: two render passes of one guest frame from one checkpoint,
// the second eye reusing the first eye's; whole pairs shed when they cost
// more than the budget; and the capture of both eyes as RGBA pixels.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "core/exec_state.h"
#include "gpu/render_pass_state.h"
#include "platform/psx_clock.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_mod_render.h"

using namespace render_pass;

namespace {

// Renders a stereo pair by running the mod's draw function twice through render_transaction, with
// mode 0 and then 1, from the same guest cycle and store count. psx_mod_render_stereo checks the
// request, settles a time budget, asks the shed policy whether to skip, draws both eyes, publishes
// them and reports the cost back to the policy. The capture entry point takes the same two passes
// but reads the pixels back in place of publishing. Both share g_session, where pair_busy refuses
// a second pair while one is under way.
struct EyeDraw {
    psx_stereo_eye_fn draw;
    void* user;
    int eye;
};

// Fits the mod's eye callback to the pass callback. The EyeDraw lives on the caller's stack, as
// render_transaction runs this before it returns.
int stereo_eye_draw(CPUState* cpu, void* user, uint32_t) {
    const EyeDraw* e = static_cast<const EyeDraw*>(user);
    return e->draw(cpu, e->user, e->eye);
}

// PSX_STEREO_SHED_BUDGET_MS, read once: -1 unread, 0 absent or invalid.
// The previous pair attempt's time, for the trace's gap between attempts.
uint64_t s_prev_attempt_ms;
int s_has_prev_attempt;

double s_env_budget = -1;
uint32_t s_env_budget_gen;

double env_budget() {
    // A change of g_psx_switch_gen drops the cached value, so an edited switch takes effect at the
    // next pair.
    if (s_env_budget < 0 || s_env_budget_gen != g_psx_switch_gen) {
        s_env_budget_gen = g_psx_switch_gen;
        s_env_budget = 0;
        const char* t = psx_switch_text(PSX_SW_STEREO_SHED_BUDGET_MS);
        if (t && *t) {
            char* end = nullptr;
            const double v = strtod(t, &end);
            // Trailing text is accepted, so "12ms" gives 12. Text without a leading number, zero,
            // negatives, NaN and 1000 or more leave the 0 that means not set.
            if (end != t && v > 0 && v < 1000) s_env_budget = v;
        }
    }
    return s_env_budget;
}

void note_from_policy(RenderStereoStats& st, uint64_t now) {
    st.avg_pair_ms = stereo_shed_policy_avg_ms(&g_session.shed);
    st.last_pair_age_ms = stereo_shed_policy_pair_age_ms(&g_session.shed, now);
    st.shedding = g_session.shed.shedding;
}

bool rect_ok(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    // The rect must lie inside the 1024 by 512 VRAM without wrapping: x = 704 with w = 320 ends at
    // 1024 and passes, x = 705 does not.
    return w && h && (uint32_t)x + w <= 1024 && (uint32_t)y + h <= 512;
}

}  // namespace

namespace render_pass {

void stereo_reset_session() {
    Session& s = g_session;
    memset(&s.stereo, 0, sizeof s.stereo);
    s.stereo.last_eye = -1;
    s.pair_busy = 0;
    stereo_shed_policy_init(&s.shed);
    stereo_shed_policy_configure_from_env(&s.shed);
    stereo_shed_policy_reset(&s.shed);
    s.shed_geom_valid = 0;
    s.baseline_ready = 0;
    s.baseline_enabled = -1;
    s.capture_only = s.capture_pair = 0;
    s_has_prev_attempt = 0;
}

}  // namespace render_pass

extern "C" {

int psx_mod_render_stereo(CPUState* cpu, const VUDIvoStereoRequest* req, psx_stereo_eye_fn draw, void* user) {
    Session& s = g_session;
    RenderStereoStats& st = s.stereo;
    // A call from inside an eye's callback ends here before the counters change, so st keeps
    // describing the pair under way.
    if (s.pair_busy) return 0;
    ++st.attempts;
    st.last_eye = -1;
    if (!req || !draw || !cpu || req->size < 16 || req->period < 1 || req->period > 8 ||
        !rect_ok(req->x, req->y, req->w, req->h)) {
        ++st.refused;
        st.last_failure = "arguments";
        return 0;
    }
    if (transaction_status(1)) {
        ++st.refused;
        st.last_failure = "status";
        return 0;
    }
    const PsxDiagHooks* trace = g_psx_diag;
    const bool traced = trace->frame_trace_enabled() != 0;
    bool opened = false;
    const uint64_t now = psx_host_mono_ms();
    if (traced) {
        opened = trace->frame_trace_open() != 0;
        if (s_has_prev_attempt) trace->frame_trace_add(0, (now - s_prev_attempt_ms) * 1000);
        s_prev_attempt_ms = now;
        s_has_prev_attempt = 1;
        trace->frame_trace_attempt(st.attempts, 0, 0);
    }
    // budget: the environment, then the mod, then 80 % of the period
    double budget;
    if (env_budget() > 0) {
        budget = env_budget();
        st.budget_source = 2;
    } else if (s.xr_budget_ms > 0) {
        budget = s.xr_budget_ms;
        st.budget_source = 1;
    } else {
        // 33868.8 is the CPU clock in cycles per millisecond. With 564480 cycles per vblank and
        // period 2 this gives 2 * 16.67 * 0.8, about 26.7 ms.
        budget = req->period * (double)g_psx_vblank_cycles / 33868.8 * 0.8;
        st.budget_source = 0;
    }
    st.budget_ms = budget;
    // A new size or period restarts the policy, as times measured for another geometry say little
    // about this one. Moving the rect alone does not, since x and y are not compared.
    if (!s.shed_geom_valid || s.shed_w != req->w || s.shed_h != req->h || s.shed_period != req->period) {
        if (s.shed_geom_valid) ++st.budget_resets;
        s.shed_geom_valid = 1;
        s.shed_w = req->w;
        s.shed_h = req->h;
        s.shed_period = req->period;
        stereo_shed_policy_reset(&s.shed);
    }
    stereo_shed_policy_set_budget(&s.shed, budget);
    const int was_shedding = s.shed.shedding;
    if (stereo_shed_policy_should_shed(&s.shed, now)) {
        ++st.shed;
        ++st.stale_frames;
        st.shed_streak = stereo_shed_policy_streak_sheds(&s.shed);
        if (st.shed_streak > st.shed_streak_max) st.shed_streak_max = st.shed_streak;
        st.shed_streak_ms = stereo_shed_policy_streak_ms(&s.shed, now);
        st.shedding = 1;
        if (traced) {
            trace->frame_trace_attempt(st.attempts, (uint32_t)st.shed_streak, st.shed_streak_ms);
            trace->frame_trace_flag(6);
            if (opened) trace->frame_trace_commit();
        }
        return 0;
    }
    if (was_shedding)
        fprintf(stderr, "kelvanite: stereo shed streak ended after %llu skipped, %u ms\n",
                (unsigned long long)st.shed_streak, st.shed_streak_ms);
    st.shedding = s.shed.shedding;

    // render_transaction makes this call too. Making it before c0 is read keeps whatever it adds
    // to the cycle count from looking like a changed checkpoint at the second eye.
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    const uint64_t mismatches0 = s.stats.verify_mismatch;
    const uint64_t c0 = psx_cycle_count;
    const uint64_t s0 = g_guest_store_count;
    memset(st.eye_cycles, 0, sizeof st.eye_cycles);
    memset(st.eye_hashes, 0, sizeof st.eye_hashes);
    st.last_failure = nullptr;
    g_gl->stereo_stage_reset();
    // A new serial keeps the first eye from taking the state restored under an earlier plan for
    // its own, while the second eye, under the same serial, may count as unchanged.
    ++s.plan_serial;
    const VUDIvoRenderPassRequest eye_req = {16, 0, req->x, req->y, req->w, req->h};
    s.pair_busy = 1;
    s.baseline_ready = 0;
    const uint64_t t0 = g_gl->perf_ticks();
    bool ok = true;
    for (int eye = 0; eye < 2 && ok; ++eye) {
        st.last_eye = eye;
        // For the second eye this checks that the first one's restore put the clock and the store
        // counter back; otherwise the two eyes would start from different states.
        if (psx_cycle_count != c0 || g_guest_store_count != s0) {
            st.last_failure = "checkpoint_changed";
            ok = false;
            break;
        }
        const uint64_t aborted0 = s.stats.aborted;
        EyeDraw ed = {draw, user, eye};
        if (!render_transaction(cpu, &eye_req, stereo_eye_draw, &ed, eye)) {
            // A reason that render_transaction has already set, such as "eye_capture" or
            // "restore_verify", is more exact and stays.
            if (!st.last_failure)
                st.last_failure = s.stats.aborted > aborted0 ? "eye_abort" : "eye_refused_or_discarded";
            ok = false;
        }
    }
    // The hashes are 0 unless verification is on, hence the separate test for them.
    if (ok && (s.stats.verify_mismatch > mismatches0 || st.eye_cycles[0] != st.eye_cycles[1] ||
               (render_pass_verification_enabled() && st.eye_hashes[0] != st.eye_hashes[1]))) {
        if (!st.last_failure) st.last_failure = "eye_checkpoint_mismatch";
        ok = false;
    }
    st.last_pair_ms = (double)(g_gl->perf_ticks() - t0) * ms_per_tick();
    if (ok && !g_gl->stereo_publish(st.attempts, c0, st.eye_view)) {
        st.last_failure = "pair_publish";
        ok = false;
    }
    if (ok) {
        ++st.pairs;
        st.last_pair_id = st.attempts;
        st.last_guest_cycle = c0;
        stereo_shed_policy_note_pair(&s.shed, st.last_pair_ms, now, 1);
        note_from_policy(st, now);
        if (traced) {
            trace->frame_trace_add(1, (uint64_t)(st.last_pair_ms * 1000));
            trace->frame_trace_result(1, st.last_pair_id, -1, nullptr);
            if (opened) trace->frame_trace_commit();
        }
        s.pair_busy = 0;
        return 1;
    }
    // last_failure is cleared when the next pair starts drawing; this copy lasts until the next
    // failed pair.
    st.last_failed_reason = st.last_failure;
    ++st.failed;
    st.last_failed_eye = st.last_eye;
    st.last_failed_attempt = st.attempts;
    st.retained_pair_id = st.last_pair_id;
    g_gl->stereo_stage_reset();
    stereo_shed_policy_note_pair(&s.shed, st.last_pair_ms, now, 0);
    note_from_policy(st, now);
    ++st.stale_frames;
    if (traced) {
        trace->frame_trace_add(1, (uint64_t)(st.last_pair_ms * 1000));
        trace->frame_trace_result(0, 0, st.last_eye, st.last_failure);
        if (opened) trace->frame_trace_commit();
    }
    s.pair_busy = 0;
    return 0;
}

int psx_mod_render_capture_rgba_pair(CPUState* cpu, const VUDIvoRenderPassRequest* req, psx_render_pass_fn fn,
                                     void* left, void* right, uint8_t* pixels, uint64_t bytes) {
    Session& s = g_session;
    if (s.pair_busy) return 0;
    // The buffer holds both eyes at four bytes a pixel: 320 by 240 needs 320 * 240 * 8 = 614400
    // bytes.
    if (!cpu || !req || !fn || !pixels || !left || !right || req->size < 16 ||
        !rect_ok(req->x, req->y, req->w, req->h) || bytes < (uint64_t)req->w * req->h * 8 || transaction_status(1))
        return 0;
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    const uint64_t t0 = g_gl->perf_ticks();
    ++s.plan_serial;
    s.pair_busy = 1;
    g_gl->stereo_stage_reset();
    s.capture_only = 1;
    // capture_only alone would make render_transaction save a second checkpoint for the right eye;
    // capture_pair lets it reuse the left eye's.
    s.capture_pair = 1;
    s.baseline_ready = 0;
    const uint64_t c0 = psx_cycle_count;
    const uint64_t s0 = g_guest_store_count;
    const VUDIvoRenderPassRequest eye = {req->size, 0, req->x, req->y, req->w, req->h};
    int kept = render_transaction(cpu, &eye, fn, left, 0);
    // If the clock or the store counter moved, the right eye saves a checkpoint of its own;
    // psx_mod_render_stereo fails the pair in that case.
    if (psx_cycle_count != c0 || g_guest_store_count != s0) s.baseline_ready = 0;
    if (kept) kept = render_transaction(cpu, &eye, fn, right, 1);
    // Cleared before the readback and whatever the outcome, since a leftover flag would change how
    // later passes run.
    s.capture_only = s.capture_pair = s.baseline_ready = 0;
    const double uspt = us_per_tick();
    const uint64_t t1 = g_gl->perf_ticks();
    g_psx_diag->frame_trace_add(19, (uint64_t)((double)(t1 - t0) * uspt));
    int result = 0;
    if (kept) {
        result = g_gl->stereo_stage_readback_pair(req->w, req->h, pixels);
        g_psx_diag->frame_trace_add(20, (uint64_t)((double)(g_gl->perf_ticks() - t1) * uspt));
    }
    g_gl->stereo_stage_reset();
    g_psx_diag->frame_trace_add(18, (uint64_t)((double)(g_gl->perf_ticks() - t0) * uspt));
    s.pair_busy = 0;
    return result ? 1 : 0;
}

int psx_mod_render_stereo_status(void) { return g_session.pair_busy ? PSX_RENDER_PASS_NOT_NOW : transaction_status(1); }

void render_stereo_get_stats(RenderStereoStats* out) {
    if (out) *out = g_session.stereo;
}

int psx_mod_set_stereo_presentation(int mode) {
    if (mode != 0 && mode != 1) return 0;
    return g_gl->stereo_set_presentation(mode);
}

void psx_mod_stereo_reset_budget(void) {
    stereo_shed_policy_reset(&g_session.shed);
    ++g_session.stereo.budget_resets;
    // Marks the geometry unknown, so the next request does not count a second reset.
    g_session.shed_geom_valid = 0;
    g_session.xr_budget_ms = 0;
}

double psx_mod_stereo_set_budget_ms(double ms) {
    // Out of range values and NaN become 0, which hands the choice back to the budget derived from
    // the period. PSX_STEREO_SHED_BUDGET_MS still takes precedence over a value set here.
    g_session.xr_budget_ms = ms > 0 && ms < 1000 ? ms : 0;
    return g_session.xr_budget_ms;
}

}  // extern "C"
