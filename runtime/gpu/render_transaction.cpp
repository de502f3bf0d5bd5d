// The render-pass transaction (see header): status, arguments, renderer
// begin, checkpoint, the frozen run of the callback, the end sequence and
// the accounting. The abort of an overrun or a refused device read is a C++
// exception caught here, so host frames between the callback and the
// guest code are unwound properly; the counters they leave unbalanced are
// repaired by the restore and listed in the abort detail.
#include "gpu/render_transaction.h"

#include <stdio.h>
#include <string.h>

#include <chrono>

#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "core/dma.h"
#include "core/exec_state.h"
#include "core/interrupts.h"
#include "core/render_pass_journal.h"
#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_projection.h"
#include "gpu/gpu_core.h"
#include "gpu/render_pass_state.h"
#include "gpu/ws_engine.h"
#include "platform/psx_clock.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

namespace render_pass {

// Runs a callback as a render pass and then puts the guest state back. render_transaction is the
// one path for three kinds of pass, chosen by mode: -1 interpolation, -2 local view, 0 or 1 a
// stereo eye. Its order is fixed: refuse early, begin the renderer, save a checkpoint, freeze the
// clock, call back, end the renderer, restore, unfreeze, then verify and count. The fault handlers
// reach it through g_session, which the stereo code shares; g_gl and g_host supply the renderer
// and host calls, with neutral rows until real ones are set.
Session g_session;

namespace {

// Carries no data: the handlers record what happened in g_session before throwing, and
// render_transaction is where it is caught.
struct PassAbort {};

// One slot is enough because transaction_status refuses a pass while another is running.
PsxCycleSave s_freeze;

// ---- neutral rows: no renderer that can run passes, no netplay ----
int verdict_unsupported() { return PSX_RENDER_PASS_UNSUPPORTED; }
int no() { return 0; }
int yes() { return 1; }
void nothing() {}
void ignore_int(int) {}
int refuse_begin(int, int, int, int, int, uint32_t, int) { return 0; }
void ignore_end(uint32_t, int) {}
int refuse_rect(int, int, int, int) { return 0; }
int pass_int(int keep) { return keep; }
int refuse_stereo(int, int, int, int, int) { return 0; }
int stereo_end_pass(int, int keep) { return keep; }
void no_diag(RenderPassGlDiag* d) { memset(d, 0, sizeof *d); }
uint32_t no_leaks() { return 0; }
// Nanoseconds, to agree with the 1000000000 that steady_frequency reports; ms_per_tick then works
// out as 0.000001.
uint64_t steady_ticks() {
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
uint64_t steady_frequency() { return 1000000000ull; }
void ignore_cost(uint64_t) {}
uint32_t no_plan(uint32_t, uint32_t, uint32_t*, uint32_t, uint32_t* wanted) {
    *wanted = 0;
    return 0;
}
int refuse_publish(uint64_t, uint64_t, const int32_t[2][3]) { return 0; }
int refuse_readback(int, int, uint8_t*) { return 0; }
int refuse_mode(int) { return 0; }
int refuse_rate(uint32_t) { return 0; }
void no_counts(uint32_t* prims, uint32_t* tex, uint32_t* word) { *prims = *tex = *word = 0; }
int no_option(const char*, const char*, const char*, char*, uint32_t) { return 0; }

// The entries are positional and several share a signature, so a swapped pair would still compile.
// Keep them in the field order of the row type.
const RenderPassRendererRow kNeutralGl = {
    verdict_unsupported, verdict_unsupported, verdict_unsupported, refuse_begin, ignore_end, refuse_rect,
    pass_int, refuse_stereo, stereo_end_pass, no_diag, no_leaks, yes, steady_ticks, steady_frequency,
    ignore_cost, nothing, no_plan, ignore_int, nothing, nothing, refuse_publish, refuse_readback, refuse_mode,
    no_counts,
};
const RenderPassHostRow kNeutralHost = {
    no, no, no, no, nothing, refuse_mode, refuse_mode, refuse_rate, no_option,
};

double s_ms_per_tick = -1, s_us_per_tick = -1;
// Read once; a test's change of the switch table is seen (its generation).
uint64_t s_watchdog = 0;
int s_verify = -1;
uint32_t s_watchdog_gen, s_verify_gen;

// Copies by value, so it must follow the lines that fill in status and reason. The next
// transaction clears the attempt; this copy stays until another failure or a session reset.
void copy_failure() { g_session.stats.last_failure = g_session.attempt; }

int kind_of(int mode) { return mode == -1 ? 0 : mode == -2 ? 2 : 1; }

// An old value of 0 counts as no sample yet, so the first one is taken whole; after that, an old
// 10 and a new 20 give 11.
double moving(double old, double sample) { return old > 0 ? old * 0.9 + sample * 0.1 : sample; }

void note_fault(const char* reason) {
    RenderPassStats& st = g_session.stats;
    ++st.aborted;
    if (st.aborted <= 4)
        fprintf(stderr, "kelvanite: render pass rolled back (%s%s%s)\n", reason,
                g_session.abort_detail[0] ? "; restored skipped exits: " : "", g_session.abort_detail);
    g_session.abort_detail[0] = 0;
    // The three counts add up across the session: 3 overruns, 4 leaks and 1 device read reach 8. A
    // single pass can add several leaks at once. disabled then holds until session_reset_fields
    // clears the stats.
    if (st.watchdog + st.vram_leaks + st.device_reads >= 8 && !st.disabled) {
        st.disabled = 1;
        fprintf(stderr, "kelvanite: render passes disabled for this session after %u faults\n", 8u);
    }
}

void watchdog_overrun() {
    RenderPassStats& st = g_session.stats;
    ++st.watchdog;
    st.watchdog_fired = 1;
    CPUState* cpu = g_session.pass_cpu;
    if (st.watchdog <= 4 && cpu)
        fprintf(stderr, "kelvanite: render pass watchdog pc=0x%08X function=0x%08X ra=0x%08X last_store=0x%08X\n",
                cpu->pc, g_debug_current_func_addr, cpu->gpr[31], g_debug_last_store_pc);
    // Disarmed before the throw, so a second fault during unwinding is counted but does not throw
    // again. When not armed there is no handler waiting, and the function returns to its caller.
    if (g_session.abort_armed) {
        g_session.abort_armed = 0;
        throw PassAbort{};
    }
}

void device_read_refused(uint32_t address, uint32_t width) {
    RenderPassStats& st = g_session.stats;
    ++st.device_reads;
    st.last_device_read = address;
    st.last_device_read_width = width;
    // Even where no exception is thrown, this flag makes render_transaction reject the pass.
    g_session.device_read_fault = 1;
    CPUState* cpu = g_session.pass_cpu;
    if (st.device_reads <= 4 && cpu)
        fprintf(stderr,
                "kelvanite: render pass device read=0x%08X pc=0x%08X function=0x%08X ra=0x%08X last_store=0x%08X\n",
                address, cpu->pc, g_debug_current_func_addr, cpu->gpr[31], g_debug_last_store_pc);
    g_session.attempt.reason = "device_read";
    copy_failure();
    if (g_session.abort_armed) {
        g_session.abort_armed = 0;
        throw PassAbort{};
    }
}

const RenderPassFaultRow kFaultRow = {device_read_refused};

int projective_requested() { return gpu_render_projective_enabled(); }
const GteRenderRow kGteRow = {projective_requested};

int baseline_enabled() {
    // -1 means unread. A failed verification after a reused checkpoint sets 0, which then holds
    // until stereo_reset_session puts -1 back.
    if (g_session.baseline_enabled < 0) g_session.baseline_enabled = psx_switch(PSX_SW_STEREO_BASELINE) ? 1 : 0;
    return g_session.baseline_enabled;
}

// Serves the way out when no checkpoint could be saved. The regular end needs stereo_end's return
// value and the request's arg, which this helper does not carry.
void end_renderer(int mode, int eye, int result) {
    if (mode == -2)
        g_gl->local_view_end(result);
    else if (mode == -1)
        g_gl->pass_end(0, result);
    else
        g_gl->stereo_end(eye, result);
}

}  // namespace

// Usable before a renderer registers: the setters below put the neutral rows back when given null,
// so calls go through these pointers without a test.
const RenderPassRendererRow* g_gl = &kNeutralGl;
const RenderPassHostRow* g_host = &kNeutralHost;

double ms_per_tick() {
    if (s_ms_per_tick < 0) {
        const uint64_t f = g_gl->perf_frequency();
        s_ms_per_tick = f ? 1000.0 / (double)f : 1.0;
        s_us_per_tick = f ? 1e6 / (double)f : 1.0;
    }
    return s_ms_per_tick;
}
double us_per_tick() {
    // Called for its side effect: it fills s_us_per_tick as well.
    ms_per_tick();
    return s_us_per_tick;
}

void session_reset_fields() {
    Session& s = g_session;
    s.netplay_allowed = 0;
    // Clears disabled too, so passes shut off after repeated faults are possible again in the new
    // session.
    memset(&s.stats, 0, sizeof s.stats);
    s.open_generation = 0;
    s.device_read_fault = 0;
    s.restored_valid = 0;
    memset(g_render_pass_dropped_writes, 0, sizeof g_render_pass_dropped_writes);
    memset(&s.attempt, 0, sizeof s.attempt);
    s.nesting = 0;
    s.abort_armed = 0;
    s.pass_cpu = nullptr;
    s.abort_detail[0] = 0;
    // A period already chosen outlives the reset; 2 is the default for one that was 0.
    s.plan_period = s.plan_period ? s.plan_period : 2;
    s.crossfade = 0;
    s.trace_eye = -1;
    memset(s.stage_open, 0, sizeof s.stage_open);
}

}  // namespace render_pass

using namespace render_pass;

extern "C" {

void render_pass_renderer_row_set(const RenderPassRendererRow* row) {
    g_gl = row ? row : &kNeutralGl;
    // Another renderer may count ticks at another rate, so both scales are worked out again at the
    // next use.
    s_ms_per_tick = s_us_per_tick = -1;
}
void render_pass_host_row_set(const RenderPassHostRow* row) { g_host = row ? row : &kNeutralHost; }
const RenderPassRendererRow* render_pass_renderer_row(void) { return g_gl; }
const RenderPassHostRow* render_pass_host_row(void) { return g_host; }
const RenderPassRendererRow* render_pass_renderer_row_neutral(void) { return &kNeutralGl; }
const RenderPassHostRow* render_pass_host_row_neutral(void) { return &kNeutralHost; }

void render_pass_install(void) {
    render_pass_fault_row_set(&kFaultRow);
    gte_render_row_set(&kGteRow);
}

uint64_t render_pass_watchdog_limit(void) {
    if (!s_watchdog || s_watchdog_gen != g_psx_switch_gen) {
        s_watchdog_gen = g_psx_switch_gen;
        const uint64_t old = s_watchdog;
        s_watchdog = (uint64_t)psx_switch(PSX_SW_RENDER_PASS_WATCHDOG);
        if (s_watchdog < 8000000u && s_watchdog != old)
            fprintf(stderr,
                    "kelvanite: render pass watchdog lowered to %llu guest cycles (PSX_RENDER_PASS_WATCHDOG)\n",
                    (unsigned long long)s_watchdog);
    }
    return s_watchdog;
}

int render_pass_verification_enabled(void) {
    if (s_verify < 0 || s_verify_gen != g_psx_switch_gen) {
        s_verify = psx_switch(PSX_SW_RENDER_PASS_VERIFY) ? 1 : 0;
        s_verify_gen = g_psx_switch_gen;
    }
    return s_verify;
}

int transaction_status(int kind) {
    if (g_session.stats.disabled) return PSX_RENDER_PASS_DISABLED;
    const int netplay = g_host->netplay_active();
    // A local view is possible only during netplay; the other kinds need netplay to be off or
    // netplay_allowed to be set.
    if (kind == 2 ? !netplay : (netplay && !g_session.netplay_allowed)) return PSX_RENDER_PASS_NETPLAY;
    if (g_host->resimulating() || g_ls_mode || g_ls_replay_active) return PSX_RENDER_PASS_NETPLAY;
    if (g_host->fast_forward() || (kind == 2 && g_host->local_view_shed())) return PSX_RENDER_PASS_FAST_FORWARD;
    const int verdict = kind == 0   ? g_gl->pass_unavailable()
                        : kind == 1 ? g_gl->stereo_unavailable()
                                    : g_gl->local_view_unavailable();
    if (verdict) return verdict;
    // These conditions pass, so the caller may ask again later. nesting covers a callback that
    // requests a pass of its own.
    if (g_session.nesting || g_psx_guest_time_frozen || g_psx_irq_hot.in_exception || dma_gpu_linked_list_active())
        return PSX_RENDER_PASS_NOT_NOW;
    // render_transaction and the stereo entry points take a nonzero status as a refusal, so READY
    // must stay 0.
    return PSX_RENDER_PASS_READY;
}

int render_transaction(CPUState* cpu, const VUDIvoRenderPassRequest* req, psx_render_pass_fn fn, void* user,
                       int mode) {
    Session& s = g_session;
    RenderPassStats& st = s.stats;
    RenderPassAttempt& at = s.attempt;
    const int kind = kind_of(mode);
    const int eye = mode >= 0 ? mode : -1;
    memset(&at, 0, sizeof at);
    s.trace_eye = -1;
    memset(s.stage_open, 0, sizeof s.stage_open);
    ++st.pass_attempts;
    at.attempt = st.pass_attempts;
    at.plan = s.plan_serial;
    at.guest_cycle = psx_cycle_count;

    // 2-3: arguments and status; nothing is touched yet
    bool ok = req != nullptr;
    if (ok) {
        at.struct_size = req->size;
        // The size is tested first, so a shorter struct is refused before its later fields are
        // read.
        ok = req->size >= 16;
    }
    if (ok) {
        at.alpha_q16 = req->arg;
        at.rect[0] = req->x;
        at.rect[1] = req->y;
        at.rect[2] = req->w;
        at.rect[3] = req->h;
        // Only interpolation needs a blend, strictly between the two frames: 1 to 65535, with
        // 32768 halfway.
        ok = cpu && fn && req->w && req->h && (mode != -1 || (req->arg >= 1 && req->arg <= 65535));
    }
    if (!ok) {
        ++st.argument_refused;
        at.status = (uint32_t)transaction_status(kind);
        at.reason = "arguments";
        copy_failure();
        return 0;
    }
    const int status = transaction_status(kind);
    if (status) {
        ++st.status_refused;
        at.status = (uint32_t)status;
        at.reason = "status";
        copy_failure();
        return 0;
    }

    // 4-5: renderer begin
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    at.guest_cycle = psx_cycle_count;
    const uint64_t t0 = g_gl->perf_ticks();
    const double mspt = ms_per_tick();
    uint32_t prims0 = 0, tex0 = 0, word0 = 0;
    if (eye >= 0 && !s.capture_only && g_psx_diag->frame_trace_enabled()) {
        g_gl->trace_counts(&prims0, &tex0, &word0);
        s.trace_eye = eye;
    }
    // True when neither the cycle count nor the store count has moved since the last restore under
    // the same plan. The renderer's begin is told so for an interpolation pass or a published eye.
    const bool unchanged_state = s.restored_valid && s.restored_plan == s.plan_serial &&
                                 s.restored_cycle == psx_cycle_count && s.restored_stores == g_guest_store_count;
    int begun;
    if (mode == -2)
        begun = g_gl->local_view_begin(req->x, req->y, req->w, req->h);
    else if (mode == -1)
        begun = g_gl->pass_begin(req->x, req->y, req->w, req->h, s.open_generation, s.plan_period,
                                 !s.open_generation && unchanged_state);
    else
        begun = g_gl->stereo_begin(req->x, req->y, req->w, req->h, unchanged_state && !s.capture_only);
    if (!begun) {
        g_gl->begin_diag(&at.gl);
        ++st.begin_refused;
        at.status = at.gl.status;
        at.reason = at.gl.reason ? at.gl.reason : "gl_begin";
        copy_failure();
        return 0;
    }
    s.open_generation = 0;
    // pass_leaks is a running total; the difference after the run belongs to this pass.
    s.leaks_before = g_gl->pass_leaks();

    // 6: checkpoint
    bool reused = false;
    bool saved = false;
    // The second eye can take over the first one's checkpoint. A lone capture, with capture_only
    // but not capture_pair, saves its own, and so does a pass whose reuse fails.
    if (eye >= 0 && s.baseline_ready && baseline_enabled() && !(s.capture_only && !s.capture_pair)) {
        ++s.stereo.checkpoint_reuses;
        reused = checkpoint_reuse() != 0;
        saved = reused;
    }
    if (!saved) {
        reused = false;
        saved = checkpoint_save(cpu) != 0;
    }
    if (!saved) {
        g_gl->begin_diag(&at.gl);
        ++st.checkpoint_refused;
        at.status = (uint32_t)transaction_status(kind);
        // The renderer has begun and must be ended, but no checkpoint was saved, so there is
        // nothing to restore.
        end_renderer(mode, eye, 0);
        if (!at.reason) at.reason = "checkpoint";
        copy_failure();
        return 0;
    }
    // By now there is a renderer pass and a checkpoint to undo, but the clock is not frozen yet.
    if (eye >= 0 && !s.capture_only && !gpu_render_projective_begin()) {
        g_gl->begin_diag(&at.gl);
        at.status = (uint32_t)transaction_status(1);
        g_gl->stereo_end(eye, 0);
        checkpoint_restore(cpu);
        at.reason = "projective_pgxp";
        copy_failure();
        return 0;
    }

    // 7-11: the frozen run
    const bool verify = render_pass_verification_enabled() != 0;
    const uint64_t h0 = verify ? state_hash(cpu) : 0;
    const uint64_t t1 = g_gl->perf_ticks();
    s.nesting = 1;
    s.device_read_fault = 0;
    const uint64_t c0 = psx_cycle_count;
    if (eye >= 0) {
        s.stereo.eye_cycles[eye] = c0;
        s.stereo.eye_hashes[eye] = h0;
    }
    psx_cycle_freeze_begin(&s_freeze, render_pass_watchdog_limit(), watchdog_overrun);
    // local_scope remembers that the scope was opened, so the end sequence closes it even if
    // netplay_active answers differently by then.
    if (mode == -2 || (mode == -1 && s.netplay_allowed && g_host->netplay_active())) {
        s.local_scope = 1;
        gpu_ws_set_local_view_scope(1);
    }
    int result = 0;
    // Armed for the callback's run inside the try, and disarmed on both ways out of it; a throw at
    // another time would miss this handler.
    s.abort_armed = 1;
    s.pass_cpu = cpu;
    try {
        result = fn(cpu, user, req->arg) != 0;
        s.abort_armed = 0;
        // Counts callbacks that declined by returning 0; an aborted run skips this line.
        if (!result) ++st.discarded;
        if (verify && !checkpoint_nesting_balanced()) {
            ++st.verify_mismatch;
            fprintf(stderr, "kelvanite: RENDER PASS VERIFY mismatch (host nesting not balanced after the pass)\n");
            if (eye >= 0) result = 0;
        }
    } catch (const PassAbort&) {
        s.abort_armed = 0;
        if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
        // Must come before checkpoint_restore, which repairs the very counters this text lists.
        checkpoint_abort_detail(s.abort_detail, sizeof s.abort_detail);
        if (s.abort_detail[0]) ++st.nesting_repairs;
        memcpy(st.last_abort_detail, s.abort_detail, sizeof st.last_abort_detail);
        result = 0;
    }

    // 12-14: the end sequence, the same for every way out of the run
    memset(s.stage_open, 0, sizeof s.stage_open);
    // Read before the restore and the unfreeze, while the count still shows how far the callback
    // ran.
    st.guest_cycles_last = psx_cycle_count - c0;
    if (eye >= 0) gte_render_view_get(s.stereo.eye_view[eye]);
    const uint64_t t2 = g_gl->perf_ticks();
    s.pass_cpu = nullptr;
    const uint32_t leaks = g_gl->pass_leaks() - s.leaks_before;
    st.vram_leaks += leaks;
    // A callback's success does not outweigh a refused device read or a write outside the rect.
    result = result && !s.device_read_fault && leaks == 0;
    if (eye >= 0) {
        if (!g_gl->stereo_end(eye, result) && result) {
            s.stereo.last_failure = "eye_capture";
            result = 0;
        }
    } else if (mode == -2) {
        g_gl->local_view_end(result);
    } else {
        g_gl->pass_end(result ? req->arg : 0, result);
    }
    const uint64_t t3 = g_gl->perf_ticks();
    if (s.local_scope) {
        s.local_scope = 0;
        gpu_ws_set_local_view_scope(0);
    }
    gpu_render_projective_end();
    checkpoint_restore(cpu);
    psx_cycle_freeze_end(&s_freeze);
    s.nesting = 0;
    // A kept local view leaves this 0, so the next pass does not claim an unchanged state.
    s.restored_valid = mode != -2 || !result;
    s.restored_plan = s.plan_serial;
    s.restored_cycle = psx_cycle_count;
    s.restored_stores = g_guest_store_count;
    const uint64_t t4 = g_gl->perf_ticks();

    // 15-18: timing and verification
    st.avg_begin_ms = moving(st.avg_begin_ms, (double)(t1 - t0) * mspt);
    st.avg_guest_ms = moving(st.avg_guest_ms, (double)(t2 - t1) * mspt);
    st.avg_end_ms = moving(st.avg_end_ms, (double)(t3 - t2) * mspt);
    st.avg_restore_ms = moving(st.avg_restore_ms, (double)(t4 - t3) * mspt);
    if (s.trace_eye >= 0) {
        const PsxDiagHooks* d = g_psx_diag;
        const double uspt = us_per_tick();
        // Four slots per eye, for begin, guest, end and restore: 2 to 5 for eye 0, 6 to 9 for eye
        // 1.
        const uint32_t base = eye == 0 ? 2 : 6;
        d->frame_trace_add(base, (uint64_t)((double)(t1 - t0) * uspt));
        d->frame_trace_add(base + 1, (uint64_t)((double)(t2 - t1) * uspt));
        d->frame_trace_add(base + 2, (uint64_t)((double)(t3 - t2) * uspt));
        d->frame_trace_add(base + 3, (uint64_t)((double)(t4 - t3) * uspt));
        uint32_t prims, tex, word;
        g_gl->trace_counts(&prims, &tex, &word);
        d->frame_trace_draw((uint32_t)eye, prims - prims0, tex - tex0);
        d->frame_trace_eye_cycles((uint32_t)eye, (uint32_t)st.guest_cycles_last);
        d->frame_trace_gpu(2ull * (word - word0), leaks);
        if (reused) d->frame_trace_flag(0x100);
    }
    s.trace_eye = -1;
    memset(s.stage_open, 0, sizeof s.stage_open);
    bool verified = true;
    if (verify) {
        const uint64_t h1 = state_hash(cpu);
        ++st.verify_checks;
        // The guest must hash as it did before the callback ran, and the renderer must confirm
        // VRAM. On a mismatch an eye is rejected, while the other modes keep their result.
        if (h1 != h0 || !g_gl->verify_vram()) {
            verified = false;
            ++st.verify_mismatch;
            if (eye >= 0) {
                s.stereo.last_failure = "restore_verify";
                result = 0;
            }
            // The reused checkpoint may be the cause, so later pairs go back to saving one per
            // eye.
            if (reused && s.baseline_enabled == 1) {
                s.baseline_enabled = 0;
                fprintf(stderr, "kelvanite: pair baseline reuse disabled after a restore-verify mismatch\n");
            }
            if (st.verify_mismatch <= 8)
                fprintf(stderr, "kelvanite: RENDER PASS VERIFY mismatch (state %016llx -> %016llx)\n",
                        (unsigned long long)h0, (unsigned long long)h1);
            s.baseline_ready = 0;
        }
    }
    // Set after a kept eye, so also after the second one of a pair; psx_mod_render_stereo
    // therefore clears it before it starts a new pair.
    if (verified) s.baseline_ready = eye >= 0 && result && (!s.capture_only || s.capture_pair);
    const uint64_t now = g_gl->perf_ticks();
    st.last_pass_ms = (double)(now - t0) * mspt;
    st.avg_pass_ms = moving(st.avg_pass_ms, st.last_pass_ms);

    // 19: accounting
    const bool fired = st.watchdog_fired != 0;
    // Taken and cleared here, so an overrun is not charged to the next pass.
    st.watchdog_fired = 0;
    if (mode == -2 && result) {
        ++st.local_views;
        g_host->local_view_clear();
    } else if (result) {
        ++st.passes;
    } else if (leaks) {
        // One reason is noted per pass, leaks before overruns before device reads. A callback that
        // returned 0 without one of these is not a fault.
        note_fault("VRAM write outside the pass rect");
    } else if (fired) {
        note_fault("guest-cycle watchdog");
    } else if (s.device_read_fault) {
        note_fault("read from an uncheckpointed device");
    }
    if (mode == -1) {
        g_gl->note_cost(now - t0);
        g_gl->service_presents();
    }
    return result;
}

void render_pass_get_stats(RenderPassStats* out) {
    if (!out) return;
    *out = g_session.stats;
    // The dropped writes are counted outside the session, so they go in after the structure copy,
    // which would overwrite them.
    memcpy(out->dropped, g_render_pass_dropped_writes, sizeof out->dropped);
}

// Points at the live record, which the next render_transaction clears; copy it to keep it.
const RenderPassAttempt* render_pass_last_attempt(void) { return &g_session.attempt; }

void render_pass_reset_session(void) {
    psx_mod_set_render_projective(0);
    session_reset_fields();
    stereo_reset_session();
    g_psx_diag->frame_trace_session_reset(psx_host_mono_ms);
    g_gl->stereo_reset();
    g_gl->set_flip_shown(0);
}

}  // extern "C"
