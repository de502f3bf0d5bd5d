// Renderer setting and ring commands over the OpenGL and Vulkan back ends:
// each setter changes only the members present and in the accepted form and
// answers with the value now in force, so a request without members is a
// query; the readers give the GL present and coherence logs, the VRAM
// comparison and peek, interpolation and the Vulkan frame timings. The
// cross build has neither renderer, so it has none of these commands.
#if !defined(_WIN32)
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "config/psx_switches.h"
#include "diagnostics/debug_cmd_render.h"
#include "diagnostics/debug_member_text.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "gpu/gl_coh_ring.h"
#include "gpu/gl_interp.h"
#include "gpu/gl_post.h"
#include "gpu/gl_present.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_rt.h"
#include "gpu/gl_settings.h"
#include "gpu/gpu_render.h"
#include "gpu/vk_perf.h"
#include "platform/psx_paths.h"
#include "platform/psx_sdl_video.h"

namespace {

// Setters and GL queries run with the context taken from the render
// thread, when it runs.
void gl_take(const char *site) { gl_renderer_render_thread_sync(site); }

// Callers pass the value read back from the renderer after the setter ran, so the reply shows what
// is in force even when the renderer did not take the number that was asked for.
void reply_on(int id, int on) { debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d}", id, on); }

}  // namespace

extern "C" {

void handle_gl_ws_ablate(int id, const char *request)
{
    // An absent member reads as -1, and so does an explicit -1. Both skip the setter and turn the
    // command into a query, which is why 0 can still be used to switch a mode off. The setters
    // below follow the same pattern.
    const int mode = json_get_int(request, "mode", -1);
    gl_take("gl_ws_ablate");
    if (mode >= 0) gl_renderer_set_ws_ablate(mode);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d}", id, gl_renderer_get_ws_ablate());
}

void handle_gl_wide_fast(int id, const char *request)
{
    const int on = json_get_int(request, "on", -1);
    gl_take("gl_wide_fast");
    if (on >= 0) gl_renderer_set_wide_fast(on);
    reply_on(id, gl_renderer_wide_fast());
}

void handle_gl_texwin_batch(int id, const char *request)
{
    const int on = json_get_int(request, "on", -1);
    gl_take("gl_texwin_batch");
    if (on >= 0) gl_renderer_set_texture_window_batching(on);
    reply_on(id, gl_renderer_texture_window_batching());
}

void handle_dithering(int id, const char *request)
{
    const int mode = json_get_int(request, "mode", -1);
    gl_take("dithering");
    if (mode >= 0) gl_renderer_set_dithering(mode);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d}", id, gl_renderer_dithering());
}

void handle_accurate_blending(int id, const char *request)
{
    const int on = json_get_int(request, "on", -1);
    gl_take("accurate_blending");
    if (on >= 0) gl_renderer_set_accurate_blending(on);
    reply_on(id, gl_renderer_accurate_blending());
}

// Mode and anisotropy go to the renderer through one setter, so a request that names only one of
// them must not disturb the other. The reply reads both values back after the change.
void handle_texture_lod(int id, const char *request)
{
    int mode = json_get_int(request, "mode", -1);
    int aniso = json_get_int(request, "aniso", -1);
    gl_take("texture_lod");
    // The missing half is filled from the value in force before the pair is set. With mode 1 in
    // force, a request with only aniso 8 calls the setter with (1, 8). With neither member the
    // setter is not called at all. The fill happens after the context is taken, like the other
    // renderer reads here.
    if (mode >= 0 || aniso >= 0) {
        if (mode < 0) mode = gl_renderer_texture_lod();
        if (aniso < 0) aniso = gl_renderer_anisotropy();
        gl_renderer_set_texture_lod(mode, aniso);
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d,\"aniso\":%d}", id, gl_renderer_texture_lod(),
                          gl_renderer_anisotropy());
}

void handle_fmv_chroma(int id, const char *request)
{
    const int on = json_get_int(request, "on", -1);
    gl_take("fmv_chroma");
    if (on >= 0) gl_renderer_set_fmv_chroma_smoothing(on);
    // 64-bit counters are cast to unsigned long long throughout these replies, because uint64_t
    // may be a different type on some platforms and %llu needs an exact match.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d,\"frames\":%llu}", id,
                          gl_renderer_fmv_chroma_smoothing(), (unsigned long long)gl_renderer_fmv_chroma_frames());
}

