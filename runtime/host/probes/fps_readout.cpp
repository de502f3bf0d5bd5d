// The FPS readout: game and display rates in the window title and the OSD
// status line, and a line on standard error each second. The DisplayPerf
// hotkey switches it (host_events.h, which keeps its state).
#include <stdio.h>
#include <string.h>

#include <string>

#include "diagnostics/diag_hooks.h"
#include "host/frame/frame_interp_schedule.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_events.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/video/host_window.h"
#include "host/probes/load_probes.h"
#include "host/probes/load_probes_internal.h"
#include "host/startup/session_flags.h"

// Measures the game's frame rate over windows of at least one second. The first call stores the
// starting counter and frame number, and the window title that the rates are later appended to.
// Later calls return until a second has passed, then work out the rates, report them and start the
// next window from the same counter reading, so no time is lost between windows.
void fps_readout_tick(uint64_t)
{
    // Below 0 means undecided: the switch is read once and the answer kept until a reset.
    if (s_fps_telemetry_enabled < 0) s_fps_telemetry_enabled = probe_switch_on(PSX_SW_FPS_TELEMETRY) ? 1 : 0;
    if (!s_fps_telemetry_enabled) return;
    const uint64_t now = frame_pacer_counter();
    if (!s_fps_last_time) {
        // 0 marks a measurement that has not started, so a counter reading of 0 is stored as 1.
        s_fps_last_time = now ? now : 1;
        s_fps_last_frame = s_frame_count;
        // Taken only while no base title is stored, so a restarted measurement does not pick up a
        // title that already carries rates.
        if (host_window() && !s_fps_base_title[0]) {
            const char* t = psx_sdl_get_window_title(host_window());
            snprintf(s_fps_base_title, sizeof s_fps_base_title, "%s", t ? t : "");
        }
        return;
    }
    const uint64_t f = frame_pacer_frequency();
    // A counter frequency of 0 gives 0 seconds, so nothing is ever reported.
    const double seconds = f ? double(now - s_fps_last_time) / double(f) : 0.0;
    if (seconds < 1.0) return;
    const uint64_t frames = s_frame_count - s_fps_last_frame;
    const double game = double(frames) / seconds;
    // 30 frames in one second show as 0.50x against 59.94 Hz and as 0.60x against 50 Hz.
    const double speed = game / (psx_video_timing_is_pal() ? 50.0 : 59.94);
    // Stays 0, which leaves the display figure out of the texts, unless interpolation runs on the
    // OpenGL presenter. A target below 1 means the host's refresh rate.
    double display = 0.0;
    if (g_frame_interpolation && host_gl_present_neighbours()->gl_active())
        display = g_frame_interpolation_fps >= 1 ? double(g_frame_interpolation_fps) : g_host_refresh_hz;
    if (!g_headless) {
        if (host_window()) {
            char rates[128];
            if (display > 0)
                snprintf(rates, sizeof rates, "  [Game %.0f fps %.2fx | Display %.0f fps]", game, speed, display);
            else
                snprintf(rates, sizeof rates, "  [Game %.0f fps %.2fx]", game, speed);
            PsxVideoCadence cad{};
            psx_video_telemetry_cadence(1000, 0, &cad);
            char present[96];
            // Whole milliseconds, rounded down: 16700 us shows as 16 ms.
            snprintf(present, sizeof present, " [Present %.1f fps, %u hitch, max %u ms]", cad.fps, cad.hitches,
                     cad.max_us / 1000);
            // the title is at most 255 characters
            const std::string title = (std::string(s_fps_base_title) + rates + present).substr(0, 255);
            psx_sdl_set_window_title(host_window(), title.c_str());
        }
        char status[96];
        if (display > 0)
            snprintf(status, sizeof status, "Game %.0f FPS  %.2fx | Display %.0f FPS", game, speed, display);
        else
            snprintf(status, sizeof status, "Game %.0f FPS  %.2fx", game, speed);
        host_menu_neighbours()->osd_set_status(status);
    }
    // the netplay timing figures need timed netplay frames, which only a
    // running session has
    fprintf(stderr, "[FPS] game: %.1f fps (%.2fx) | frames: %llu\n", game, speed, (unsigned long long)s_frame_count);
    fflush(stderr);
    s_fps_last_time = now ? now : 1;
    s_fps_last_frame = s_frame_count;
}

void fps_readout_reset(void)
{
    // Makes the next tick read the switch again.
    s_fps_telemetry_enabled = -1;
    fps_readout_reset_title_state();
}
