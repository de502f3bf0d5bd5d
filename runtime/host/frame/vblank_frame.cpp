// The VBlank callback and the body of one frame, in the frame's order.
#include "config/psx_switches.h"
#include "host/frame/vblank_frame.h"
#include "core/boot_phase.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "core/scheduler.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "host/audio/frame_audio_step.h"
#include "host/input/frame_input.h"
#include "host/frame/frame_interp_schedule.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_events.h"
#include "host/frame/host_mod_neighbours.h"
#include "host/frame/mod_frame_hooks.h"
#include "host/probes/host_perf_neighbours.h"
#include "host/startup/host_code_neighbours.h"
#include "host/input/host_mouse_neighbours.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_vk_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/video/host_widescreen_neighbours.h"
#include "host/frame/host_pause.h"
#include "host/video/host_window.h"
#include "host/drive/load_accel_steps.h"
#include "host/startup/session_flags.h"
#include "host/present/sw_present.h"
#include "host/present/vblank_present.h"
#include "host/video/video_state.h"
#include "interp/interp_exec.h"
#include "platform/psx_clock.h"
#include "platform/psx_sdl_events.h"
#include "core/psx_state_hooks.h"

extern "C" {
// Does the host's work for one emulated frame. sdl_vblank_present syncs the cadence and runs the
// body, then steps the render thread and, in netplay, paces in netplay_tail. The body takes
// events, pauses, input, audio and mod hooks in a fixed order before it decides whether to wait
// and whether to show a picture. It can return at several points, so the result record and the
// FrameEnd object carry what must still happen afterwards. The skip counters here live across
// frames and thin out the pictures while the game runs fast.
int32_t turbo_skip;
int32_t s_turbo_present_skip;
int32_t s_fmv_skip_present_skip;
int32_t s_netplay_depth24_present_skip;
// Rewritten in every frame that reaches the audio step: 1 while a load is accelerated or a video
// skipped, and in windowed runs also during manual fast forward.
int32_t s_presentation_fast_forward;
uint32_t s_fmv_timeline_epoch;
}

