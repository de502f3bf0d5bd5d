// Wall-clock pacer, cadence and fast forward.
#include "host/frame/frame_pacing.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "diagnostics/diag_hooks.h"
#include "host/frame/frame_interp_schedule.h"
#include "host/video/host_window_neighbours.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_vk_neighbours.h"
#include "host/present/sw_present.h"
#include "platform/psx_clock.h"
#include "core/psx_state_hooks.h"

extern "C" {
// Decides how fast frames are presented: it picks a period from the guest's video standard and the
// host panel, then waits on a wall clock or lets swaps synchronize. A change of standard leads to
// a new look at the display, which updates the shared period and refresh rate and then hands a
// swap interval to the active renderers. The interval, the log and the interpolation setup read
// those globals, so they must run after the update. Fast-forward speed and game-mode detection are
// separate decisions kept here too.
FramePacer s_frame_pacer;
// The period paced to; it may be the panel's period when that is close to the guest's.
double g_frame_period_ms = PSX_NTSC_FRAME_MS;
// The period of the guest's video standard, from which the paced one is derived again on each
// display update.
double g_guest_frame_period_ms = PSX_NTSC_FRAME_MS;
int32_t g_video_vsync = 1;
int32_t g_video_renderer;
double g_host_refresh_hz;
double g_host_refresh_max_hz;
// Differs from display 0, so a first probe that reports 0 counts as a change of display.
int32_t g_host_refresh_display_idx = -2;
uint64_t g_host_refresh_last_probe_ms;
int32_t g_present_vsync_disabled;
int32_t g_netplay_vsync_forced_off;
int32_t g_mod_native_vblank_rate;
uint32_t g_video_timing_generation_seen;
double g_fast_forward_preference = 4.0;
int32_t g_manual_turbo_latched;
int32_t g_fast_forward_toggle_mode;
}

namespace {

void host_sleep(uint32_t ms) { psx_host_sleep_ms(ms); }
const FramePacerClock kHostClock = {psx_perf_counter, psx_perf_frequency, host_sleep};
const FramePacerClock* s_clock = &kHostClock;


// Environment switches of this unit (the switch table reads them once).
const char* env_fast_forward_speed() { return psx_switch_text(PSX_SW_FAST_FORWARD_SPEED); }

// The whole text must be a finite number above zero. "60Hz", "-1" and empty text all give 0, which
// callers take as not set.
double env_positive(PsxSwitchId id)
{
    const char* v = psx_switch_text(id);
    if (!v || !*v) return 0;
    char* end = nullptr;
    const double d = strtod(v, &end);
    return (end && *end == 0 && isfinite(d) && d > 0) ? d : 0;
}

double env_host_refresh_hz() { return env_positive(PSX_SW_HOST_REFRESH_HZ); }

double env_host_refresh_max_hz() { return env_positive(PSX_SW_HOST_REFRESH_MAX_HZ); }

bool env_trust_driver_vsync() { return psx_switch(PSX_SW_TRUST_DRIVER_VSYNC) != 0; }

// Adds a half and truncates, so it suits values that are not negative: 2.37 becomes 24.2, then 24,
// then 2.4.
double round1(double x) { return (double)(long long)(x * 10.0 + 0.5) / 10.0; }

bool interpolation_owns_cadence()
{
    return g_frame_interpolation && host_gl_present_neighbours()->gl_active() && host_gl_cadence_neighbours()->gl_interpolation_owns_cadence();
}

bool frame_interpolation_on() { return g_frame_interpolation != 0; }

bool netplay_on() { return psx_netplay_active() != 0; }

// One decision for all outputs. The software presenter takes only on or off, so -1 and 1 are the
// same to it.
void apply_interval()
{
    const int interval = present_effective_swap_interval();
    if (host_gl_present_neighbours()->gl_active()) host_gl_cadence_neighbours()->gl_set_swap_interval(interval);
    if (host_vk_neighbours()->vk_active()) host_vk_neighbours()->vk_set_present_mode(interval);
    if (sw_present_renderer_active()) sw_present_set_vsync(interval != 0);
    latency_ring_set_present_mode(interval);
}

} // namespace