void handle_post_aa(int id, const char *request)
{
    const int mode = json_get_int(request, "mode", -1);
    if (mode >= 0) gl_renderer_set_post_aa(mode);
    gl_take("post_aa");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d,\"passes\":%llu,\"gpu_us\":%.1f}", id,
                          gl_renderer_post_aa(), (unsigned long long)g_glpost.paa_passes, 0.0);
}

// The filter is set and read through the gr_ calls, not the gl_renderer_ ones its neighbours use.
// The context is still taken first.
void handle_texture_filter(int id, const char *request)
{
    const int mode = json_get_int(request, "mode", -1);
    gl_take("texture_filter");
    if (mode >= 0) gr_set_texture_filter(mode);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d}", id, gr_texture_filter());
}

void handle_bloom(int id, const char *request)
{
    // -1 stands for a member that was not given, as with the integer setters. Both numbers are
    // passed on in any case, so one call serves as setter and query, and it fills the statistics
    // for the reply.
    double strength = -1, threshold = -1;
    debug_member_decimal(request, "strength", &strength);
    debug_member_decimal(request, "threshold", &threshold);
    gl_take("bloom");
    GlBloomStats s{};
    gl_renderer_bloom_debug(float(strength), float(threshold), &s);
    // The reply keys differ from the field names: timed and us_mean carry cpu_samples and
    // cpu_mean_us, while gen_timed and gen_us_mean carry gpu_samples and gpu_mean_us. Keep the
    // argument order in step with the format when adding a field.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"strength\":%.3f,\"threshold\":%.3f,\"passes\":%llu,"
                          "\"timed\":%llu,\"us_mean\":%.1f,\"gen_timed\":%llu,\"gen_us_mean\":%.1f,\"reused\":%llu}",
                          id, double(s.strength), double(s.threshold), (unsigned long long)s.bloom_presents,
                          (unsigned long long)s.cpu_samples, s.cpu_mean_us, (unsigned long long)s.gpu_samples,
                          s.gpu_mean_us, (unsigned long long)s.reused_passes);
}

// With a "path" member the shader is changed first. With or without it, the renderer's diagnostics
// are then returned, so a request without the member is a pure query. A refused name or an unknown
// program folder ends the command before the renderer is touched.
void handle_post_shader(int id, const char *request)
{
    char name[512];
    if (json_get_str(request, "path", name, sizeof name)) {
        // The name is checked before it is joined to the folder below, so a refused name does not
        // become part of a file path.
        if (!debug_preset_name_ok(name)) {
            debug_server_send_error(id, "post shader must be a preset name under assets/shaders");
            return;
        }
        std::string full;
        // With no characters in the name the path stays empty and the program folder is not
        // needed, so that request works even when the folder is unknown.
        if (*name) {
            if (psx_exe_dir().empty()) {
                debug_server_send_error(id, "post shader folder unknown");
                return;
            }
            full = (std::filesystem::path(psx_exe_dir()) / "assets" / "shaders" / name).string();
        }
        gl_renderer_set_post_shader(full.c_str());
    }
    gl_take("post_shader");
    char diag[1536];
    const int n = gl_renderer_post_shader_debug(diag, sizeof diag);
    // Zero or a negative length is taken to mean that the text did not fit in the buffer, and
    // nothing of it is sent.
    if (n <= 0) {
        debug_server_send_error(id, "post shader diagnostics exceed response capacity");
        return;
    }
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    // The trailing comma is deliberate: the diagnostics follow directly, so they must be bare JSON
    // members without a leading comma or outer braces. They are appended by length and not through
    // the format call, so a percent sign in them has no effect.
    r.add(",\"loaded\":%d,", gl_renderer_post_shader_loaded());
    r.text.append(diag, size_t(n));
    r.send();
}

void handle_gl_interp(int id, const char *)
{
    gl_take("gl_interp");
    int enabled = 0, suspended = 0, valid = 0, flip = 0, period = 0;
    double host_hz = 0, target_hz = 0;
    uint64_t swaps = 0, captures = 0, duplicates = 0;
    gl_renderer_interpolation_diag(&enabled, &suspended, &valid, &host_hz, &target_hz, &swaps);
    gl_renderer_interpolation_source_diag(&flip, &period, &captures, &duplicates);
    // The source is sent as a word: a nonzero flip flag gives "flip", zero gives "vblank". All
    // locals start at 0, so a value the two diagnostic calls leave alone is reported as 0.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"suspended\":%d,\"history\":%d,\"host_hz\":%.3f,"
                          "\"target_hz\":%.3f,\"swaps\":%llu,\"source\":\"%s\",\"flip_period\":%u,\"captures\":%llu,"
                          "\"duplicates\":%llu}",
                          id, enabled, suspended, valid, host_hz, target_hz, (unsigned long long)swaps,
                          flip ? "flip" : "vblank", unsigned(period), (unsigned long long)captures,
                          (unsigned long long)duplicates);
}

