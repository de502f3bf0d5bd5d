// Internal-resolution requests turned into the internal scale, at start-up
// and live.
#include "host/video/video_resolution.h"

#include <stdio.h>
#include <stdlib.h>

#include "config/psx_switches.h"
#include "config/runtime_config.h"
#include "host/dynres/dynres_glue.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_frame_neighbours.h"
#include "host/video/host_window.h"
#include "host/present/sw_present.h"
#include "host/video/video_live.h"
#include "host/video/video_neighbours.h"
#include "host/video/video_state.h"
#include "host/video/video_window.h"
#include "core/psx_state_hooks.h"

namespace {

// Turns a requested line count into an integer scale and keeps g_video in step with it. At session
// start the mods' or the title's request is stored in g_video, and apply_internal_resolution
// resolves it against the display. A live change stores the new request, resolves it the same way
// and asks the OpenGL renderer to rescale through the neighbours row. Success records the applied
// values, failure restores the old scale, and dynamic resolution is then switched to match.
const HostVideoNeighbours* vn() { return host_video_neighbours(); }
const HostFrameNeighbours* nb() { return host_frame_neighbours(); }

// 8640 lines at 4x supersampling, in thousandths of lines.
constexpr int64_t kMaxMilliLines = 34560000;
constexpr int kMaxLines = 34560;

// Rounds up, for positive operands, so the scaled picture has at least the lines asked for: 1080
// over 240 gives 1319 / 240 = 5.
int ceil_div(int64_t a, int64_t b) { return (int)((a + b - 1) / b); }
int clamp_scale(int s, int limit) { return s < 1 ? 1 : (s > limit ? limit : s); }
int steps_for(int64_t lines, int ref, int limit) { return clamp_scale(ceil_div(lines, ref), limit); }

int scale_limit() { return g_video_renderer == 1 ? 32 : 4; }

// The request in force before -2 is folded into -1.
int requested_value()
{
    if (g_video.internal_res_env) return g_video.internal_res_env;
    if (const int m = vn()->mod_internal_resolution_request()) return m;
    return g_video.internal_res;
}

// PSX_DYNRES: -1 unset, else the switch's value.
int env_dynres() { return (int)psx_switch(PSX_SW_DYNRES); }

// PSX_DYNRES_MIN: 1 with its value when it parses.
int env_dynres_min(int32_t* value)
{
    const char* v = psx_switch_text(PSX_SW_DYNRES_MIN);
    return v && psx_ir_parse(v, value) ? 1 : 0;
}

} // namespace

extern "C" {

int psx_ir_parse(const char* text, int32_t* value)
{
    if (!text || !*text || !value) return 0;
    for (const PsxIrPreset& p : k_psx_ir_presets) {
        const char* a = text;
        const char* b = p.key;
        while (*a && *b) {
            // Only the text is folded to lower case, so the preset keys must be lower case to
            // match.
            const char c = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
            if (c != *b) break;
            ++a;
            ++b;
        }
        // Both strings must end together, otherwise a mere prefix of a key would be accepted.
        if (!*a && !*b) {
            *value = p.lines;
            return 1;
        }
    }
    int32_t n = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        n = n * 10 + (*c - '0');
        // Checked after each digit, so n is at most 8640 before the next one and cannot overflow
        // however long the text is.
        if (n > 8640) return 0;
    }
    if (n < 2) return 0;
    *value = n;
    return 1;
}

const char* psx_ir_label(int32_t lines)
{
    for (const PsxIrPreset& p : k_psx_ir_presets)
        if (p.lines == lines) return p.label;
    return "?";
}

int effective_internal_resolution(void)
{
    const int d = requested_value();
    return d == -2 ? -1 : d;
}