namespace {


// Set at the first attempt whatever its outcome, so a refused start is neither retried nor logged
// again every frame.
bool s_render_thread_tried;
bool s_ff_was_down;

// PSX_NET_FMV_PRESENT_DIV, read once: 1..8, else 2.
uint32_t env_net_fmv_present_div()
{
    static const uint32_t v = [] {
        const char* s = psx_switch_text(PSX_SW_NET_FMV_PRESENT_DIV);
        unsigned d = 0;
        // A value out of range is replaced, not clamped: 0, 9 and plain words all give 2, while 8
        // is kept.
        if (!s || !*s || sscanf(s, "%u", &d) != 1 || d < 1 || d > 8) return 2u;
        return (uint32_t)d;
    }();
    return v;
}

// True while frames are being run again for netplay or the rewind self-check. The body then skips
// the audio update and the disc boost, so a replayed frame does not sound twice.
bool resimulating() { return host_netplay_neighbours()->netplay_resimulating() || host_rewind_neighbours()->selfcheck_resimulating(); }

// One pacer wait, its ticks counted as pacer time.
uint64_t pace(double period_ms)
{
    const uint64_t t0 = frame_pacer_counter();
    frame_pacer_wait(&s_frame_pacer, period_ms);
    const uint64_t dt = frame_pacer_counter() - t0;
    host_perf_neighbours()->perf_note_ticks(HOST_PERF_PACER, dt);
    // Counter ticks, not milliseconds, for callers that book the same wait under further headings.
    return dt;
}

// Gives both mouse modules the window and the current live flag. The pause loops begin by passing
// 0 for that flag, so this has to run after them to restore it.
void mouse_upkeep()
{
    const int live = host_mouse_neighbours()->local_mouse_live();
    host_mouse_neighbours()->local_mouse_begin(host_window(), live);
    host_mouse_neighbours()->ps_mouse_begin(host_window(), live);
}

// Euclid's algorithm: 1920 and 1080 pass through remainders 840, 240, 120 and 0 and give 120. The
// caller passes sides of at least 1, so the result is never 0 as a divisor.
int gcd(int a, int b)
{
    while (b) {
        const int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Follows the window's shape from 4:3 up to the configured maximum; a narrower window keeps 4:3.
void adaptive_display_aspect()
{
    PsxSdlWindow* window = host_window();
    if (!g_video.ws_adaptive_view || !window) return;
    int w = 0, h = 0;
    psx_sdl_get_window_size(window, &w, &h);
    if (w < 1 || h < 1) return;
    int num = 4, den = 3;
    // Wider than 4:3, with one pixel of slack: 641x480 compares 1920 with 1920 and stays 4:3,
    // while 642x480 compares 1920 with 1923 and widens.
    if (4 * h < 3 * (w - 1)) {
        // A maximum with a part below 1 means no limit. Otherwise the ratios are cross-multiplied
        // in 64 bits, without rounding: 2560x1080 against 16:9 gives 23040 and 17280, so the
        // maximum is used.
        if (g_video.ws_adaptive_max_num < 1 || g_video.ws_adaptive_max_den < 1 ||
            (int64_t)w * g_video.ws_adaptive_max_den < (int64_t)h * g_video.ws_adaptive_max_num) {
            // Reduced so that equal shapes compare equal: 1920x1080 and 1280x720 both become 16:9.
            const int g = gcd(w, h);
            num = w / g;
            den = h / g;
        } else {
            num = g_video.ws_adaptive_max_num;
            den = g_video.ws_adaptive_max_den;
        }
        if (g_video.ws_native_wide && (int64_t)num * 3 > (int64_t)den * 4)
            host_gl_present_neighbours()->gl_fit_wide_aspect(host_widescreen_neighbours()->ws_display_width(), &num, &den);
    }
    // An unchanged ratio stops here, so the renderers and the projection are not set anew in every
    // frame.
    if (num == g_video.aspect_num && den == g_video.aspect_den) return;
    g_video.aspect_num = num;
    g_video.aspect_den = den;
    host_gl_present_neighbours()->gl_set_display_aspect(num, den);
    host_vk_neighbours()->vk_set_display_aspect(num, den);
    if (sdl_renderer && den > 0) {
        // Width that goes with 480 lines times the scale: scale 2 at 16:9 gives 2 * 16 * 480 / 9 =
        // 1706, rounded down.
        g_logical_w = g_video.scale * num * 480 / den;
        psx_sdl_set_render_logical_presentation(sdl_renderer, g_logical_w, g_video.scale * 480,
                                                PSX_LOGICAL_PRESENTATION_LETTERBOX);
    }
    host_widescreen_neighbours()->ws_refresh_projection();
}

void widescreen_projection()
{
    if (g_video.ws_engaged) {
        host_widescreen_neighbours()->ws_refresh_projection();
    } else if (psx_game_started()) {
        // Engages once, in the first frame that finds the game started; from then on the branch
        // above refreshes the projection every frame.
        g_video.ws_engaged = 1;
        g_video.ws_projection_mode = -1;
        host_widescreen_neighbours()->ws_refresh_projection();
    }
}

// The order lets one loop lead to the next: a panel or pause requested from the runtime menu
// starts in this same frame. A menu opened from a later loop waits for the next frame.
void nested_pause_loops()
{
    if (host_menu_neighbours()->runtime_menu_is_open()) runtime_menu_host_loop();
    if (savestate_menu_open) savestate_menu_host_pause_loop();
    if (host_rewind_neighbours()->rewind_is_open()) rewind_host_pause_loop();
    if (psx_host_pause_depth() > 0) host_pause_loop();
}

// Runs at every exit from the body.
struct FrameEnd {
    // Both stay 0 when the body returns before it has set them, and the probe then gets that 0.
    int accelerating = 0;
    int presented = 0;
    ~FrameEnd()
    {
        host_perf_neighbours()->perf_frame_end();
        host_perf_neighbours()->post_load_probe_on_vblank(accelerating, presented);
    }
};

// Measures fn twice, as a host span and in performance counter ticks. The pointer is called
// without a null test, so the installed row must supply the function.
void timed(void (*fn)(void), uint16_t span, int counter)
{
    const uint64_t us = host_span_begin();
    const uint64_t t0 = psx_perf_counter();
    fn();
    host_perf_neighbours()->perf_note_ticks(counter, psx_perf_counter() - t0);
    host_span_end(span, us, 0);
}

void render_thread_step()
{
    if (!g_video.render_thread) return;
    if (!s_render_thread_tried) {
        s_render_thread_tried = true;
        // Goes ahead of the start call, so the present thread's settings are in place when the
        // render thread starts.
        host_gl_cadence_neighbours()->gl_set_present_thread(g_video.present_thread, g_video.present_thread_slots);
        // The backend is tested first, so without OpenGL no start is attempted.
        const bool ok = gr_backend() == GR_BACKEND_OPENGL && host_gl_cadence_neighbours()->gl_start_render_thread(g_video.render_thread_frames);
        if (ok) {
            apply_present_cadence();
            log_present_cadence();
            printf("kelvanite: render thread on (OpenGL, %d frame(s) in flight)\n", g_video.render_thread_frames);
            if (g_video.frame_generation) {
                host_gl_cadence_neighbours()->gl_frame_gen_set_method(g_video.frame_generation_method);
                host_gl_cadence_neighbours()->gl_frame_gen_set_enabled(1);
                printf("kelvanite: Smooth motion (frame generation) on (render thread, from surplus only)\n");
            }
        } else {
            printf("kelvanite: render thread requested but not started (needs the OpenGL backend without netplay, "
                   "frame interpolation or a 24-bit display)\n");
            if (g_video.frame_generation) printf("kelvanite: Smooth motion (frame generation) needs the render thread; off\n");
        }
        fflush(stdout);
    }
    if (g_video.frame_generation) {
        const double host_hz =
            (g_video_vsync == 2 && g_host_refresh_max_hz > 0) ? g_host_refresh_max_hz : g_host_refresh_hz;
        // Turns a period in milliseconds into a rate: 20 ms gives 50 Hz. An unset period gives 0
        // instead of a division by zero.
        const double guest_hz = g_guest_frame_period_ms > 0 ? 1000.0 / g_guest_frame_period_ms : 0;
        host_gl_cadence_neighbours()->gl_frame_gen_configure(host_hz, guest_hz);
    }
    host_gl_cadence_neighbours()->gl_render_thread_frame_boundary();
}

void netplay_tail(const VBlankFrameResult& r)
{
    // Asked again after the barrier, because a return to the lobby may have been requested in the
    // meantime.
    if (!psx_return_to_lobby_requested()) host_netplay_neighbours()->netplay_barrier_admit(r.admit_slot);
    host_netplay_neighbours()->netplay_rb_flush_resume();
    if (r.skip_pacing || psx_return_to_lobby_requested() || host_netplay_neighbours()->netplay_resimulating() ||
        host_netplay_neighbours()->netplay_rb_tip_holding())
        return;
    // Catching up costs one unit of the budget and skips the wait, so this side runs faster than
    // normal. Frames with a 24-bit display are paced regardless.
    if (!gpu_display_is_depth24() && host_netplay_neighbours()->netplay_catchup_budget() > 0) {
        host_netplay_neighbours()->netplay_catchup_consume_frame();
        return;
    }
    // When interpolation already sets the cadence, a wait here would slow the frame a second time.
    const bool interp_owns = g_frame_interpolation && host_gl_present_neighbours()->gl_active() && host_gl_cadence_neighbours()->gl_interpolation_owns_cadence();
    if (!interp_owns && g_frame_period_ms > 0) pace(g_frame_period_ms);
    latency_ring_mark(1);
}

} // namespace

extern "C" {

int psx_presentation_fast_forward(void) { return s_presentation_fast_forward; }

// Zero does not mean the same for all four: the first three are advanced before they are tested,
// so they usually drop the next picture, while the netplay counter lets it through.
void vblank_frame_reset_present_skips(void)
{
    turbo_skip = 0;
    s_turbo_present_skip = 0;
    s_fmv_skip_present_skip = 0;
    s_netplay_depth24_present_skip = 0;
}

void sdl_vblank_present(void)
{
    sync_guest_cadence_to_video_standard();
    VBlankFrameResult result;
    sdl_vblank_present_body(&result);
    // Reached on every path through the body, so a frame that showed no picture still gets its
    // frame boundary.
    render_thread_step();
    host_rewind_neighbours()->selfcheck_flush_load();
    host_perf_neighbours()->dynres_tick();
    // The flag is set only once the body is past its event steps; a frame that ended earlier
    // leaves it 0 and skips the tail.
    if (result.netplay_tail) netplay_tail(result);
}

void sdl_vblank_present_body(VBlankFrameResult* result)
{
    FrameEnd end;
    VBlankFrameResult& r = *result;
    // Cleared before the first possible return, since the caller reads the record whichever way
    // the body ends.
    r = VBlankFrameResult{0, 0, -1};
    psx_scheduler_top_level_resume_clear();
    ++s_frame_count;
    host_frame_stamp((uint32_t)s_frame_count, (uint32_t)g_interp_insns_run, 0);
    mouse_upkeep();
    host_perf_neighbours()->perf_frame_tick(s_frame_count);
    timed(host_code_neighbours()->overlay_autocapture_tick, 1, HOST_PERF_AUTOCAPTURE);
    timed(host_code_neighbours()->code_provider_poll, 2, HOST_PERF_CODE_PROVIDER);

    int flag = 0;
    const int disc = host_mod_neighbours()->mod_disc_request(&flag);
    if (host_drive_neighbours()->disc_tray_auto_poll(disc, flag) > 0)
        host_menu_neighbours()->osd_push("Disc unavailable. Open game menu to choose another.", 5000);

    // Headless runs do not pass through nested_pause_loops, so an open menu is served here.
    if (g_headless && host_menu_neighbours()->runtime_menu_is_open()) runtime_menu_host_loop();
    frame_input_claim_buttons();
    if (!g_headless) {
        mouse_upkeep();
        // A false result ends the frame before input, audio and pacing, with the result record
        // still as cleared above.
        if (!drain_host_events()) return;
        host_pause_service();
        frame_input_menu_steps();
        host_rewind_neighbours()->rewind_note_frame();
        host_rewind_neighbours()->rewind_present_tick(psx_sdl_get_ticks());
        nested_pause_loops();
    } else if (psx_host_pause_depth() > 0) {
        host_pause_loop();
    }

    const bool netplay = psx_netplay_active() != 0;
    r.netplay_tail = netplay ? 1 : 0;
    if (netplay)
        host_netplay_neighbours()->netplay_finish_frame();
    else
        frame_input_controller_step();
    update_controller_rumble();

    latency_ring_frame_begin();
    if (!resimulating()) host_drive_neighbours()->cdrom_savestate_boost_vblank();
    const int accelerating = load_accel_frame_step();
    end.accelerating = accelerating;
    const int skipping = fmv_skip_frame_step();
    const int manual = frame_input_manual_fast_forward();
    // Needs all three speed answers, so it has to follow the steps that produce them.
    if (!resimulating()) sdl_audio_update(accelerating, skipping, manual);
    s_presentation_fast_forward = (accelerating || skipping) ? 1 : 0;
    // Runs ahead of the skip decisions below, so hooks also count frames whose picture is dropped.
    mod_frame_hooks_run();
    adaptive_display_aspect();
    widescreen_projection();

    if (g_headless) {
        r.skip_pacing = 1;
        // the hidden OpenGL context presents as the window would
        if (g_headless_opengl) end.presented = vblank_present_picture();
        return;
    }
    if (host_window()) refresh_host_display_cadence(0, 0);

    // manual fast forward presents one frame in ceil(multiplier), or in 4
    bool fast_forwarded = false;
    if (manual) {
        const double m = manual_fast_forward_multiplier();
        s_presentation_fast_forward = 1;
        fast_forwarded = true;
        // Only the first frame of a fast forward shows the message, and a latched one shows none.
        const bool first = !s_ff_was_down && !g_manual_turbo_latched;
        s_ff_was_down = true;
        int divisor = 4;
        // A negative multiplier means no limit: there is no wait here, and the divisor stays 4.
        if (m < 0) {
            if (first) host_menu_neighbours()->osd_push("Fast forward: max", 900);
        } else {
            if (first) {
                char text[64];
                snprintf(text, sizeof text, "Fast forward: %.1fx", m);
                host_menu_neighbours()->osd_push(text, 900);
            }
            if (m >= 1 && g_frame_period_ms > 0) {
                pace(g_frame_period_ms / m);
                latency_ring_mark(1);
            }
            // At 2.5x a 20 ms frame waits 8 ms, and the divisor becomes 3: turbo_skip runs 1, 2, 0
            // and the third frame is presented.
            divisor = (int)ceil(m);
            // A multiplier of 0 would otherwise lead to a modulo by zero below.
            if (divisor < 1) divisor = 1;
        }
        turbo_skip = (turbo_skip + 1) % divisor;
        if (turbo_skip != 0) {
            r.skip_pacing = 1;
            return;
        }
    } else {
        turbo_skip = 0;
        s_ff_was_down = false;
    }

    if (accelerating) {
        ++g_turbo_loads_frames;
        // With a multiplier of 1 or less the frames skipped below get no wait at all.
        if (g_turbo_load_wall_multiplier > 1 && g_frame_period_ms > 0) {
            pace(g_frame_period_ms / g_turbo_load_wall_multiplier);
            latency_ring_mark(1);
            // The wait for this frame is done, so a picture that gets through is not paced again
            // at normal speed below.
            fast_forwarded = true;
        }
        // Keeps one picture in 30; the count carries over from one load to the next.
        s_turbo_present_skip = (s_turbo_present_skip + 1) % 30;
        if (s_turbo_present_skip != 0) {
            r.skip_pacing = 1;
            return;
        }
    }
    if (skipping) {
        s_fmv_skip_present_skip = (s_fmv_skip_present_skip + 1) % 30;
        if (s_fmv_skip_present_skip != 0) {
            r.skip_pacing = 1;
            return;
        }
    }
    if (netplay && gpu_display_is_depth24() && host_drive_neighbours()->mdec_active_within(8) && env_net_fmv_present_div() >= 2) {
        if (s_netplay_depth24_present_skip > 0) {
            --s_netplay_depth24_present_skip;
            // skip_pacing stays 0 here, unlike in the skips above, so netplay_tail still paces the
            // dropped frame. With a divisor of 2 the counter alternates between 1 and 0, and every
            // second picture is shown.
            return;
        }
        s_netplay_depth24_present_skip = (int32_t)env_net_fmv_present_div() - 1;
    } else {
        s_netplay_depth24_present_skip = 0;
    }

    // Netplay frames are paced in netplay_tail instead, and self-check replays run without a wait.
    if (!netplay && !host_rewind_neighbours()->selfcheck_resimulating()) {
        if (!fast_forwarded && present_should_wall_pace()) {
            const uint64_t dt = pace(g_frame_period_ms);
            // pace has already booked these ticks as pacer time; the two calls file the same wait
            // under other headings, so the three must not be added up.
            host_perf_neighbours()->perf_note_ticks(HOST_PERF_DYNRES_WAIT, dt);
            host_perf_neighbours()->perf_note_ticks(HOST_PERF_REPORT_WAIT, dt);
        }
        latency_ring_mark(1);
    }

    // Samples the input again after the wait, so that the game gets newer pad and mouse states
    // than those read at the start of the frame.
    if (g_video.low_latency_input && !netplay && !host_rewind_neighbours()->selfcheck_resimulating() && !host_rewind_neighbours()->selfcheck_input_locked()) {
        psx_sdl_update_gamepads();
        if (host_mouse_neighbours()->local_mouse_installed() || host_mouse_neighbours()->ps_mouse_enabled()) {
            mouse_upkeep();
            // These events can open a pause as well, so the pause steps are repeated. The runtime
            // menu is not among them and waits for the next frame.
            if (!drain_host_events()) return;
            host_pause_service();
            if (savestate_menu_open) savestate_menu_host_pause_loop();
            if (host_rewind_neighbours()->rewind_is_open()) rewind_host_pause_loop();
            if (psx_host_pause_depth() > 0) host_pause_loop();
            // A pause loop may just have passed 0 as the mouse's live flag, so the current value
            // is set again.
            mouse_upkeep();
        } else {
            // With no mouse in use, pumping is enough: it updates the device states and leaves the
            // events queued for the next frame's drain.
            psx_sdl_pump_events();
        }
        frame_input_sample_pads();
        // Moves the input time to the new sample, or the latency figures would still count from
        // the earlier one.
        latency_ring_restamp_input();
    }

    end.presented = vblank_present_picture();
}

} // extern "C"
