// Once per guest frame: field toggle, 24-bit hold, per-frame trace ageing,
// the mod VBlank hook, the VBlank interrupt and the host frame callback,
// deferred to a safe point while netplay runs.
#include "core/interrupts.h"
#include "core/diag_sink.h"
#include "devices/sio/sio.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_neighbours.h"
#include "core/psx_state_hooks.h"
#include "devices/sio/sio.h"

namespace gpu {
namespace {

// The tick either presents at once through vblank_callback or leaves a request in
// s_present_pending, which gpu_vblank_flush_present spends later. s_flushing_present stops a flush
// from being entered again from inside the callback.
gpu_vblank_callback_fn vblank_callback;
int32_t s_present_pending;
int32_t s_flushing_present;

// Ticks since the last hit, stopping at 255: a wrap to 0 would read as a hit in this frame.
void age(uint8_t& a, uint8_t hit) {
    if (hit) a = 0;
    else if (a != 255) ++a;
}

}  // namespace
}  // namespace gpu

using namespace gpu;

extern "C" {

void gpu_set_vblank_callback(gpu_vblank_callback_fn fn) { vblank_callback = fn; }

void gpu_vblank_tick(void) {
    disp.lcf ^= 1;
    g_psx_diag->gpu_timeline_note(1, (uint32_t)disp.lcf, 0);
    if (disp.vertical_interlace) disp.interlace_field = !disp.lcf;
    // The flag is taken before the countdown, so a hold of 2 gives skip 1, 1, 0 over three ticks.
    disp.d24_present_skip = disp.d24_present_hold > 0 ? 1 : 0;
    if (disp.d24_present_hold > 0) --disp.d24_present_hold;
    // A frame without samples leaves the previous figures in place.
    if (g_doff_cnt_this) {
        g_doff_cnt_last = g_doff_cnt_this;
        g_doff_min_last = g_doff_min_this;
        g_doff_max_last = g_doff_max_this;
    }
    g_doff_min_this = 2147483647;
    g_doff_max_this = -2147483647;
    g_doff_cnt_this = 0;

    disp.split_trace_last = disp.split_trace_this;
    const SplitTrace& t = disp.split_trace_this;
    // Ages gathered at another display size do not carry over: both go to 255, then a side hit in
    // this frame to 0.
    if (t.w && (t.w != disp.split_recent_display_w || t.h != disp.split_recent_display_h)) {
        disp.split_recent_left_age = disp.split_recent_right_age = 255;
        disp.split_recent_display_w = t.w;
        disp.split_recent_display_h = t.h;
        if (t.left) disp.split_recent_left_age = 0;
        if (t.right) disp.split_recent_right_age = 0;
    } else {
        age(disp.split_recent_left_age, t.left);
        age(disp.split_recent_right_age, t.right);
    }
    // t refers to this object, so it is cleared after the ages are worked out.
    disp.split_trace_this = SplitTrace{};

    disp.gpustat_poll_count = 0;
    g_gpu_mod->on_vblank();
    psx_irq_raise(0, 0);
    if (vblank_callback) {
        // Under netplay, ticks that pass before a flush collapse into one pending present.
        if (!psx_netplay_active())
            vblank_callback();
        else if (s_present_pending < 1)
            s_present_pending = 1;
    }
}

void gpu_vblank_flush_present(void) {
    if (s_flushing_present || s_present_pending <= 0 || psx_get_in_exception()) return;
    if (psx_netplay_active() && sio_hold_present_for_card()) return;
    // The title's guest positions where presenting under netplay is unsafe
    // need the rollback engine's resume points, which this build lacks.
    s_flushing_present = 1;
    // The count drops before the call, so a present armed from inside the callback is kept and
    // runs in this same loop.
    while (vblank_callback && s_present_pending > 0) {
        --s_present_pending;
        vblank_callback();
    }
    if (!vblank_callback) s_present_pending = 0;
    s_flushing_present = 0;
}

int gpu_vblank_arm_deferred_present(void) {
    const int prev = s_present_pending;
    if (s_present_pending < 1) s_present_pending = 1;
    return prev;
}

int gpu_vblank_present_pending(void) { return s_present_pending > 0; }

void gpu_vblank_clear_deferred_present(void) {
    s_present_pending = 0;
    s_flushing_present = 0;
}

// If the callback is left without a normal return, the guard stays set and later flushes return at
// once until it is cleared.
void gpu_vblank_release_present_flush_guard(void) { s_flushing_present = 0; }

}  // extern "C"