int psx_resolve_internal_scale_ss_cap(int lines, int ref, int display_lines, int limit, int ss_milli, int cap)
{
    if (limit < 1) limit = 1;
    const bool ref_set = ref > 0;
    const int R = ref_set ? ref : 240;
    if (lines == -2) lines = -1;
    const bool ss = ss_milli > 1000;
    const int64_t s = ss_milli > 4000 ? 4000 : ss_milli;
    int scale = 1;
    if (lines == -1) {
        if (!ss) {
            scale = display_lines > R ? steps_for(display_lines, R, limit) : 1;
        } else if (display_lines > 0) {
            const int64_t l = ceil_div((int64_t)display_lines * s, 1000);
            scale = l > R ? steps_for(l, R, limit) : 1;
        }
        if (cap > 0) {
            // The cap limits match-display requests alone. A 2160-line display over 240 gives 9,
            // but a cap of 1440 allows 6, so 6 is returned.
            const int most = (cap == 1 || cap <= R) ? 1 : steps_for(cap, R, limit);
            if (scale > most) scale = most;
        }
        return scale;
    }
    if (!ss) return lines > 1 && lines > R ? steps_for(lines, R, limit) : 1;
    if (lines < 2) return 1;
    const int64_t t = (int64_t)lines * s;
    // Beyond the bound the line count is replaced by kMaxLines, which also keeps the narrowing to
    // int in ceil_div in range. Without a reference the limit is returned directly.
    if (t > kMaxMilliLines) {
        if (!ref_set) return limit;
        return R >= kMaxLines ? 1 : steps_for(kMaxLines, R, limit);
    }
    const int64_t l = ceil_div(t, 1000);
    return R >= l ? 1 : steps_for(l, R, limit);
}

void apply_internal_resolution(int display_lines)
{
    const int d = requested_value();
    // The old scale stays in place here, so a caller that withdraws a request has to set the scale
    // itself.
    if (!d) return;
    const int H = psx_sdl_display_pixel_height(nullptr);
    // The display's own height decides this, not display_lines, which the live path may already
    // have capped. g_video.ss_milli keeps its value even when it is ignored.
    const bool ss = g_video.ss_milli > 1000 && !(g_video.ss_disable_at_lines > 0 && H >= g_video.ss_disable_at_lines);
    g_video.scale = psx_resolve_internal_scale_ss_cap(d, g_video.ref_lines, display_lines, scale_limit(),
                                                      ss ? g_video.ss_milli : 1000, g_video.match_max_lines);
    g_video.requested_scale = g_video.scale;
}

void session_internal_resolution(void)
{
    HostEnhRequests r;
    vn()->enh_requests(&r);
    g_video.scale = g_video.title_scale;
    g_video.ss_milli = g_video.title_ss_milli;
    if (r.resolution.requested && r.resolution.value != 0) {
        g_video.internal_res = r.resolution.value;
        g_video.dynres = r.resolution.value == -2 ? 1 : 0;
        printf("kelvanite: host enhancements: Internal Resolution %s\n", psx_ir_label(r.resolution.value));
        return;
    }
    g_video.internal_res = g_video.title_resolution;
    g_video.dynres = g_video.title_dynres;
}

int video_resolution_apply_live(int target, int dynamic, int ss_milli)
{
    const bool was_dynamic = g_video.dynres != 0;
    // The request is stored before the rescale is tried and stays stored if that fails; only the
    // scale is rolled back.
    g_video.internal_res = target;
    g_video.dynres = dynamic ? 1 : 0;
    if (ss_milli >= 1000 && ss_milli <= 4000) g_video.ss_milli = ss_milli;
    const int32_t applied = dynamic ? -2 : target;
    const int previous = g_video.scale;
    int done = 0;
    if (psx_video_live_capable_refresh()) {
        // With no request left, apply_internal_resolution would return early and keep the previous
        // scale, so the title's is put back first.
        if (!g_video.internal_res_env && !g_video.internal_res && !vn()->mod_internal_resolution_request())
            g_video.scale = g_video.title_scale;
        int lines = psx_sdl_display_pixel_height(host_window());
        if (g_video.match_max_lines > 0 && lines > g_video.match_max_lines) lines = g_video.match_max_lines;
        apply_internal_resolution(lines);
        const int got = vn()->gl_set_internal_scale_live(g_video.scale);
        if (got) {
            printf("kelvanite: internal scale %dx (live)\n", got);
            // The renderer's answer replaces the computed scale, as it is the one in force.
            g_video.scale = got;
            psx_video_applied_set(applied, g_video.ss_milli);
            psx_video_live_failed_set(0);
            dynres_setup();
            done = 1;
        }
    }
    if (!done) {
        // The applied values are left alone on failure, so a later comparison still sees that the
        // request has not taken effect.
        g_video.scale = previous;
        psx_video_live_failed_set(1);
        printf("kelvanite: internal resolution change needs a relaunch (live change unavailable)\n");
    }
    if (!psx_video_dynres_wanted()) {
        dynres_switch_off();
        return done;
    }
    // Dynamic resolution that was already wanted and is still enabled carries on untouched.
    // Otherwise it is set up, and switched on if setup did not do so and the renderer's ceiling is
    // above 1.
    if (!(was_dynamic && dynres_enabled())) {
        dynres_setup();
        if (!dynres_enabled() && nb()->gl_dynres_ceiling() > 1) dynres_switch_on();
    }
    return done;
}