extern "C" {

// Null brings back the host clock. The table is kept by pointer, so it must outlive its use here.
void frame_pacer_set_clock(const FramePacerClock* clock) { s_clock = clock ? clock : &kHostClock; }
uint64_t frame_pacer_counter(void) { return s_clock->counter(); }
uint64_t frame_pacer_frequency(void) { return s_clock->frequency(); }

// Sleeps 1 ms less than the whole milliseconds left, as a sleep may overrun. At 1000000 ticks a
// second, 5500 ticks left give 4 ms; under 2 ms left gives 0, which tells the waiter to spin.
uint32_t frame_pacing_sleep_ms(uint64_t now, uint64_t deadline, uint64_t frequency, uint64_t cap_ticks)
{
    if (now >= deadline || frequency == 0) return 0;
    uint64_t left = deadline - now;
    if (left > cap_ticks) left = cap_ticks;
    const uint64_t ms = left * 1000u / frequency;
    return ms > 1 ? (uint32_t)(ms - 1) : 0;
}

void frame_pacer_wait(FramePacer* pacer, double period_ms)
{
    if (!pacer) return;
    const uint64_t freq = s_clock->frequency();
    const uint64_t period = (uint64_t)(period_ms / 1000.0 * (double)freq);
    uint64_t now = s_clock->counter();
    // A first call, or one at least 12 periods late, starts a new timeline and returns without
    // waiting, so a long stall is not followed by a burst of unpaced frames.
    if (pacer->deadline == 0 || now >= pacer->deadline + 12u * period) {
        pacer->deadline = now + period;
        return;
    }
    if (now >= pacer->deadline) {
        // A smaller delay is caught up. With a 20 ms period, a deadline of 100 and now at 150,
        // three quick calls return at once and move the deadline to 160; the fourth waits for it.
        pacer->deadline += period;
        return;
    }
    while (now < pacer->deadline) {
        const uint32_t sleep = frame_pacing_sleep_ms(now, pacer->deadline, freq, period);
        if (sleep >= 1) {
            s_clock->sleep_ms(sleep);
        }
        // The clock is read again because a sleep can end early or late.
        now = s_clock->counter();
        if (sleep == 0) {
            while (now < pacer->deadline) now = s_clock->counter();
        }
    }
    // Counts from the deadline, not from now, so late wake-ups do not add up to drift.
    pacer->deadline += period;
}

void sync_guest_cadence_to_video_standard(void)
{
    const uint32_t gen = psx_video_timing_generation();
    if (gen == g_video_timing_generation_seen) return;
    // Marked as seen before the native-rate test, so a change that arrives under a mod's native
    // rate is not applied later.
    g_video_timing_generation_seen = gen;
    if (g_mod_native_vblank_rate) return;
    const bool pal = psx_video_timing_is_pal() != 0;
    const double period = pal ? PSX_PAL_FRAME_MS : PSX_NTSC_FRAME_MS;
    if (period == g_guest_frame_period_ms) return;
    g_guest_frame_period_ms = g_frame_period_ms = period;
    printf("kelvanite: guest video standard %s: pacing %.2f Hz\n", pal ? "PAL" : "NTSC", 1000.0 / period);
    if (host_window_neighbours()->window_exists()) {
        // Sets the guest period first, then forces the probe, which may replace the paced period
        // with the panel's.
        refresh_host_display_cadence(1, 1);
        log_present_cadence();
    }
    // Comes last so that the renderer receives the final period and refresh rate.
    frame_interpolation_configure_renderer();
}

void frame_interpolation_configure_renderer(void)
{
    if (frame_interpolation_on() && host_gl_present_neighbours()->gl_active())
        host_gl_cadence_neighbours()->gl_set_interpolation(1, g_host_refresh_hz, g_frame_interpolation_fps, 1000.0 / g_frame_period_ms,
                                   g_frame_interpolation_blend);
}

void refresh_host_display_cadence(int announce, int force)
{
    if (!host_window_neighbours()->window_exists()) return;
    int display = 0;
    double cur = 0, max = 0;
    if (!host_window_neighbours()->display_probe(&display, &cur, &max)) return;
    const uint64_t now = host_window_neighbours()->ticks_ms();
    // On the same display, unforced calls within 999 ms of the last update stop here. A tick value
    // lower than the stored one lets the update through.
    if (!force && display == g_host_refresh_display_idx && g_host_refresh_last_probe_ms &&
        now >= g_host_refresh_last_probe_ms && now - g_host_refresh_last_probe_ms <= 999)
        return;
    g_host_refresh_last_probe_ms = now ? now : 1;
    if (!(cur > 0)) cur = max = 0;
    if (max < cur) max = cur;
    // The environment's values replace the probed ones, even when the probe knew no rate.
    if (env_host_refresh_hz() > 0) cur = env_host_refresh_hz();
    if (env_host_refresh_max_hz() > 0) max = env_host_refresh_max_hz();
    g_host_refresh_max_hz = cur > max ? cur : max;
    // Changes of up to 0.05 Hz are taken as measuring noise and leave the pacing untouched.
    if (display == g_host_refresh_display_idx && !announce && fabs(cur - g_host_refresh_hz) <= 0.05) return;

    g_host_refresh_display_idx = display;
    g_host_refresh_hz = cur;
    // Back to the guest's period first, or a match with an earlier panel would live on after a
    // move to one that does not match.
    g_frame_period_ms = g_guest_frame_period_ms;
    const double guest = g_guest_frame_period_ms > 0 ? 1000.0 / g_guest_frame_period_ms : 0;
    if (!(cur > 0)) {
        printf("kelvanite: host refresh unknown; keeping %.2f Hz pacing\n", guest);
    } else if (!(g_guest_frame_period_ms > 0)) {
        printf("kelvanite: host panel %.1f Hz does not match guest cadence; keeping %.2f Hz pacing\n", cur, 0.0);
    } else if (fabs(cur - guest) <= 0.02 * guest) {
        // Within 2 percent the panel's rate wins. For a 50 Hz guest that is 49 to 51 Hz, so a 50.5
        // Hz panel paces at about 19.80 ms, while a 60 Hz one keeps 20 ms.
        g_frame_period_ms = 1000.0 / cur;
        printf("kelvanite: sync-to-host-refresh: pacing to %.1f Hz panel (%.4f ms/frame)\n", cur, g_frame_period_ms);
    } else {
        printf("kelvanite: host panel %.1f Hz does not match guest cadence; keeping %.2f Hz pacing\n", cur, guest);
    }
    // Must follow the updates above, as the interval is computed from the new period and refresh
    // rate.
    apply_interval();
}

int host_driver_vsync_unreliable(void)
{
    if (env_trust_driver_vsync()) return 0;
    return g_video_renderer == 1 && host_gl_present_neighbours()->gl_active() && host_window_neighbours()->window_fullscreen_mode() != 2 &&
           host_gl_cadence_neighbours()->gl_render_thread_running() && host_gl_cadence_neighbours()->gl_vendor_is_nvidia();
}

// Any one of these conditions turns synchronized swaps off; otherwise the user's 1 or -1 is passed
// on unchanged.
int present_effective_swap_interval(void)
{
    if (g_netplay_vsync_forced_off || netplay_on() || frame_interpolation_on() || g_present_vsync_disabled ||
        host_driver_vsync_unreliable() || !(g_frame_period_ms > 0) || (g_video_vsync != -1 && g_video_vsync != 1) ||
        !(g_host_refresh_hz > 0))
        return 0;
    // A panel slower than 98 percent of the paced rate would hold the game back. Pacing at 60 Hz
    // needs at least 58.8 Hz, so 144 Hz keeps vsync and 50 Hz loses it.
    return g_host_refresh_hz >= 0.98 * (1000.0 / g_frame_period_ms) ? g_video_vsync : 0;
}

// Stricter than a nonzero swap interval: the panel must lie within 2 percent of the guest's rate
// on either side. A 144 Hz panel can synchronize the swaps of a 60 Hz guest but cannot set its
// pace.
int psx_present_vsync_owns_cadence(void)
{
    if ((g_video_vsync != -1 && g_video_vsync != 1) || g_present_vsync_disabled || host_driver_vsync_unreliable() ||
        !(g_frame_period_ms > 0) || frame_interpolation_on() || g_netplay_vsync_forced_off || netplay_on() ||
        !(g_host_refresh_hz > 0) || !(g_guest_frame_period_ms > 0))
        return 0;
    const double guest = 1000.0 / g_guest_frame_period_ms;
    return fabs(g_host_refresh_hz - guest) <= 0.02 * guest;
}

void apply_present_cadence(void) { apply_interval(); }

void log_present_cadence(void)
{
    const double p = g_frame_period_ms;
    if (!(p > 0)) {
        printf("kelvanite: present cadence: uncapped (no pacer, no vsync)\n");
    } else if (g_video_vsync == 0) {
        // The branches run from the strongest reason to the weakest, and the first that holds is
        // the one logged.
        printf("kelvanite: present cadence: wall-clock pacer (%.4f ms/frame)\n", p);
    } else if (psx_present_vsync_owns_cadence()) {
        printf("kelvanite: present cadence: driver vsync (%.1f Hz panel; wall-clock cap %.4f ms/frame)\n",
               g_host_refresh_hz, p);
    } else if (frame_interpolation_on() || g_netplay_vsync_forced_off) {
        printf("kelvanite: present cadence: wall-clock pacer (%.4f ms/frame)\n", p);
    } else if (host_driver_vsync_unreliable()) {
        printf("kelvanite: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off (%s)\n", p,
               "Windows GL, NVIDIA render thread: DWM composes");
    } else if (present_effective_swap_interval() != 0) {
        printf("kelvanite: present cadence: wall-clock pacer (%.4f ms/frame); synchronized swaps on %.0f Hz panel\n",
               p, g_host_refresh_hz);
    } else if (g_host_refresh_hz > 0) {
        printf("kelvanite: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off on %.0f Hz panel\n", p,
               g_host_refresh_hz);
    } else {
        printf("kelvanite: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off (host refresh "
               "unknown)\n",
               p);
    }
}

// When the interpolating renderer times its own presents, a second wait here would slow them down.
int present_should_wall_pace(void) { return g_frame_period_ms > 0 && !interpolation_owns_cadence(); }

// The environment text wins over the preference when it is valid, and -1 means no speed limit. "8"
// gives 8.0 and "0" gives -1. "20" is outside 1 to 16, so the preference is used, and a preference
// of 7 is cut to 5.0.
double fast_forward_multiplier_from(const char* env, double pref)
{
    if (env && *env) {
        if (!strcmp(env, "max") || !strcmp(env, "MAX") || !strcmp(env, "0")) return -1.0;
        char* end = nullptr;
        const double v = strtod(env, &end);
        if (end && *end == 0 && isfinite(v) && v >= 1.0 && v <= 16.0) return round1(v);
    }
    if (!isfinite(pref)) return 4.0;
    if (pref < 1.0) return 1.0;
    return round1(pref < 5.0 ? pref : 5.0);
}

double manual_fast_forward_multiplier(void)
{
    return fast_forward_multiplier_from(env_fast_forward_speed(), g_fast_forward_preference);
}

// Applies the same limits as the preference path above: 3.14 becomes 3.1, 9 becomes 5.0, and a
// value that is not finite becomes 4.0.
double psx_fast_forward_preference(double x)
{
    if (!isfinite(x)) return 4.0;
    if (x < 1.0) x = 1.0;
    if (x > 5.0) x = 5.0;
    return round1(x);
}

void fast_forward_toggle_flip(void)
{
    g_manual_turbo_latched = !g_manual_turbo_latched;
    if (!g_manual_turbo_latched) {
        host_menu_neighbours()->osd_push("Fast forward: off", 900);
        return;
    }
    const double m = manual_fast_forward_multiplier();
    // Negative is the multiplier's mark for unlimited, so it must not be printed as a number.
    if (m < 0) {
        host_menu_neighbours()->osd_push("Fast forward: max (locked)", 900);
    } else {
        char text[64];
        snprintf(text, sizeof text, "Fast forward: %.1fx (locked)", m);
        host_menu_neighbours()->osd_push(text, 900);
    }
}

// The first source that speaks decides: command line, PSX_GAME_MODE, gamescope, Steam, then the
// desktop default of off. The reason points at a string literal, so the caller must not free it.
int psx_game_mode_detect(const PsxGameModeEnv* env, const char** reason)
{
    const char* why;
    int on;
    if (!env) {
        why = "no environment";
        on = 0;
    } else if (env->command_line == 0 || env->command_line == 1) {
        why = env->command_line ? "--game-mode" : "--no-game-mode";
        on = env->command_line;
    } else if (env->psx_game_mode && *env->psx_game_mode) {
        why = "PSX_GAME_MODE";
        // Any nonempty text but "0" switches it on. "0" also overrules a gamescope session, since
        // that is tested later.
        on = strcmp(env->psx_game_mode, "0") != 0;
    } else if ((env->xdg_current_desktop && strstr(env->xdg_current_desktop, "gamescope")) ||
               (env->gamescope_wayland_display && *env->gamescope_wayland_display)) {
        why = "gamescope session";
        on = 1;
    } else if (env->steam_gamepad_ui && !strcmp(env->steam_gamepad_ui, "1")) {
        why = "Steam gamepad session";
        on = 1;
    } else {
        why = "desktop";
        on = 0;
    }
    if (reason) *reason = why;
    return on;
}

} // extern "C"
