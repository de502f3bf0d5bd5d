// The session's host look from the title's values and the mods' requests.
#include "host/video/host_look.h"

#include <stdio.h>

#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "host/frame/host_frame_neighbours.h"
#include "host/video/mod_host_setters.h"
#include "host/video/video_neighbours.h"
#include "host/video/video_state.h"

namespace {

// Lays the mods' requests over the title's look and writes the result into g_video, at session
// start or while running. Both paths begin again from the title's look, so a withdrawn request
// falls back to the title's value. The session path only stores values, while the live path also
// passes several on to the renderers.
const HostFrameNeighbours* nb() { return host_frame_neighbours(); }

// NaN fails both comparisons and is refused as well.
bool strength_in_range(float s) { return s >= 0.0f && s <= 1.0f; }

// The title's look with the picture requests laid over it.
HostLook requested_look(const HostEnhRequests& r)
{
    HostLook look = g_video.title_look;
    if (r.crt.requested) {
        // A field of -1 expresses no wish and keeps the title's value. The strength counts only
        // when scanlines are requested on.
        if (r.crt.screen != -1) look.screen = r.crt.screen;
        if (r.crt.scanlines != -1) {
            look.scanlines = r.crt.scanlines != 0;
            if (look.scanlines) look.scanline_percent = r.crt.strength;
        }
    }
    if (r.image.requested) {
        if (r.image.smoothing != -1) look.smoothing = r.image.smoothing != 0;
        if (r.image.texture_filter != -1) look.texture_filter = r.image.texture_filter;
        if (r.image.fmv_filter != -1) look.fmv_filter = r.image.fmv_filter;
    }
    return look;
}

HostEnhRequests requests()
{
    HostEnhRequests r;
    host_video_neighbours()->enh_requests(&r);
    return r;
}

} // namespace

extern "C" {

void session_host_look(void)
{
    const HostEnhRequests r = requests();
    const HostLook look = requested_look(r);
    g_video.screen = look.screen;
    g_video.scanlines = look.scanlines;
    // 25 percent becomes 0.25; 150 becomes 1.5, which is out of range, so the strength already
    // stored stays.
    const float strength = (float)look.scanline_percent / 100.0f;
    if (strength_in_range(strength)) g_video.scanline_strength = strength;
    g_video.aa = look.smoothing;
    g_video.texfilter = look.texture_filter;
    g_video.fmv_filter = look.fmv_filter;
    // The conditional binds last: either a request or the title's own setting gives 1.
    g_video.audio_spu_hq = r.audio_requested || g_video.title_look.spu_hq ? 1 : 0;
    if (r.rewind.requested) {
        g_video.rewind_enabled = 1;
        g_video.rewind_depth = r.rewind.depth;
        g_video.rewind_interval = r.rewind.interval;
    } else {
        // Depth and interval are reset too, so an earlier session's request does not linger.
        g_video.rewind_enabled = 0;
        g_video.rewind_depth = 50;
        g_video.rewind_interval = 15;
    }
    if (r.crt.requested || r.image.requested || r.audio_requested || r.rewind.requested)
        printf("kelvanite: host enhancements:%s%s%s%s\n", r.crt.requested ? " CRT Filter" : "",
               r.image.requested ? " Image Filtering" : "", r.audio_requested ? " Enhanced Audio" : "",
               r.rewind.requested ? " Rewind" : "");
}

void host_look_apply_live(void)
{
    const HostLook look = requested_look(requests());
    psx_video_set_scanlines(look.scanlines, (float)look.scanline_percent / 100.0f);
    g_video.screen = look.screen;
    gpu_set_screen_kind(look.screen);
    g_video.texfilter = look.texture_filter;
    // A g_mod_texfilter of 0 or more keeps its hold on the renderer; the look's filter is then
    // only recorded in g_video.
    if (g_mod_texfilter < 0) gr_set_texture_filter(look.texture_filter);
    g_video.aa = look.smoothing;
    g_video.fmv_filter = look.fmv_filter;
    if (nb()->gl_active()) nb()->gl_set_fmv_filter(look.fmv_filter);
}

void psx_video_set_scanlines(int on, float strength)
{
    g_video.scanlines = on != 0;
    if (strength_in_range(strength)) g_video.scanline_strength = strength;
    nb()->gl_set_scanlines(g_video.scanlines, g_video.scanline_strength);
}

int psx_video_get_scanlines(float* strength)
{
    if (strength) *strength = g_video.scanline_strength;
    return g_video.scanlines;
}

} // extern "C"
