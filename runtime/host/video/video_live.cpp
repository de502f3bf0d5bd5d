// The boot record, the applied resolution, the classification and live
// application of a requested settings record, and writing its choices
// into settings.toml.
#include "host/video/video_live.h"

#include <stdio.h>

#include <atomic>
#include <mutex>

#include "config/user_settings.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_frame_neighbours.h"
#include "host/video/host_window.h"
#include "host/video/video_change_bits.h"
#include "host/video/video_resolution.h"
#include "host/video/video_state.h"
#include "host/video/video_window.h"
#include "core/psx_state_hooks.h"

// Compares a requested settings record with the one in force, applies what can change while
// running, saves the choices and reports what still needs a restart. The running record is rebuilt
// from g_video, the window and the renderer on each query, while the boot record is captured once
// per session as the reference for restart bits. The resolution last applied is kept apart under
// its own mutex, because a live rescale moves it away from the boot record.
std::string g_overlay_settings_path;

namespace {

const HostFrameNeighbours* nb() { return host_frame_neighbours(); }

PsxHostVideoSettings g_video_boot;
bool g_video_boot_valid;

std::mutex g_video_res_applied_mutex;
int32_t g_video_res_applied_ir;
int32_t g_video_res_applied_ss = 1000;

std::atomic<uint8_t> g_video_res_live_capable{0};
std::atomic<uint8_t> g_video_res_live_failed{0};

// Dynamic resolution is reported as -2, whatever internal_res holds. The internal scale comes from
// the boot record once there is one, since g_video.scale moves with live rescales and would
// otherwise show up as a scale difference.
PsxHostVideoSettings current_record()
{
    PsxHostVideoSettings v;
    v.fullscreen = psx_window_fullscreen_mode();
    v.frame_generation = g_video.frame_generation != 0;
    v.renderer = g_video_renderer;
    v.internal_resolution = g_video.dynres ? -2 : g_video.internal_res;
    v.internal_scale = g_video_boot_valid ? g_video_boot.internal_scale : g_video.scale;
    v.render_thread = g_video.render_thread != 0;
    v.present_thread = g_video.present_thread != 0;
    v.supersample_milli = g_video.ss_milli;
    return v;
}

// The five choices the in-game menu may change, into settings.toml. A file
// that does not parse is left alone rather than replaced by defaults.
void persist(const PsxHostVideoSettings& r)
{
    if (g_overlay_settings_path.empty()) return;
    // The record is loaded, edited and saved back, so the settings not set here go back as they
    // were read.
    KelvaniteV4::UserSettings u = KelvaniteV4::load_user_settings(g_overlay_settings_path);
    if (u.parse_failed) {
        fprintf(stderr, "kelvanite: %s does not parse; the video settings were not saved into it\n",
                g_overlay_settings_path.c_str());
        return;
    }
    u.has_fullscreen = true;
    u.fullscreen = r.fullscreen;
    u.has_renderer = true;
    u.renderer = r.renderer;
    u.has_frame_generation = true;
    u.frame_generation = r.frame_generation != 0;
    u.has_render_thread = true;
    u.render_thread = r.render_thread != 0;
    u.has_present_thread = true;
    u.present_thread = r.present_thread != 0;
    KelvaniteV4::save_user_settings(g_overlay_settings_path, u);
}

} // namespace

