// The renderer's guarded calls into the VR layer: each checks what the
// renderer must (no open transaction, no open VR frame, sizes, a published
// pair) and forwards; the VR layer answers for a build without a VR
// runtime. Also the desktop-mirror query.
#include <math.h>
#include <string.h>

#include "config/psx_switches.h"
#include "gpu/gl_render_pass.h"
#include "gpu/gl_render_pass_state.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_stereo.h"
#include "gpu/gl_xr_handover.h"
#include "gpu/vr_openxr.h"

namespace {

// Puts renderer checks in front of the VR layer's calls, after syncing with the render thread; a
// refused call returns 0 and is not forwarded. The frame calls work together: begin notes which
// stereo pair is published, and end submits only a pair published since then. Native surface
// settings are merely kept here, and while enabled they block begin. The mirror choice is read
// from its switch once and cached until the reset.
struct NativeSurface {
    double distance, width;
    uint32_t units;
    int enabled, pending;
};
NativeSurface s_native;
uint64_t s_begin_pair;
int s_begin_has_pair;
// -2 means the switch has not been read yet.
int s_mirror = -2;

PsxOpenXrStats stats()
{
    PsxOpenXrStats st;
    memset(&st, 0, sizeof st);
    psx_openxr_stats(&st);
    return st;
}

} // namespace

int32_t psx_mod_openxr_enable(int32_t on)
{
    gl_renderer_render_thread_sync("openxr_enable");
    if (stats().frame_open || gl_pass_active()) return 0;
    return psx_openxr_enable(on);
}

uint64_t psx_mod_openxr_recenter(void)
{
    gl_renderer_render_thread_sync("openxr_recenter");
    return psx_openxr_recenter();
}

int32_t psx_mod_openxr_quad(const void* quad)
{
    gl_renderer_render_thread_sync("openxr_quad");
    if (gl_pass_active()) return 0;
    return psx_openxr_quad(quad);
}

int32_t psx_mod_openxr_surface(const PsxOpenXrEyeSurface* rec)
{
    gl_renderer_render_thread_sync("openxr_surface");
    if (gl_pass_active()) return 0;
    return psx_openxr_surface(rec);
}

int32_t psx_mod_openxr_native_surface(double distance, double width, uint32_t units)
{
    gl_renderer_render_thread_sync("openxr_native_surface");
    const PsxOpenXrStats st = stats();
    if (st.frame_open || gl_pass_active() || !st.compiled || !isfinite(distance) || !isfinite(width)) return 0;
    // Distance 0 switches the surface off and skips the range checks, though both doubles must
    // still be finite. Otherwise distance 2, width 1.5 and units 100 pass, while distance 0.1 is
    // refused.
    if (distance != 0 && (distance < 0.25 || distance > 20 || !(width > 0) || width > 10 || units < 1 || units > 65536))
        return 0;
    s_native.distance = distance;
    s_native.width = width;
    s_native.units = units;
    s_native.pending = 0;
    s_native.enabled = distance != 0;
    return 1;
}

int32_t psx_mod_openxr_begin(uint32_t w, uint32_t h)
{
    gl_renderer_render_thread_sync("openxr_begin");
    if (s_native.enabled || gl_pass_active() || gl_renderer_stereo_unavailable() || w < 1 || w > 1024 || h < 1 ||
        h > 512)
        return 0;
    // Remembered so that end can tell a pair published during this frame from one that was already
    // showing.
    s_begin_has_pair = g_gls.valid;
    s_begin_pair = g_gls.valid ? g_gls.pair[g_gls.current].sequence : 0;
    return psx_openxr_begin(w, h);
}

int32_t psx_mod_openxr_view(uint32_t index, PsxOpenXrView* out)
{
    gl_renderer_render_thread_sync("openxr_view");
    (void)index;
    return psx_openxr_view(out);
}

int32_t psx_mod_openxr_input(PsxOpenXrInput* rec)
{
    gl_renderer_render_thread_sync("openxr_input");
    if (gl_pass_active()) return 0;
    return psx_openxr_input(rec);
}

int32_t psx_mod_openxr_hands(PsxOpenXrHands* rec)
{
    gl_renderer_render_thread_sync("openxr_hands");
    return psx_openxr_hands(rec);
}

// If begin saw sequence 7 and 8 has been published since, 8 is sent; if 7 is still current,
// nothing is. When begin found no pair, any valid one counts as new. Callers must therefore change
// the sequence with each publication.
int32_t psx_mod_openxr_end(int32_t submit)
{
    gl_renderer_render_thread_sync("openxr_end");
    int send = 0;
    if (submit && g_gls.valid && !gl_pass_active()) {
        const GlStereoPair& p = g_gls.pair[g_gls.current];
        send = !s_begin_has_pair || p.sequence != s_begin_pair;
        if (send) psx_openxr_pair_metadata(p.sequence, p.stamp);
    }
    // Reached whether or not there is a pair to send, so the layer is told of the frame's end even
    // when submission is declined.
    return psx_openxr_end(send, gl_xr_copy_eye, nullptr);
}

// Unset, empty or unrecognised text selects the left eye, and a leading 0 switches the mirror off
// whatever follows it.
int gl_xr_mirror_mode(void)
{
    if (s_mirror == -2) {
        const char* v = psx_switch_text(PSX_SW_VR_DESKTOP_MIRROR);
        if (!v || !v[0])
            s_mirror = 1;
        else if (v[0] == '0')
            s_mirror = 0;
        else if (!strcmp(v, "sbs") || !strcmp(v, "both") || !strcmp(v, "2"))
            s_mirror = 2;
        else if (!strcmp(v, "right") || !strcmp(v, "r") || !strcmp(v, "3"))
            s_mirror = 3;
        else
            s_mirror = 1;
    }
    return s_mirror;
}

// The mode is tested first, so a disabled mirror never queries the VR layer.
int gl_xr_mirror_active(void) { return gl_xr_mirror_mode() == 0 ? 0 : stats().running ? 1 : 0; }

void gl_stereo_vr_reset(void)
{
    s_native = NativeSurface{};
    s_begin_pair = 0;
    s_begin_has_pair = 0;
    s_mirror = -2;
}