void handle_gl_vram_diff(int id, const char *)
{
    uint64_t count = 0;
    // The box starts inverted, with its minimum at 1024, 512 and its maximum at -1, -1. If the
    // comparison leaves it untouched, the reader gets a box that holds no pixel instead of one
    // that looks like a mismatch at the origin.
    int box[4] = {1024, 512, -1, -1};
    int pos[8][2] = {};
    uint32_t values[8] = {};
    // The result is the number of samples plus one, so that 0 can mean an inactive pipeline and 1
    // a comparison that ran without giving a sample.
    const int got = gl_renderer_vram_diff(&count, box, pos, values);
    if (!got) {
        debug_server_send_error(id, "GL pipeline inactive");
        return;
    }
    int dirty = 0, upload[5] = {}, pack[5] = {};
    gl_renderer_diag(&dirty, upload, pack);
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"mismatches\":%u,\"bbox\":[%d,%d,%d,%d],\"gpu_dirty\":%d,\"samples_xy_fbo_cpu\":[", uint32_t(count),
          box[0], box[1], box[2], box[3], dirty);
    // A result of 4 therefore prints three samples, and the second test keeps the index inside the
    // eight-entry arrays. Each value packs two pixels, the framebuffer's in the low half and the
    // CPU copy's in the high half: 0x7FFF1234 prints as "0x1234","0x7FFF".
    for (int i = 0; i < got - 1 && i < 8; i++)
        r.add("%s[%d,%d,\"0x%04X\",\"0x%04X\"]", i ? "," : "", pos[i][0], pos[i][1], values[i] & 0xFFFFu,
              values[i] >> 16);
    r.add("]");
    r.send();
}

void handle_gl_fbo_peek(int id, const char *request)
{
    const int x = json_get_int(request, "x", 0);
    const int y = json_get_int(request, "y", 0);
    const int w = debug_clamp(json_get_int(request, "w", 8), 1, 128);
    const int h = debug_clamp(json_get_int(request, "h", 1), 1, 128);
    // Both sides are clamped to 128, so the buffer holds at most 16384 pixels, or 32768 bytes.
    // This function owns it and has to free it on every way out after this point.
    uint16_t *px = static_cast<uint16_t *>(malloc(size_t(w) * size_t(h) * 2));
    if (!px) {
        debug_server_send_error(id, "alloc failed");
        return;
    }
    if (x < 0 || y < 0 || x + w > 1024 || y + h > 512 || !gl_renderer_fbo_peek_deferred(x, y, w, h, px)) {
        free(px);
        debug_server_send_error(id, "GL pipeline inactive or rect out of range");
        return;
    }
    int dirty = 0, upload[5] = {}, pack[5] = {};
    gl_renderer_diag(&dirty, upload, pack);
    DebugReply r;
    // Four hex digits for each pixel plus 256 bytes for the members in front: an 8 by 1 peek asks
    // for 288 bytes.
    if (!r.begin(id, size_t(w) * size_t(h) * 4 + 256, "alloc failed")) {
        free(px);
        return;
    }
    r.add(",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"gpu_dirty\":%d,\"pending\":[%d,%d,%d,%d,%d],"
          "\"pack\":[%d,%d,%d,%d,%d],\"hex\":\"",
          x, y, w, h, dirty, upload[0], upload[1], upload[2], upload[3], upload[4], pack[0], pack[1], pack[2], pack[3],
          pack[4]);
    // Pixels go out in buffer order with leading zeros kept, so a reader can split the string
    // every four characters without separators.
    for (int i = 0; i < w * h; i++) r.add("%04x", px[i]);
    r.add("\"");
    free(px);
    r.send();
}

