// The FPS readout: game and display rates in the window title and the OSD
// status line, and a line on standard error each second.
#include <stdio.h>
#include <string.h>

#include <string>

#include "diagnostics/diag_hooks.h"
#include "host/frame_interp_schedule.h"
#include "host/frame_pacing.h"
#include "host/host_frame_neighbours.h"
#include "host/host_glue_row.h"
#include "host/load_probes.h"
#include "host/load_probes_internal.h"
#include "host/session_flags.h"

namespace {

// Once a second or slower, divides the advance of the frame counter by the elapsed clock time and
// shows the result in the window title, the OSD and on standard error. The tick does all the
// measuring; the first tick after a start, toggle or baseline reset only records where to count
// from. State lives in one static record, whose negative switches are settled from the environment
// on first use.
struct FpsReadout {
    int enabled = -1; // -1 until decided
    uint64_t last_time = 0; // counter value, 0 no baseline
    uint64_t last_frame = 0;
    bool have_title = false;
    std::string base_title;
    int np_timing = -1;
} s_fps;

const HostFrameNeighbours* nb() { return host_frame_neighbours(); }

} // namespace

void fps_readout_tick(uint64_t)
{
    if (s_fps.enabled < 0) s_fps.enabled = probe_switch_on("PSX_FPS_TELEMETRY") ? 1 : 0;
    if (s_fps.np_timing < 0) s_fps.np_timing = probe_switch_on("PSX_NETPLAY_TIMING") ? 1 : 0;
    if (!s_fps.enabled) return;
    const uint64_t now = frame_pacer_counter();
    if (!s_fps.last_time) {
        // Zero means no baseline, so a counter reading of 0 is stored as 1.
        s_fps.last_time = now ? now : 1;
        s_fps.last_frame = s_frame_count;
        if (nb()->window_exists() && !s_fps.have_title) {
            // Taken once, before the readout writes a title of its own, so the added text does not
            // pile up and can be removed later.
            s_fps.base_title = host_glue_row()->window_title();
            s_fps.have_title = true;
        }
        return;
    }
    const uint64_t f = frame_pacer_frequency();
    // A clock frequency of 0 gives 0 seconds, and so no report instead of a division by zero.
    const double seconds = f ? double(now - s_fps.last_time) / double(f) : 0.0;
    if (seconds < 1.0) return;
    const uint64_t frames = s_frame_count - s_fps.last_frame;
    const double game = double(frames) / seconds;
    // Relative to the nominal rate: 200 PAL frames in 2 seconds are 100 fps, shown as 2.00x.
    const double speed = game / (psx_video_timing_is_pal() ? 50.0 : 59.94);
    double display = 0.0;
    // The configured target, not a measurement; a setting of 0 stands for the panel's refresh
    // rate.
    if (g_frame_interpolation && nb()->gl_active())
        display = g_frame_interpolation_fps >= 1 ? double(g_frame_interpolation_fps) : g_host_refresh_hz;
    if (!g_headless) {
        if (nb()->window_exists()) {
            char title[256];
            const char* base = s_fps.base_title.c_str();
            if (display > 0)
                snprintf(title, sizeof title, "%s  [Game %.0f fps %.2fx | Display %.0f fps]", base, game, speed, display);
            else
                snprintf(title, sizeof title, "%s  [Game %.0f fps %.2fx]", base, game, speed);
            PsxVideoCadence cad{};
            psx_video_telemetry_cadence(1000, 0, &cad);
            // snprintf cuts a long base title to 255 characters, so at least the terminator's byte
            // is left for the second call.
            const size_t used = strlen(title);
            snprintf(title + used, sizeof title - used, " [Present %.1f fps, %u hitch, max %u ms]", cad.fps,
                     cad.hitches, cad.max_us / 1000);
            host_glue_row()->set_window_title(title);
        }
        char status[96];
        if (display > 0)
            snprintf(status, sizeof status, "Game %.0f FPS  %.2fx | Display %.0f FPS", game, speed, display);
        else
            snprintf(status, sizeof status, "Game %.0f FPS  %.2fx", game, speed);
        nb()->osd_set_status(status);
    }
    // netplay timing needs timed netplay frames, which only a session has
    fprintf(stderr, "[FPS] game: %.1f fps (%.2fx) | frames: %llu\n", game, speed, (unsigned long long)s_frame_count);
    fflush(stderr);
    s_fps.last_time = now ? now : 1;
    s_fps.last_frame = s_frame_count;
}

void fps_readout_reset(void) { s_fps = FpsReadout{}; }

extern "C" {

void fps_readout_toggle(void)
{
    // The undecided -1 must be settled first: negating it directly would give 0 and leave the
    // readout off.
    if (s_fps.enabled < 0) s_fps.enabled = probe_switch_on("PSX_FPS_TELEMETRY") ? 1 : 0;
    s_fps.enabled = !s_fps.enabled;
    // Drops the baseline so that time spent switched off is not averaged into the next rate.
    s_fps.last_time = 0;
    if (!s_fps.enabled) {
        if (s_fps.have_title && nb()->window_exists()) host_glue_row()->set_window_title(s_fps.base_title.c_str());
        nb()->osd_set_status(nullptr);
    }
}

// Keeps the on/off state and the saved title; only the measuring interval starts over.
void fps_readout_reset_baseline(void) { s_fps.last_time = 0; }

} // extern "C"
