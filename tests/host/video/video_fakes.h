// Fakes of the video units' neighbours: an OpenGL renderer that rescales
// live (or refuses), presenters that record the aspect and scanlines, mod
// host-enhancement requests and a widescreen layer that records its
// configuration. Each test starts from the built-in state.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "host/video/host_window_neighbours.h"
#include "host/startup/startup_state.h"
#include "host/frame/frame_pacing.h"
#include "host/present/host_gl_cadence_neighbours.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/present/host_vk_neighbours.h"
#include "host/video/video_live.h"
#include "host/video/video_neighbours.h"
#include "host/video/video_state.h"
#include "host/video/video_window.h"

namespace videotest {

// One recorded ws_configure call. The fields stand in the order of that row's arguments, so the
// recorder can fill them by aggregate initialisation.
struct WsConfig {
    int num, den;
    uint32_t anchor;
    int hud_sprt, mode;
};

// Holds both what the fake rows answer and what they were told. Recorder fields that start at -1
// show that the call never came, since 0 is a real value for them.
struct Fakes {
    int gl_active = 0;
    int gl_live_capable = 0;
    int gl_answer = -1; // -1: the scale asked for; else this answer
    std::vector<int> live_scales;
    int gl_num = 0, gl_den = 0, vk_num = 0, vk_den = 0;
    int scanlines_on = -1;
    float scanlines_strength = -1;
    int fmv_filter = -1;
    int frame_generation = -1;
    HostEnhRequests requests{};
    int mod_resolution = 0;
    std::vector<WsConfig> ws;
    int local_view_only = 0;
};

// Global because the rows hold plain function pointers: a lambda converts to one only without
// captures, so the fakes reach their state through this object.
inline Fakes g_fakes;

inline void no_requests(HostEnhRequests* r)
{
    host_video_neighbours_neutral()->enh_requests(r);
}

// Fixture that swaps the rows between the video units and their neighbours for fakes. Each row
// starts as a copy of the neutral one, some have entries replaced, and its address is installed;
// the rows are members, so TearDown must uninstall them before the fixture object goes away.
class VideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fakes = Fakes{};
        // Has to follow the line above, which clears the record to zeros; the neutral row then
        // writes its own idea of no request.
        no_requests(&g_fakes.requests);
        nb_ = *host_window_neighbours_neutral();
        host_window_neighbours_set(&nb_);
        gl_ = *host_gl_present_neighbours_neutral();
        gl_.gl_active = [] { return g_fakes.gl_active; };
        gl_.gl_set_display_aspect = [](int n, int d) {
            g_fakes.gl_num = n;
            g_fakes.gl_den = d;
        };
        gl_.gl_set_scanlines = [](int on, float s) {
            g_fakes.scanlines_on = on;
            g_fakes.scanlines_strength = s;
        };
        gl_.gl_set_fmv_filter = [](int f) { g_fakes.fmv_filter = f; };
        host_gl_present_neighbours_set(&gl_);
        stats_ = *host_gl_stats_neighbours_neutral();
        stats_.gl_scale_live_capable = [] { return g_fakes.gl_live_capable; };
        host_gl_stats_neighbours_set(&stats_);
        cadence_ = *host_gl_cadence_neighbours_neutral();
        cadence_.gl_frame_gen_set_enabled = [](int on) { g_fakes.frame_generation = on; };
        host_gl_cadence_neighbours_set(&cadence_);
        vk_ = *host_vk_neighbours_neutral();
        vk_.vk_set_display_aspect = [](int n, int d) {
            g_fakes.vk_num = n;
            g_fakes.vk_den = d;
        };
        host_vk_neighbours_set(&vk_);
        vn_ = *host_video_neighbours_neutral();
        vn_.enh_requests = [](HostEnhRequests* r) { *r = g_fakes.requests; };
        vn_.mod_internal_resolution_request = [] { return g_fakes.mod_resolution; };
        vn_.gl_set_internal_scale_live = [](int s) {
            g_fakes.live_scales.push_back(s);
            // By default the renderer takes the scale asked for; a test sets gl_answer to 0 or
            // more to imitate one that settles on another scale.
            return g_fakes.gl_answer < 0 ? s : g_fakes.gl_answer;
        };
        vn_.ws_configure = [](int num, int den, uint32_t anchor, int hud, int mode) {
            g_fakes.ws.push_back(WsConfig{num, den, anchor, hud, mode});
        };
        vn_.ws_local_view_only = [] { return g_fakes.local_view_only; };
        host_video_neighbours_set(&vn_);
        // Taken before the resets and before the test body, so TearDown returns the values found
        // on entry.
        saved_ = Saved::take();
        video_state_reset();
        psx_video_session_reset();
        psx_window_fullscreen_reset();
        g_overlay_settings_path.clear();
    }
    void TearDown() override
    {
        saved_.put_back();
        video_state_reset();
        psx_video_session_reset();
        psx_window_fullscreen_reset();
        g_overlay_settings_path.clear();
        host_window_neighbours_reset();
        host_gl_present_neighbours_reset();
        host_gl_stats_neighbours_reset();
        host_gl_cadence_neighbours_reset();
        host_vk_neighbours_reset();
        host_video_neighbours_set(nullptr);
    }

    // An OpenGL renderer that rescales live.
    void live_gl()
    {
        // Has an effect only after SetUp, which replaces g_fakes, so tests call it from their
        // body.
        g_fakes.gl_active = 1;
        g_fakes.gl_live_capable = 1;
        g_video_renderer = 1;
    }

    // The globals outside the video record the tests change, put back
    // afterwards; the record itself is reset.
    struct Saved {
        int32_t renderer;
        double fov;
        static Saved take() { return Saved{g_video_renderer, g_fov_scale}; }
        void put_back() const
        {
            g_video_renderer = renderer;
            g_fov_scale = fov;
        }
    };

    HostWindowNeighbours nb_{};
    HostGlPresentNeighbours gl_{};
    HostGlStatsNeighbours stats_{};
    HostGlCadenceNeighbours cadence_{};
    HostVkNeighbours vk_{};
    HostVideoNeighbours vn_{};
    Saved saved_{};
};

} // namespace videotest
