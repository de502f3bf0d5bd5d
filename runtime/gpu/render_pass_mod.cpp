// The native mod interface of render passes: single interpolation passes,
// a planned frame of them, local views, the pose and view offset while a
// pass draws, guest spans run inside a pass, and notes and timed sub-stages
// in the frame trace of an eye.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/diag_sink.h"
#include "devices/gte/gte_projection.h"
#include "gpu/render_pass_state.h"
#include "interp/guest_spans.h"
#include "psx_guest_clock.h"
#include "psx_mod_render.h"

using namespace render_pass;

namespace {

// Checks what a mod passes in and hands it to the transaction, the renderer or the host, keeping
// its counters and flags in the shared session. A frame call asks for a plan of phases and then
// runs one pass for each phase, while a local view takes the same transaction with another kind
// value. The pose, view offset and guest span calls work only while a pass is active and return 0
// otherwise. Trace stages are timed between a begin and an end call, and only while an eye is
// being traced.
bool pose_valid(const VUDIvoRenderPose* p) {
    // A larger size is accepted, so a caller may pass a longer record; only the known part is
    // read.
    if (p->size < sizeof(VUDIvoRenderPose)) return false;
    for (int32_t r : p->rotation)
        if (r < -4096 || r > 4096) return false;
    for (int32_t v : p->view)
        if (v < -65536 || v > 65536) return false;
    if (p->projection_enable > 1 || p->projection_parameter > 65535 || p->precise_enable > 1) return false;
    // The scales are checked only when the projection is enabled, so a record that leaves it off
    // may hold zeros there.
    if (p->projection_enable && (p->projection_scale[0] < 1 || p->projection_scale[1] < 1)) return false;
    if (p->precise_enable) {
        for (double d : p->precise_rotation)
            if (!isfinite(d) || fabs(d) > 1.001) return false;
        for (double d : p->precise_translation)
            if (!isfinite(d) || fabs(d) > 65536.0) return false;
    }
    return true;
}

}  // namespace

// psx_mod_render_view copies one record over the other with memcpy. This catches a change of size,
// but the field order has to be kept equal by hand.
static_assert(sizeof(VUDIvoRenderPose) == sizeof(GteRenderPose), "the mod pose is the coprocessor's record");
static_assert(sizeof(VUDIvoRenderPassRequest) == 16, "request record");
static_assert(sizeof(VUDIvoRenderPassFrame) == 20, "frame record");
static_assert(sizeof(VUDIvoStereoRequest) == 16, "stereo record");

extern "C" {

int psx_mod_render_pass(CPUState* cpu, const VUDIvoRenderPassRequest* request, psx_render_pass_fn fn, void* user) {
    return render_transaction(cpu, request, fn, user, -1);
}

int psx_mod_render_pass_status(void) { return transaction_status(0); }

uint32_t psx_mod_render_pass_plan(uint32_t period, uint32_t lead, uint32_t* phases, uint32_t max) {
    Session& s = g_session;
    // Closed before any check, so a refused or empty plan leaves no generation open from an
    // earlier one.
    s.open_generation = 0;
    if (!phases || !max || period < 1 || period > 8 || lead > 8 || transaction_status(0)) return 0;
    uint32_t wanted = 0;
    // wanted counts the phases that would have been useful, n those granted. Wanted 3 and granted
    // 0 counts as one refusal; 0 and 0 counts as neither plan nor refusal.
    const uint32_t n = g_gl->pass_plan(period, lead, phases, max, &wanted);
    s.stats.wanted += wanted;
    if (n > 0) {
        ++s.plan_serial;
        s.plan_period = period;
        s.open_generation = 1;
        ++s.stats.plans;
        s.stats.planned += n;
    } else if (wanted > 0) {
        ++s.stats.refused;
    }
    return n;
}

uint32_t psx_mod_render_pass_frame(CPUState* cpu, const VUDIvoRenderPassFrame* frame, psx_render_pass_fn fn,
                                   void* user) {
    const int status = psx_mod_render_pass_status();
    const int crossfade = status == PSX_RENDER_PASS_CONFIG || status == PSX_RENDER_PASS_DISABLED;
    // Runs before the argument check, so the blend mode follows the status even on a call that
    // draws nothing. The host is told only when the mode changes.
    if (crossfade != g_session.crossfade) {
        g_session.crossfade = crossfade;
        // refused passes: motion-adaptive clarity; usable: hold, passes fill in
        g_host->set_interpolation_blend(crossfade ? 1 : 2);
    }
    if (!frame || !fn || !cpu || frame->size < 20 || !frame->period || !frame->w || !frame->h) return 0;
    uint32_t phases[16];
    const uint32_t n = psx_mod_render_pass_plan(frame->period, frame->lead, phases, 16);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // The leading 16 is the request's own size field, matching the assertion above.
        const VUDIvoRenderPassRequest r = {16, phases[i], frame->x, frame->y, frame->w, frame->h};
        kept += (uint32_t)psx_mod_render_pass(cpu, &r, fn, user);
    }
    return kept;
}

