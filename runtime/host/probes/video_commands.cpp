// The video, display and resolution commands of the inspection server.
#include "host/probes/video_commands.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "gpu/gl_dynres.h"
#include "gpu/gl_fg.h"
#include "gpu/gl_renderer.h"
#include "gpu/gl_rt.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "host/dynres/dynres_glue.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/probes/load_probes.h"
#include "host/video/video_aspect.h"
#include "host/video/video_live.h"
#include "host/video/video_resolution.h"

namespace {

// The handlers read their arguments from a JSON request, call into the video, dynamic resolution
// or GL layer, and answer under the request's id with members or an error. Where another layer
// writes the members itself, the buffer starts empty and reply_members supplies the fallback if it
// stays so. The resolution check goes further: it steps the internal scale through a list,
// compares a hash of VRAM after each step and then returns to the earlier level. The commands
// become reachable once video_commands_install has registered the table.
const char* backend_name()
{
    switch (gr_backend()) {
    case GR_BACKEND_OPENGL: return "opengl";
    case GR_BACKEND_VULKAN: return "vulkan";
    default: return "software";
    }
}

// A neighbour's members (no braces) after "ok", or the fallback members
// when it wrote nothing.
void reply_members(int id, const char* members, const char* fallback)
{
    debug_reply_members(id, members && members[0] ? members : fallback);
}

// 0 is refused, so it cannot be used to mean automatic or unchanged.
bool internal_resolution_ok(int v) { return (v >= 1 && v <= 8640) || v == -1 || v == -2; }

} // namespace

extern "C" {

// Folds in the 1024 by 512 pixels row by row, low byte first, so the result does not depend on the
// host's byte order. Each byte is xored in before the multiplication, which makes the position of
// a pixel matter as well as its value. Callers that draw on the GPU must bring the pixels back
// before calling, as handle_dynres_check does.
uint64_t video_vram_hash(void)
{
    uint64_t h = 0x14650FB0739D0383ull;
    for (uint32_t y = 0; y < 512; y++)
        for (uint32_t x = 0; x < 1024; x++) {
            const uint16_t p = gpu_vram_peek(x, y);
            h = (h ^ (p & 0xFFu)) * 0x100000001B3ull;
            h = (h ^ (p >> 8)) * 0x100000001B3ull;
        }
    return h;
}

void handle_video_info(int id, const char*)
{
    int dyn = 0, level = 0, floor = 0, ceiling = 0;
    psx_dynres_summary(&dyn, &level, &floor, &ceiling);
    gl_renderer_render_thread_sync("video_info");
    // Starts zeroed; if the query fails, gl and alloc_scale are both reported as 0.
    GlScaleInfo gl{};
    const int gl_ok = gl_renderer_scale_info(&gl) ? 1 : 0;
    int32_t res = 0, ref = 0, req = 0, hidpi = 0, ww = 0, wh = 0, pw = 0, ph = 0;
    psx_video_resolution_info(&res, &ref, &req, &hidpi, &ww, &wh, &pw, &ph);
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const int scale = gr_scale();
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    // internal_lines uses a scale of at least 1, so scale 4 with 240 visible lines gives 960. The
    // floor is reported as 0 unless dynamic resolution is on.
    r.add(",\"dynamic\":%d,\"level\":%d,\"floor\":%d,\"alloc_scale\":%d,\"backend\":\"%s\",\"preset\":%d,"
          "\"reference_lines\":%d,\"requested_scale\":%d,\"effective_scale\":%d,\"texture_filter\":%d,"
          "\"internal_lines\":%d,\"gl\":%d,\"gl_max_dim\":%d,\"gl_max_scale\":%d,\"gl_swap_interval\":%d,"
          "\"gl_clamp_reason\":%d,\"gl_alloc_retries\":%d,\"gl_budget_mib\":%d,\"fbo_w\":%d,\"fbo_h\":%d,"
          "\"hidpi_window\":%d,\"window_w\":%d,\"window_h\":%d,\"drawable_w\":%d,\"drawable_h\":%d,",
          dyn ? 1 : 0, level, dyn ? floor : 0, gl_ok ? gl.current : 0, backend_name(), effective_internal_resolution(),
          ref, req, scale, gr_texture_filter(), (scale < 1 ? 1 : scale) * d.visible_height, gl_ok,
          gl.gpu_max_dim, gl.max_scale, gl_renderer_get_swap_interval(), gl.clamp_reason, gl.alloc_retries,
          gl.budget_mib, gl.surface_w, gl.surface_h, hidpi, ww, wh, pw, ph);
    r.add("\"display_x\":%d,\"display_y\":%d,\"display_w\":%d,\"display_h\":%d,\"hr_scale\":%d,\"windowed\":%d,"
          "\"hires_window_x\":%d,\"hires_window_w\":%d,\"hires_fbo_w\":%d,\"hires_fbo_h\":%d,"
          "\"hires_window_grows\":%d,\"hires_window_tiles\":%d,\"hires_window_mib\":%d",
          d.x, d.y, d.width, d.visible_height, gl.hr_scale, gl.hires_window, gl.window_x, gl.window_cols,
          gl.window_px_w, gl.window_px_h, gl.tile_grows, gl.tiles, gl.tile_mib);
    r.send();
}

void handle_video_set(int id, const char* request)
{
    // Presence is tested apart from the value, because json_get_int gives 0 both for an absent
    // member and for an explicit 0.
    const bool has_res = debug_member_present(request, "internal_resolution");
    const bool has_ss = debug_member_present(request, "supersample");
    if (!has_res && !has_ss)
        return debug_server_send_error(id, "video_set needs internal_resolution and/or supersample");
    const int res = json_get_int(request, "internal_resolution", 0);
    const int ss = json_get_int(request, "supersample", 0);
    if (has_res && !internal_resolution_ok(res))
        return debug_server_send_error(id,
                                       "invalid internal_resolution (1 native, -1 match display, -2 auto, 2..8640 lines)");
    // The unit is thousandths, so 1500 means a factor of 1.5.
    if (has_ss && (ss < 1000 || ss > 4000))
        return debug_server_send_error(id, "invalid supersample (1000..4000 thousandths)");
    // Starts from the current settings, so a request with only one member leaves the other
    // settings as they were.
    PsxHostVideoSettings s{};
    psx_video_current(&s);
    if (has_res) s.internal_resolution = res;
    if (has_ss) s.supersample_milli = ss;
    // A nonzero result is passed on as restart and sets restart_pending to 1. The reply gives
    // requested and applied values side by side because they can differ.
    const uint32_t restart = psx_video_apply_live(&s);
    int32_t applied_res = 0, applied_ss = 0;
    psx_video_applied_get(&applied_res, &applied_ss);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"restart\":%u,\"internal_resolution\":%d,\"supersample\":%d,"
                          "\"applied_internal_resolution\":%d,\"applied_supersample\":%d,\"live_capable\":%d,"
                          "\"restart_pending\":%d}",
                          id, restart, s.internal_resolution, s.supersample_milli, applied_res, applied_ss,
                          psx_video_live_capable() ? 1 : 0, restart ? 1 : 0);
}

