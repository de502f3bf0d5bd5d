// Choosing the presenter for one frame and handing the picture over.
#include "host/present/vblank_present.h"

#include <stdio.h>

#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "host/frame/host_netplay_neighbours.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_vk_neighbours.h"
#include "host/video/host_widescreen_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/present/present_ring.h"
#include "host/present/sw_present.h"
#include "host/present/sw_present_fmv_hd.h"
#include "host/frame/vblank_frame.h"
#include "host/video/video_state.h"
#include "platform/psx_clock.h"
#include "psx_guest_clock.h"

namespace {

// Runs the present step as a chain of early exits followed by one hand-over. The netplay hold is
// asked first, then the 24-bit hold, and a disabled or empty display gets the blank present. Past
// these, a path is chosen, the pixel buffer is sized and a ring entry is committed; the active
// presenter then draws from VRAM or from a picture composed on the CPU. Netplay is notified at the
// end, when that hand-over succeeded. The statics carry the catch-up state from frame to frame.
uint32_t s_present_watermark;
// 0 means that no catch-up picture has been shown live yet.
uint64_t s_last_live_catchup_ms;
uint32_t s_last_catchup_log_tick;

// Both end values count as "no tick". If 0xFFFFFFFF were let into the watermark, no later tick
// could ever exceed it.
bool valid_tick(uint32_t t) { return t != 0 && t != 0xFFFFFFFFu; }

// While netplay re-simulates: true when the last picture is held instead.
bool netplay_hold_instead()
{
    if (!host_netplay_neighbours()->netplay_resimulating()) return false;
    const uint32_t tick = host_netplay_neighbours()->netplay_sim_tick();
    bool hold;
    // A tick beyond the watermark is new, so it is shown live unless movie media is active.
    if (valid_tick(tick) && tick > s_present_watermark) {
        hold = host_netplay_neighbours()->netplay_rb_fmv_media_active() != 0;
    } else if (host_netplay_neighbours()->netplay_rb_fmv_media_active()) {
        hold = true;
    } else {
        const uint64_t now = psx_host_mono_ms();
        const uint32_t remaining = host_netplay_neighbours()->netplay_rb_confirmed_remaining();
        // A tick already reached is shown only now and then: held with fewer than 25 remaining, or
        // within 150 ms of the last live one. With 60 remaining and a live picture at 1000 ms, a
        // call at 1100 ms holds and one at 1150 ms shows.
        hold = remaining < 25 || (s_last_live_catchup_ms && now - s_last_live_catchup_ms < 150);
        if (!hold) {
            // A clock reading of 0 is stored as 1, because 0 stands for "none yet".
            s_last_live_catchup_ms = now ? now : 1;
            if (tick != s_last_catchup_log_tick) {
                s_last_catchup_log_tick = tick;
                fprintf(stderr, "kelvanite: rb catchup frontier_rem=%u sim=%u target=%u present=live\n", remaining,
                        tick, host_netplay_neighbours()->netplay_rb_episode_target());
            }
        }
    }
    // The watermark moves even when the picture is held, so a tick held for movie media counts as
    // reached if it is simulated again.
    if (valid_tick(tick) && tick > s_present_watermark) s_present_watermark = tick;
    if (hold) host_netplay_neighbours()->netplay_hold_last_present_tick();
    return hold;
}

HostPresentStamp present_stamp()
{
    HostPresentStamp st{};
    st.cycle = psx_cycle_count;
    st.frame = s_frame_count;
    st.fmv_epoch = s_fmv_timeline_epoch;
    host_drive_neighbours()->cdrom_stream_info(&st.stream_generation, &st.stream_start_lba, &st.delivered_lba);
    st.decode_count = host_drive_neighbours()->mdec_decode_count();
    return st;
}

// The CPU picture into the OpenGL presenter or the SDL renderer.
bool present_cpu(const GpuDisplayInfo& info, int path, PresentRingEntry* ring, int fit_flags)
{
    SwPicture pic;
    // No picture means false, and the caller then neither notifies netplay nor reports a present.
    if (!sw_compose_picture(&info, path, ring, &pic)) return false;
    if (host_gl_present_neighbours()->gl_active()) {
        host_gl_present_neighbours()->gl_set_fmv_filter(g_video.fmv_filter);
        host_gl_present_neighbours()->gl_note_present_depth24(info.depth24 ? 1 : 0);
        const HostPresentStamp st = present_stamp();
        // A picture already rendered wide is passed without the fit flags.
        host_gl_present_neighbours()->gl_present(pic.pixels, pic.width, pic.height, g_video.aa, pic.wide_render ? 0 : fit_flags, &st);
        return true;
    }
    if (pic.depth24) {
        const HostPresentStamp st = present_stamp();
        // A miss falls through to the plain picture below; the tracking is kept, since the movie
        // is still running.
        if (sw_present_fmv_hd(&pic, &st)) return true;
    } else {
        sw_present_fmv_hd_forget();
    }
    return sw_present_picture(&pic) != 0;
}

} // namespace