int psx_mod_set_render_pass_flip(int flip) {
    if (flip != 0 && flip != 1) return 0;
    g_gl->set_flip_shown(flip);
    return 1;
}

int psx_mod_set_render_pass_netplay(int allowed) {
    g_session.netplay_allowed = allowed != 0;
    return 1;
}

int render_pass_netplay_enabled(void) { return g_session.netplay_allowed; }

int psx_mod_activate_render_pass_rate(const char* package, const char* feature, const char* option, int flip) {
    uint32_t rate = 0;
    // One byte more than the length passed to the host, and zeroed, so text filled to 16
    // characters is still terminated.
    char text[17] = {0};
    if (package && feature && option && g_host->option_value(package, feature, option, text, 16) &&
        strcmp(text, "display") != 0) {
        char* end = nullptr;
        const unsigned long v = strtoul(text, &end, 10);
        // The whole text must be a number: "60" gives 60, "60fps" gives 0. The first-digit test
        // also refuses " 60" and "-5", which strtoul would take.
        rate = (end != text && *end == 0 && text[0] >= '0' && text[0] <= '9') ? (uint32_t)v : 0;
    }
    // Matches the blend mode 2 set below, so the next frame call does not send it again unless
    // passes are refused.
    g_session.crossfade = 0;
    // Stops at the first step that is refused and returns its result; steps already taken stay in
    // force.
    int r = g_host->set_interpolation_source(1);
    if (!r) return r;
    r = psx_mod_set_render_pass_flip(flip);
    if (!r) return r;
    r = g_host->set_interpolation_blend(2);
    if (!r) return r;
    return g_host->set_interpolation(rate);
}

int psx_mod_render_local_view(CPUState* cpu, const VUDIvoRenderPassRequest* request, psx_render_pass_fn fn,
                              void* user) {
    Session& s = g_session;
    ++s.stats.local_attempts;
    // The rectangle must end inside 1024 by 512: x 1000 with w 24 passes, w 25 does not.
    if (request && request->size >= 16 && (uint32_t)request->x + request->w <= 1024 &&
        (uint32_t)request->y + request->h <= 512) {
        // Works on a copy because the caller's record is const and arg has to be 0 for a local
        // view.
        VUDIvoRenderPassRequest r = *request;
        r.arg = 0;
        return render_transaction(cpu, &r, fn, user, -2);
    }
    ++s.stats.argument_refused;
    // Starts a fresh attempt record, so the refusal does not carry details of an earlier attempt
    // into last_failure.
    memset(&s.attempt, 0, sizeof s.attempt);
    s.attempt.status = (uint32_t)transaction_status(2);
    s.attempt.reason = "arguments";
    s.stats.last_failure = s.attempt;
    return 0;
}

int psx_mod_render_local_view_status(void) { return transaction_status(2); }

int psx_mod_local_view_scope(void) { return g_session.local_scope; }

int psx_mod_render_view(const VUDIvoRenderPose* pose) {
    if (!g_psx_render_pass_active || !pose || !pose_valid(pose)) return 0;
    GteRenderPose p;
    memcpy(&p, pose, sizeof p);
    // Lasts until the next pose call or until checkpoint_restore puts the saved pose back.
    gte_render_pose_set(&p);
    return 1;
}

int psx_mod_render_view_offset(int32_t x, int32_t y, int32_t z) {
    if (!g_psx_render_pass_active) return 0;
    const int32_t v[3] = {x, y, z};
    gte_render_view_set(v);
    return 1;
}

void psx_mod_frame_trace_note(const char* text) {
    g_psx_diag->frame_trace_note(text);
    g_psx_diag->frame_trace_flag(32);
}

void psx_mod_frame_trace_stage_begin(uint32_t stage) {
    Session& s = g_session;
    // The cast makes one comparison enough: valid stages are 0 to 28. A second begin without an
    // end restarts the timing.
    if (s.trace_eye < 0 || stage >= (uint32_t)kStages) return;
    s.stage_open[stage] = 1;
    s.stage_tick[stage] = g_gl->perf_ticks();
}

void psx_mod_frame_trace_stage_end(uint32_t stage) {
    Session& s = g_session;
    if (s.trace_eye < 0 || stage >= (uint32_t)kStages || !s.stage_open[stage]) return;
    const uint64_t ticks = g_gl->perf_ticks() - s.stage_tick[stage];
    g_psx_diag->frame_trace_add(stage, (uint64_t)((double)ticks * us_per_tick()));
    // Closing the stage keeps a repeated end from adding the same time twice.
    s.stage_open[stage] = 0;
}

int psx_mod_run_guest_span(CPUState* cpu, uint32_t start, uint32_t stop) {
    if (!g_psx_render_pass_active || !cpu) return 0;
    const int ok = interp_run_span(cpu, start, stop, 1000000) != 0;
    ++(ok ? g_session.stats.spans : g_session.stats.span_failures);
    return ok;
}

}  // extern "C"