extern "C" {

void psx_video_session_reset(void)
{
    g_video_boot_valid = false;
    g_video_boot = PsxHostVideoSettings{};
    psx_video_applied_set(0, 1000);
    g_video_res_live_failed.exchange(0);
}

void psx_video_current(PsxHostVideoSettings* out)
{
    if (!out) return;
    *out = current_record();
    psx_video_live_capable_refresh();
    if (!g_video_boot_valid) {
        g_video_boot = *out;
        g_video_boot_valid = true;
        psx_video_applied_set(out->internal_resolution, out->supersample_milli);
    }
}

void psx_video_boot(PsxHostVideoSettings* out)
{
    if (!out) return;
    *out = g_video_boot_valid ? g_video_boot : current_record();
}

uint32_t psx_video_apply_live(const PsxHostVideoSettings* req)
{
    if (!req) return 0;
    PsxHostVideoSettings cur;
    // Runs before anything is changed, so if no boot record exists yet it captures the old
    // settings and not the requested ones.
    psx_video_current(&cur);
    const uint32_t c = psx_host_video_live_changes(&cur, req);
    const bool netplay = psx_netplay_active() != 0;
    // A fullscreen-only difference leaves this 0 during netplay; with another live bit set the
    // refusal is reported, even though the fullscreen part below still goes ahead.
    const uint32_t refused = netplay && (c & ~PSX_VIDEO_LIVE_FULLSCREEN) ? PSX_VIDEO_APPLY_NETPLAY : 0u;

    // the display's refresh may follow the mode
    if ((c & PSX_VIDEO_LIVE_FULLSCREEN) && psx_window_fullscreen_set(host_window(), req->fullscreen) == 0) {
        apply_present_cadence();
        log_present_cadence();
    }
    if ((c & PSX_VIDEO_LIVE_RESOLUTION) && !netplay) {
        int target = g_video.internal_res, dynamic = g_video.dynres;
        // A resolution of 0, or the one already running, keeps the present target and dynamic
        // flag, so only supersampling can change. Going from 1080 to -2 passes -2 with dynamic
        // set.
        if (req->internal_resolution != 0 && req->internal_resolution != cur.internal_resolution) {
            target = req->internal_resolution;
            dynamic = target == -2;
        }
        video_resolution_apply_live(target, dynamic, req->supersample_milli);
    }
    if ((c & PSX_VIDEO_LIVE_FRAME_GENERATION) && !netplay && nb()->gl_active()) {
        g_video.frame_generation = req->frame_generation != 0;
        nb()->gl_frame_gen_set_enabled(g_video.frame_generation);
    }
    // a request equal to what runs changes nothing, the file included
    if (c || psx_host_video_restart_bits(&cur, req)) persist(*req);

    PsxHostVideoSettings base = g_video_boot_valid ? g_video_boot : cur;
    // Comparing with the applied resolution, not the boot one, keeps a successful live change from
    // asking for a restart. Boot at 1080 and request 1440: after a live rescale the applied value
    // is 1440 and matches; had it failed, 1080 would remain and the difference would call for a
    // restart.
    psx_video_applied_get(&base.internal_resolution, &base.supersample_milli);
    return refused | psx_host_video_restart_bits_backend(&base, req, 0);
}

void psx_video_persist_fullscreen(int mode)
{
    PsxHostVideoSettings v = current_record();
    v.fullscreen = mode;
    persist(v);
}

void psx_video_applied_get(int32_t* resolution, int32_t* ss_milli)
{
    // One lock covers both values, so a reader cannot get the resolution of one change with the
    // supersampling of another.
    std::lock_guard<std::mutex> lock(g_video_res_applied_mutex);
    if (resolution) *resolution = g_video_res_applied_ir;
    if (ss_milli) *ss_milli = g_video_res_applied_ss;
}

void psx_video_applied_set(int32_t resolution, int32_t ss_milli)
{
    std::lock_guard<std::mutex> lock(g_video_res_applied_mutex);
    g_video_res_applied_ir = resolution;
    g_video_res_applied_ss = ss_milli;
}

int psx_video_live_capable_refresh(void)
{
    // the OpenGL presenter runs, the OpenGL renderer draws at the scale, and
    // it can rescale its surfaces
    const int capable = nb()->gl_active() && g_video_renderer == 1 && nb()->gl_scale_live_capable() ? 1 : 0;
    g_video_res_live_capable.exchange((uint8_t)capable);
    return capable;
}

int psx_video_live_capable(void) { return g_video_res_live_capable.load(); }
int psx_video_live_failed(void) { return g_video_res_live_failed.load(); }
void psx_video_live_failed_set(int failed) { g_video_res_live_failed.exchange(failed ? 1 : 0); }

} // extern "C"