void handle_display_timing(int id, const char*)
{
    char buf[4096];
    buf[0] = 0;
    psx_display_timing_json(buf, sizeof buf);
    reply_members(id, buf, "");
}

void handle_display_aspect(int id, const char* request)
{
    const int num = json_get_int(request, "num", -1);
    const int den = json_get_int(request, "den", -1);
    const int adaptive = json_get_int(request, "adaptive", 0) ? 1 : 0;
    // Compares with 4:3 by cross-multiplying, which avoids rounding: 16:9 gives 48 >= 36 and
    // passes, 5:4 gives 15 >= 16 and fails. The limit of 99 keeps the products small.
    const bool terms = num >= 1 && num <= 99 && den >= 1 && den <= 99 && num * 3 >= den * 4;
    // 0:0 is accepted only in adaptive mode, where no fixed ratio has to be given.
    const bool ok = adaptive ? ((num == 0 && den == 0) || terms) : terms;
    if (!ok && !adaptive)
        fprintf(stderr, "kelvanite: mod rejected invalid display aspect %u:%u\n", unsigned(num), unsigned(den));
    // a refusal past these checks is printed by the aspect's owner
    if (!ok || !psx_debug_display_aspect(uint32_t(num), uint32_t(den), adaptive))
        return debug_server_send_error(id, "invalid display aspect (4:3 or wider, terms 1..99)");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"num\":%d,\"den\":%d,\"adaptive\":%d}", id, num, den, adaptive);
}

void handle_window_size(int id, const char* request)
{
    const int w = json_get_int(request, "w", -1);
    const int h = json_get_int(request, "h", -1);
    // No range check is made here; psx_debug_window_size decides, and a missing member reaches it
    // as -1.
    if (!psx_debug_window_size(w, h)) return debug_server_send_error(id, "need a window and 64<=w,h<=16384");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"w\":%d,\"h\":%d}", id, w, h);
}

void handle_dynres(int id, const char*)
{
    char buf[2048];
    buf[0] = 0;
    psx_dynres_status_json(buf, sizeof buf);
    reply_members(id, buf, "");
}