void host_resolution_apply_live(void)
{
    if (psx_netplay_active() || !psx_video_live_capable_refresh()) return;
    HostEnhRequests r;
    vn()->enh_requests(&r);
    int target = g_video.title_resolution, dynamic = g_video.title_dynres;
    if (r.resolution.requested && r.resolution.value != 0) {
        target = r.resolution.value;
        dynamic = target == -2;
    }
    // Supersampling 0 is outside 1000..4000, so the value in force is kept.
    video_resolution_apply_live(target, dynamic, 0);
}

void psx_video_resolution_applied(int32_t* resolution, int32_t* ss_milli, int32_t* live_capable, int32_t* live_failed)
{
    if (resolution || ss_milli) psx_video_applied_get(resolution, ss_milli);
    if (live_capable) *live_capable = psx_video_live_capable();
    if (live_failed) *live_failed = psx_video_live_failed();
}

void psx_video_resolution_info(int32_t* resolution, int32_t* ref_lines, int32_t* requested_scale, int32_t* high_dpi,
                               int32_t* window_w, int32_t* window_h, int32_t* pixel_w, int32_t* pixel_h)
{
    if (resolution) *resolution = effective_internal_resolution();
    if (ref_lines) *ref_lines = g_video.ref_lines > 0 ? g_video.ref_lines : 240;
    if (requested_scale) *requested_scale = g_video.requested_scale;
    PsxSdlWindow* w = host_window();
    int ww = 0, wh = 0, pw = 0, ph = 0;
    if (w) {
        psx_sdl_get_window_size(w, &ww, &wh);
        psx_sdl_get_window_size_in_pixels(w, &pw, &ph);
    }
    if (high_dpi) *high_dpi = w && (psx_sdl_get_window_flags(w) & PSX_WINDOW_HIGH_PIXEL_DENSITY) ? 1 : 0;
    if (window_w) *window_w = ww;
    if (window_h) *window_h = wh;
    if (pixel_w) *pixel_w = pw;
    if (pixel_h) *pixel_h = ph;
}

void psx_video_config_telemetry(PsxVideoConfigTelemetry* out)
{
    if (!out) return;
    out->presenter = nb()->gl_active() ? 2 : nb()->vk_active() ? 3 : sdl_renderer ? 1 : 0;
    out->resolution = effective_internal_resolution();
    out->aspect_num = g_video.aspect_num;
    out->aspect_den = g_video.aspect_den;
    // Cross-multiplying makes equal ratios compare equal: 8:6 gives 24 on both sides and counts as
    // 4:3.
    out->widescreen = g_video.ws_engaged && (int64_t)g_video.aspect_num * 3 != (int64_t)g_video.aspect_den * 4 ? 1 : 0;
}

int psx_video_dynres_wanted(void)
{
    const int e = env_dynres();
    // A switch value of 0 turns dynamic resolution off even when the configuration wants it.
    return e >= 0 ? e : (g_video.dynres ? 1 : 0);
}

int psx_video_dynres_min_lines(void)
{
    int32_t v = 0;
    return env_dynres_min(&v) ? v : g_video.dynres_min;
}

} // extern "C"