extern "C" {

void vblank_present_reset(void)
{
    // Without this, a session whose ticks start low again would count as already shown until it
    // passed the old watermark.
    s_present_watermark = 0;
    s_last_live_catchup_ms = 0;
    s_last_catchup_log_tick = 0;
}

int vblank_present_picture(void)
{
    if (netplay_hold_instead()) return 0;
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    if (s_force_present_after_load && host_gl_present_neighbours()->gl_active()) host_gl_present_neighbours()->gl_flush_cpu_uploads();
    depth24_cutover_track(&info);
    if (gpu_depth24_present_hold_tick()) return 0;

    const int height = info.output_height > 0 ? info.output_height : info.visible_height;
    if (info.disabled || info.width <= 0 || height <= 0) {
        sw_present_fmv_hd_forget(); // no movie frame on a dark display
        return sw_present_blank(&info);
    }
    // Cleared only past the holds and the blank exit, so in this function a forced present asked
    // for after a load stays pending through those frames.
    s_disabled_frame_presented = 0;
    s_force_present_after_load = 0;

    const bool depth24 = info.depth24 != 0;
    // 24-bit pictures take the native 4:3 path whatever the widescreen settings say.
    const bool native43 = depth24 || !g_video.ws_engaged || host_widescreen_neighbours()->ws_present_native_43();
    // Interpolation is suspended on the native path, and otherwise while the movie decoder was
    // recently active.
    if (host_gl_present_neighbours()->gl_active()) host_gl_cadence_neighbours()->gl_set_interpolation_suspended(native43 ? 1 : host_drive_neighbours()->mdec_active_within(2));
    int path = PRESENT_PATH_CANONICAL;
    int extra = 0;
    if (native43) {
        path = PRESENT_PATH_NATIVE43;
    } else if (host_widescreen_neighbours()->ws_native_wide_active() && gr_wide_supported()) {
        path = PRESENT_PATH_WIDE;
        extra = host_widescreen_neighbours()->ws_nw_extra() > 0 ? host_widescreen_neighbours()->ws_nw_extra() : 0;
    }
    const int wide_flag = g_video.ws_native_wide && g_video.ws_engaged;
    const int fit = (wide_flag || native43) ? 1 : 0;

    // The larger of the two scales, kept within 1 to 4, sizes the buffer. A 320 by 240 picture at
    // scale 2 needs 2 * 2 * 320 * 240 = 307200 pixels.
    int m = gr_scale() > g_video.scale ? gr_scale() : g_video.scale;
    if (m < 1) m = 1;
    if (m > 4) m = 4;
    const int rows = info.visible_height > height ? info.visible_height : height;
    // When the buffer cannot grow, the frame still counts as presented, but nothing is drawn and
    // no ring entry is made.
    if (!ensure_sdl_pixel_buf_capacity((uint64_t)m * m * (uint64_t)info.width * (uint64_t)rows)) return 1;
    PresentRingEntry* ring = present_ring_commit((uint8_t)path, (uint16_t)info.width, (uint16_t)height,
                                                 (uint16_t)(info.width + extra));

    bool presented;
    int port = 0, vertical = 0;
    // Only a vertical split is cut out here; any other viewport takes the ordinary branches.
    const bool split = host_netplay_neighbours()->netplay_local_viewport(&port, &vertical) && vertical;
    if (host_gl_present_neighbours()->gl_active() && g_video.gl_fbo_present) {
        if (split) {
            // Port 0 gets the left half, any other port the right. At width 320 the right half
            // starts at x + 160; at 321 both halves are 160 wide and the middle column is left
            // out.
            const int half = info.width / 2;
            host_gl_present_neighbours()->gl_present_vram(info.x + (port ? info.width - half : 0), info.y, half, height, g_video.aa, 0);
            presented = true;
        } else if (depth24) {
            // the picture is read from the CPU copy: a render thread's
            // drawing comes back into it first
            host_gl_present_neighbours()->gl_sync_cpu();
            presented = present_cpu(info, path, ring, fit);
        } else if (path == PRESENT_PATH_WIDE && host_gl_present_neighbours()->gl_present_wide_fbo(info.x, info.y, height, g_video.aa)) {
            presented = true;
        } else if (path == PRESENT_PATH_WIDE) {
            // The wide framebuffer could not be presented, so the picture is composed on the CPU,
            // which first needs the GPU's drawing copied back.
            host_gl_present_neighbours()->gl_sync_cpu();
            presented = present_cpu(info, path, ring, fit);
        } else {
            host_gl_present_neighbours()->gl_present_vram(info.x, info.y, info.width, height, g_video.aa, fit);
            presented = true;
        }
    } else if (host_gl_present_neighbours()->gl_active()) {
        if (!depth24) host_gl_present_neighbours()->gl_sync_cpu();
        presented = present_cpu(info, path, ring, fit);
    } else if (host_vk_neighbours()->vk_active()) {
        if (depth24) {
            if (!ensure_sdl_pixel_buf_capacity((uint64_t)info.width * (uint64_t)height)) return 1;
            depth24_stage_scanout(&info, sdl_pixel_buf, info.width);
            host_vk_neighbours()->vk_present_cpu(sdl_pixel_buf, info.width, height, 0, native43);
        } else if (!(path == PRESENT_PATH_WIDE && host_vk_neighbours()->vk_present_wide(info.x, info.y, height, g_video.aa))) {
            host_vk_neighbours()->vk_present_vram(info.x, info.y, info.width, height, g_video.aa, fit);
        }
        presented = true;
    } else {
        presented = present_cpu(info, path, ring, fit);
    }
    if (presented) host_netplay_neighbours()->netplay_note_present();
    return presented ? 1 : 0;
}

} // extern "C"