void handle_dynres_force(int id, const char* request)
{
    const int scale = json_get_int(request, "scale", -1);
    // A missing scale reads as -1 and is refused, so leaving it out cannot release a forced level
    // by accident.
    if (scale < 0) return debug_server_send_error(id, "need scale (0 releases)");
    const int level = psx_dynres_force(scale);
    if (level < 0) return debug_server_send_error(id, "dynamic resolution is not on");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"level\":%d,\"forced\":%d}", id, level, scale > 0 ? 1 : 0);
}

// Tests that changing the internal scale leaves VRAM as it was. seq is a comma-separated list such
// as "2,4,1", and each entry is compared with the hash taken before the first step, so damage from
// one step also shows in later ones unless it is undone.
void handle_dynres_check(int id, const char* request)
{
    char seq[256];
    if (!json_get_str(request, "seq", seq, sizeof seq) || !seq[0]) return debug_server_send_error(id, "need seq");
    const HostGlStatsNeighbours* gl = host_gl_stats_neighbours();
    if (gl->gl_dynres_ceiling() <= 1) return debug_server_send_error(id, "runtime scale steps are not available");
    // Must run before each hash, because video_vram_hash reads pixels through gpu_vram_peek and
    // would otherwise miss what is still held by the GL side.
    auto sync = [] { host_gl_present_neighbours()->gl_sync_cpu(); };
    HostGlDynresStats st{};
    gl->gl_dynres_stats(&st);
    // Kept so that the level can be restored after the last step.
    const int before = st.level;
    sync();
    const uint64_t hash0 = video_vram_hash();
    std::string steps;
    int mismatches = 0;
    // Each entry adds at most 159 characters, so stopping at 3936 keeps the list below 4096.
    // Entries of seq beyond that are not run.
    for (const char* p = seq; *p && steps.size() < 3936;) {
        // atoi stops at the comma, and an empty or non-numeric entry becomes 0.
        const int to = atoi(p);
        const int ok = gl->gl_step_internal_scale_now(to);
        gl->gl_dynres_stats(&st);
        GlDynresStats rs{};
        gl_renderer_dynres_stats(&rs);
        sync();
        const bool same = video_vram_hash() == hash0;
        mismatches += same ? 0 : 1;
        char step[160];
        snprintf(step, sizeof step, "%s{\"to\":%d,\"ok\":%d,\"level\":%d,\"same\":%d,\"ms\":%.3f,\"rects\":%d}",
                 steps.empty() ? "" : ",", to, ok ? 1 : 0, st.level, same ? 1 : 0, st.last_ms, rs.rects);
        steps += step;
        const char* comma = strchr(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
    // The return to the earlier level is checked as well, so mismatches can be one higher than the
    // number of steps with same at 0.
    gl->gl_step_internal_scale_now(before);
    gl->gl_dynres_stats(&st);
    sync();
    if (video_vram_hash() != hash0) mismatches++;
    DebugReply r;
    if (!r.begin(id, steps.size() + 256)) return;
    r.add(",\"hash0\":\"%016llx\",\"mismatches\":%d,\"restored\":%d,\"steps\":[", (unsigned long long)hash0, mismatches,
          st.level);
    r.text += steps;
    r.add("]");
    r.send();
}

void handle_frame_gen(int id, const char*)
{
    char buf[4096];
    buf[0] = 0;
    // A result below 1 discards whatever was written, so the reply says enabled is 0 instead of
    // carrying partial members.
    if (gl_renderer_frame_gen_json(buf, sizeof buf) < 1) buf[0] = 0;
    reply_members(id, buf, "\"enabled\":0");
}

void handle_render_thread(int id, const char*)
{
    char buf[4096];
    buf[0] = 0;
    if (gl_renderer_render_thread_json(buf, sizeof buf) < 1) buf[0] = 0;
    reply_members(id, buf, "\"active\":0");
}

// The null row ends the table, so new commands must be added above it.
const DebugCommandRow g_host_video_commands[] = {
    {"video_info", handle_video_info},
    {"video_set", handle_video_set},
    {"display_timing", handle_display_timing},
    {"display_aspect", handle_display_aspect},
    {"window_size", handle_window_size},
    {"dynres", handle_dynres},
    {"dynres_force", handle_dynres_force},
    {"dynres_check", handle_dynres_check},
    {"frame_gen", handle_frame_gen},
    {"render_thread", handle_render_thread},
    {nullptr, nullptr},
};

void video_commands_install(void) { debug_commands_register(g_host_video_commands); }

} // extern "C"