void handle_gl_present_ring(int id, const char *request)
{
    const int n = debug_clamp(json_get_int(request, "n", 300), 1, 4096);
    const uint64_t total = gl_renderer_pres_total();
    // The clamp makes n at least 1, so the unsigned subtraction cannot wrap. For n = 300 events
    // stop being added once the text is past 33536 bytes, while 33696 were asked for, which leaves
    // 160 for the last event and the closing bracket.
    const size_t limit = size_t(n) * 112u - 64u;
    DebugReply r;
    if (!r.begin(id, size_t(n) * 112u + 96u, "alloc failed")) return;
    r.add(",\"total\":%llu,\"now_ms\":%llu,\"events\":[", (unsigned long long)total,
          (unsigned long long)psx_sdl_get_ticks());
    // Indexed by the record's kind, so the order must follow the renderer's numbering. Kinds of 6
    // and above print "?" instead of reading past the table.
    static const char *const kinds[] = {"vram", "wide", "cpu", "blank", "interp", "stereo"};
    bool first = true;
    // Walks the last n sequence numbers from oldest to newest. With total 1000 and n 300 that is
    // 700 to 999; with total 100 it starts at 0, because 100 - 300 would wrap.
    for (uint64_t s = total > uint64_t(n) ? total - uint64_t(n) : 0; s < total && r.size() <= limit; s++) {
        GlPresentRecord e;
        // A record that cannot be fetched is skipped, so fewer than n events may come back. For
        // the same reason the comma depends on a flag and not on the sequence number.
        if (!gl_renderer_pres_get(s, &e)) continue;
        r.add("%s[%llu,%u,\"%s\",%u,[%d,%d,%d,%d],[%d,%d,%d,%d],[%u,%u,%u],%d,[%u,%u,%u,%u]]", first ? "" : ",",
              (unsigned long long)s, e.frame, e.kind < 6 ? kinds[e.kind] : "?", e.ms, e.src_x, e.src_y, e.src_w,
              e.src_h, e.dst_x, e.dst_y, e.dst_w, e.dst_h, e.win_rgb[0], e.win_rgb[1], e.win_rgb[2], e.gl_error,
              e.vram_rgb[0], e.vram_rgb[1], e.vram_rgb[2], e.vram_valid);
        first = false;
    }
    r.add("]");
    r.send();
}

void handle_gl_coh_ring(int id, const char *request)
{
    const int n = debug_clamp(json_get_int(request, "n", 200), 1, 8192);
    const int frame_min = json_get_int(request, "frame_min", -1);
    const uint64_t total = gl_renderer_coh_total();
    const size_t cap = (size_t(n) + 1) * 64u;
    DebugReply r;
    if (!r.begin(id, cap, "alloc failed")) return;
    r.add(",\"total\":%llu,\"events\":[", (unsigned long long)total);
    bool first = true;
    // The window is chosen before the frame filter is applied: n limits how many recent records
    // are looked at, not how many match. An early frame_min combined with a small n still shows
    // only the tail of the log.
    for (uint64_t s = total > uint64_t(n) ? total - uint64_t(n) : 0; s < total && r.size() <= cap - 128; s++) {
        GlCohRecord e;
        if (!gl_renderer_coh_get(s, &e)) continue;
        // The sign is tested before the cast. Without that test the default of -1 would become
        // 4294967295 and filter out nearly every record.
        if (frame_min >= 0 && e.frame < uint32_t(frame_min)) continue;
        r.add("%s[%llu,%u,\"%s\",%d,%d,%d,%d]", first ? "" : ",", (unsigned long long)s, e.frame,
              gl_coh_kind_name(e.kind), e.x1, e.y1, e.x2, e.y2);
        first = false;
    }
    r.add("]");
    r.send();
}

void handle_vk_perf(int id, const char *request)
{
    const int count = json_get_int(request, "count", 60);
    char *buf = static_cast<char *>(malloc(49152));
    if (!buf) {
        debug_server_send_error(id, "oom");
        return;
    }
    // The count is handed over as requested, without a clamp here. What bounds the output is the
    // buffer size passed along with it.
    const int n = vk_perf_json(buf, 49152, count);
    DebugReply r;
    if (!r.begin(id, size_t(n) + 64)) {
        free(buf);
        return;
    }
    r.add(",\"vk_perf\":");
    // Without any text an empty array is written, so that the member keeps a value and the reply
    // stays valid JSON. The append copies the bytes, which is why the buffer can be freed before
    // the reply is sent.
    if (n > 0) r.text.append(buf, size_t(n));
    else r.add("[]");
    free(buf);
    r.send();
}

}  // extern "C"

#endif  // !_WIN32
