// Widescreen commands: the primitive census, tag statistics, the sky-dome
// widening and its probe, the far-depth threshold, backdrop stretching and
// its debug selection, the backdrop ring, the native-wide HUD and margin
// overrides, the coprocessor's display aspect, the aspect-cone sites and
// the UI-group analysis. Nothing here persists; the census file goes into
// the output folder under a bare name and never over an existing file.
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <new>
#include <string>

#include "devices/gte/gte_projection.h"
#include "diagnostics/debug_cmd_render.h"
#include "diagnostics/debug_out.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#if !defined(_WIN32)
#include "gpu/gl_wide.h"
#endif
#include "gpu/gpu_ws_state.h"
#include "gpu/gr_neighbours.h"
#include "gpu/ws_engine.h"
#include "gpu/ws_nw.h"
#include "gpu/ws_prepass.h"
#include "gpu/ws_tags.h"
#include "psx_memory.h"

namespace {

// Default of the members whose absence must be told from any value.
constexpr int kNotSent = -123456789;

// The GL renderer's wide-surface settings and counters the backdrop
// commands read and set; the cross build has no GL renderer, so there they
// are a record nobody draws with.
struct WideView {
    // These point at the live settings, so writing through them changes the renderer at once, even
    // from a WideView obtained earlier.
    int *phase_mode, *phase_thresh;
    // From here down the members are copies taken when wide_view ran; call it again for current
    // values.
    int64_t applied;
    unsigned cur;
    int base, w, off;
};
// Both branches fill the record by position, so reordering the members of WideView means
// reordering both lists.
WideView wide_view()
{
#if !defined(_WIN32)
    GlWide &g = g_glw;
    return {&g.bd_phase_mode, &g.bd_phase_thresh, g.bdg_applied, g.cur, g.cur_base, g.w, g.off};
#else
    // Static because the returned pointers must outlive the call. It also lets a value set by one
    // command be read back by the next.
    static int mode = 1, thresh = 24;
    return {&mode, &thresh, 0, 0, -1, 0, 0};
#endif
}

// Each block starts with a comma, so it must follow at least one member already in the reply. The
// name becomes the JSON key as it stands.
void add_tag_stats(DebugReply &r, const char *name, const WsTagStats &s)
{
    r.add(",\"%s\":{\"tag_calls\":%llu,\"tag_rejected\":%llu,\"hit\":%llu,\"stale\":%llu,\"guard_mismatch\":%llu,"
          "\"last_tag_frame\":%u,\"last_hit_frame\":%u}",
          name, (unsigned long long)s.tag_calls, (unsigned long long)s.tag_rejected, (unsigned long long)s.hit,
          (unsigned long long)s.stale, (unsigned long long)s.guard_mismatch, s.last_tag_frame, s.last_hit_frame);
}

// A members text a subsystem writes into a buffer of its own.
void reply_members_from(int id, size_t size, int (*write)(char *, size_t))
{
    // Taken from the heap because the callers ask for up to 512 KB, too much to put on a server
    // thread's stack.
    char *buf = static_cast<char *>(malloc(size));
    if (!buf) {
        debug_server_send_error(id, "alloc failed");
        return;
    }
    // Makes the buffer a valid empty string in case the writer leaves it untouched; its return
    // value is not looked at.
    buf[0] = '\0';
    write(buf, size);
    debug_reply_members(id, buf);
    // Freed only after the reply has been built from it. Any return added between here and the
    // allocation has to free it too.
    free(buf);
}

// Holds the frame range for census_write and takes the row count back, since the callback can
// return only success or failure.
struct CensusJob {
    uint32_t start, end;
    int rows;
};

// A negative row count is the failure signal. Zero rows is a success and is reported as such.
bool census_write(const char *path, void *ctx)
{
    CensusJob *job = static_cast<CensusJob *>(ctx);
    job->rows = gpu_ws_census_dump(job->start, job->end, path);
    return job->rows >= 0;
}

}  // namespace

extern "C" {

void handle_ws_census(int id, const char *request)
{
    char action[16] = "";
    // Only the exact words on and off switch the census. Any other action falls through to the
    // dump below and then needs start and end.
    if (json_get_str(request, "action", action, sizeof action) && (!strcmp(action, "on") || !strcmp(action, "off"))) {
        gpu_ws_census_set(!strcmp(action, "on"));
        debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d,\"seq\":%llu}", id, !strcmp(action, "on") ? 1 : 0,
                              (unsigned long long)gpu_ws_census_seq());
        return;
    }
    // The default of -1 makes a missing bound fail the same test as a negative one, so the casts
    // to unsigned further down see only values of 0 or more.
    const int start = json_get_int(request, "start", -1);
    const int end = json_get_int(request, "end", -1);
    if (start < 0 || end < 0) {
        debug_server_send_error(id, "missing start/end (or action on|off)");
        return;
    }
    char name[256] = "psx_census.csv";
    debug_member_text(request, "out", name, sizeof name);
    if (!debug_out_name_ok(name)) {
        debug_server_send_error(id, debug_out_result_text(DebugOutResult::bad_name));
        return;
    }
    const std::filesystem::path path = debug_out_dir() / name;
    // The error code keeps the lookup from throwing. symlink_status looks at the link itself, so a
    // link whose target is gone still counts as an existing name.
    std::error_code ec;
    // the dump replaces a file whole: refuse an existing name before it runs
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        debug_server_send_error(id, debug_out_result_text(DebugOutResult::exists));
        return;
    }
    CensusJob job{uint32_t(start), uint32_t(end), 0};
    // When nothing has been recorded the write is skipped and no file appears: the reply is still
    // ok, with rows at the initial 0 and the path the file would have had.
    if (gpu_ws_census_seq()) {
        std::string why;
        const DebugOutResult res = debug_out_write_via(nullptr, name, census_write, &job, &why);
        // The name is judged again here, because a file may have appeared since the earlier look.
        if (res == DebugOutResult::exists || res == DebugOutResult::bad_name) {
            debug_server_send_error(id, debug_out_result_text(res));
            return;
        }
        if (res != DebugOutResult::written) {
            debug_server_send_error(id, "census dump: cannot open file");
            return;
        }
    }
    DebugReply r;
    if (!r.begin(id, 1024)) return;
    r.add(",\"rows\":%d,\"path\":", job.rows);
    // Added through add_string, as a path can hold backslashes or quotes that a bare %s would put
    // into the JSON unescaped.
    r.add_string(path.string().c_str());
    r.add(",\"seq\":%llu", (unsigned long long)gpu_ws_census_seq());
    r.send();
}

void handle_ws_tag_stats(int id, const char *)
{
    WsTagStats hud{}, background{}, hud_roles{}, world_roles{};
    gpu_ws_get_tag_stats(&hud, &background);
    gpu_ws_get_role_stats(&hud_roles, &world_roles);
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    // The current frame gives the scale for last_tag_frame and last_hit_frame in the four blocks
    // that follow: a distance that keeps growing means the tags have stopped.
    r.add(",\"frame\":%llu", (unsigned long long)s_frame_count);
    add_tag_stats(r, "hud", hud);
    add_tag_stats(r, "background", background);
    add_tag_stats(r, "hud_roles", hud_roles);
    add_tag_stats(r, "world_roles", world_roles);
    r.send();
}

// Sent without members, this turns the widening on at 16:9. The reply repeats the request's values
// and does not read them back from the projection code.
void handle_ws_dome(int id, const char *request)
{
    const int on = json_get_int(request, "on", 1);
    const int num = json_get_int(request, "num", 16);
    const int den = json_get_int(request, "den", 9);
    gte_ws_set_dome_expand(on, num, den);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d,\"num\":%d,\"den\":%d}", id, on ? 1 : 0, num, den);
}

void handle_ws_dome_probe(int id, const char *request)
{
    const int on = json_get_int(request, "on", -1);
    const int thr = json_get_int(request, "thr", -1);
    // Without "on" the command only reads the table. A threshold sent alone is ignored, since it
    // is passed on only together with "on".
    if (on >= 0) gte_dome_probe(on, thr);
    int32_t ra[48], hits[48], max[48];
    int n = gte_dome_probe_dump(ra, hits, max, 48);
    // The count is held to 0..48 before it is used as an index, 48 being the size of the three
    // arrays.
    if (n < 0) n = 0;
    if (n > 48) n = 48;
    // largest count first; a stable insertion sort keeps table order on ties
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && uint32_t(hits[j]) > uint32_t(hits[j - 1]); j--) {
            // The three arrays are columns of one table, so every swap moves all of them. Counts
            // compare as unsigned with a strict test: 5, 9, 9 becomes 9, 9, 5 with the two nines
            // in their old order.
            std::swap(ra[j], ra[j - 1]);
            std::swap(hits[j], hits[j - 1]);
            std::swap(max[j], max[j - 1]);
        }
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    r.add(",\"n\":%d,\"funcs\":[", n);
    // A row is at most 56 characters, so 48 rows need under 2700 and fit well. The limit of 4016
    // starts to matter only if the arrays grow.
    for (int i = 0; i < n && r.size() < 4016; i++)
        r.add("%s{\"ra\":\"0x%08X\",\"n\":%u,\"max_sz\":%d}", i ? "," : "", uint32_t(ra[i]), uint32_t(hits[i]), max[i]);
    r.add("]");
    r.send();
}

void handle_ws_far_threshold(int id, const char *request)
{
    // Uses kNotSent, not -1, so that a negative threshold can still be told from a missing one.
    const int t = json_get_int(request, "t", kNotSent);
    if (t != kNotSent) gte_ws_set_far_threshold(t);
    int32_t mn = 0, mx = 0, n = 0, far = 0;
    gte_ws_get_sz_stats(&mn, &mx, &n, &far);
    // The minimum is printed as 0 when no depth has been sampled, whatever the statistics hold for
    // it then.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"threshold\":%d,\"sz_min\":%d,\"sz_max\":%d,\"sz_n\":%d,"
                          "\"sz_far\":%d}",
                          id, gte_ws_get_far_threshold(), n ? mn : 0, mx, n, far);
}

void handle_ws_dbg_stretch(int id, const char *request)
{
    int mode = 0;
    uint32_t lo = 0, hi = 0, clut = 0;
    // The current selection is loaded first, so members absent from the request keep their values
    // when it is stored again below.
    gpu_ws_get_debug_selection(&mode, &lo, &hi, &clut);
    const int new_mode = json_get_int(request, "mode", -1);
    // Choosing a mode, even 0, also switches stretching on and sets the phase mode to 1. Those two
    // settings stay changed after this command.
    if (new_mode >= 0) {
        mode = new_mode;
        g_ws_bd_stretch_on = 1;
        *wide_view().phase_mode = 1;
    }
    const int pct = json_get_int(request, "pct", -1);
    if (pct >= 0) g_ws_bd_stretch_pct = pct;
    char text[40];
    // Read as hex with or without 0x, so "10" means 16.
    if (json_get_str(request, "lo", text, sizeof text)) lo = uint32_t(strtoul(text, nullptr, 16));
    if (json_get_str(request, "hi", text, sizeof text)) hi = uint32_t(strtoul(text, nullptr, 16));
    if (json_get_str(request, "clut", text, sizeof text)) clut = uint32_t(strtoul(text, nullptr, 16));
    gpu_ws_set_debug_selection(mode, lo, hi, clut);
    // Read back so the reply shows the selection as stored, which need not equal what was asked
    // for.
    gpu_ws_get_debug_selection(&mode, &lo, &hi, &clut);
    uint32_t matched = 0, tagged = 0;
    gpu_ws_debug_matches(&matched, &tagged);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d,\"on\":%d,\"pct\":%d,\"lo\":\"%08x\",\"hi\":\"%08x\","
                          "\"clut\":\"%04x\",\"matched\":%u,\"matched_tagged\":%u,\"applied\":%lld}",
                          id, mode, g_ws_bd_stretch_on, g_ws_bd_stretch_pct, lo, hi, clut, matched, tagged,
                          (long long)wide_view().applied);
}

void handle_ws_backdrop_stretch(int id, const char *request)
{
    const int on = json_get_int(request, "on", -1);
    if (on >= 0) g_ws_bd_stretch_on = on;
    const int pct = json_get_int(request, "pct", -1);
    if (pct >= 0) g_ws_bd_stretch_pct = pct;
    const int thresh = json_get_int(request, "thresh", -1);
    // Taken once and used for the reply as well: thresh and mode go through its pointers and show
    // the new values, while the counters are those of this moment.
    WideView w = wide_view();
    if (thresh >= 0) *w.phase_thresh = thresh;
    const int mode = json_get_int(request, "mode", -1);
    if (mode >= 0) *w.phase_mode = mode;
    int dbg_mode = 0;
    uint32_t lo = 0, hi = 0, matched = 0;
    // The palette is not part of this reply, so null stands in for its output.
    gpu_ws_get_debug_selection(&dbg_mode, &lo, &hi, nullptr);
    gpu_ws_debug_matches(&matched, nullptr);
    // the selection's range is the backdrop range; no source range is kept
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d,\"pct\":%d,\"thresh\":%d,\"mode\":%d,\"dbg\":{"
                          "\"applied\":%lld,\"prims\":%u,\"wide_cur\":%u,\"base\":%d,\"wide_w\":%d,\"off\":%d,"
                          "\"bd_lo\":\"%08x\",\"bd_hi\":\"%08x\",\"src_lo\":\"%08x\",\"src_hi\":\"%08x\"}}",
                          id, g_ws_bd_stretch_on, g_ws_bd_stretch_pct, *w.phase_thresh, *w.phase_mode,
                          (long long)w.applied, matched, w.cur, w.base, w.w, w.off, lo, hi, 0u, 0u);
}

void handle_ws_backdrop_margin(int id, const char *request)
{
    const int m = json_get_int(request, "m", kNotSent);
    if (m != kNotSent) g_ws_bd_margin = m;
    const int32_t v = g_ws_bd_margin;
    // -2 has to be tested before the general negative case, which would swallow it. Thus -2 reads
    // adaptive, -1 whole-row, 0 off and 8 widen-cols.
    const char *mode = v == -2 ? "adaptive" : v < 0 ? "whole-row" : v == 0 ? "off" : "widen-cols";
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"margin\":%d,\"mode\":\"%s\"}", id, v, mode);
}

void handle_ws_backdrop_ring(int id, const char *)
{
    // A lambda without captures converts to the plain function pointer the helper takes. It is
    // needed here to turn the size into the int this writer expects.
    reply_members_from(id, 65536, [](char *b, size_t n) { return psx_ws_backdrop_ring_json(b, int(n)); });
}

void handle_ws_ui_groups(int id, const char *)
{
    reply_members_from(id, 524288, [](char *b, size_t n) { return psx_ws_ui_groups_json(b, n); });
}

void handle_ws_hud_mode(int id, const char *request)
{
    const int on = json_get_int(request, "tag_rects", -1);
    if (on < 0) {
        debug_server_send_error(id, "missing tag_rects (0|1)");
        return;
    }
    // Reports what the setter returns, folded to 0 or 1, and not the number the client sent.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"tag_rects\":%d}", id, gpu_ws_set_nw_hud_tag_rects(on) ? 1 : 0);
}

void handle_ws_margin(int id, const char *request)
{
    const int value = json_get_int(request, "value", kNotSent);
    // kNotSent lies below -1, so a missing value and one such as -2 both end here. -1 passes and
    // clears the override, while 0 forces a margin of zero.
    if (value < -1) {
        debug_server_send_error(id, "missing value (>=0 to force, -1 to clear)");
        return;
    }
    gpu_ws_set_margin_override(value);
    GpuWsDebug w;
    // Read after the override is set, so that the reply describes the state that includes it.
    gpu_ws_get_debug(&w);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"override\":%d,\"x_margin\":%d,\"activation_margin\":%d,"
                          "\"active\":%d}",
                          id, value, w.margin, w.activation_margin, w.squash_in_effect);
}

void handle_ws_aspect(int id, const char *request)
{
    const int num = json_get_int(request, "num", 0);
    const int den = json_get_int(request, "den", 0);
    // The defaults of 0 make a missing member fail here too, so the projection code gets neither a
    // zero nor a negative term from this command.
    if (num <= 0 || den <= 0) {
        debug_server_send_error(id, "need num>0 den>0 (4 3 = squash off)");
        return;
    }
    gte_set_display_aspect(num, den);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"num\":%d,\"den\":%d}", id, num, den);
}

void handle_ws_aspect_cone_site(int id, const char *request)
{
    char text[32];
    // Serves only to test that the member is present; the address itself is parsed by
    // debug_member_addr below.
    if (!json_get_str(request, "address", text, sizeof text)) {
        debug_server_send_error(id, "missing address");
        return;
    }
    uint32_t address = 0;
    debug_member_addr(request, "address", &address);
    GpuWsConeSiteDebug d{};
    // The mask drops the segment bits, so 0x80012340 and 0xA0012340 both look up 0x00012340. The
    // reply sets the top bit again and shows 0x80012340.
    if (!gpu_ws_get_aspect_cone_site_debug(address & 0x1FFFFFFFu, &d)) {
        debug_server_send_error(id, "aspect-cone site not configured");
        return;
    }
    // The counters are matched to their JSON names by position alone, from calls at 0 to
    // queue_reject at 7. A change in the order of the array must be repeated in the format below.
    const uint64_t *c = d.counters;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"address\":\"0x%08X\",\"calls\":%llu,\"identity_43\":%llu,"
                          "\"vanilla_keep\":%llu,\"visible_keep\":%llu,\"guard_keep\":%llu,\"hysteresis_keep\":%llu,"
                          "\"outside_reject\":%llu,\"queue_reject\":%llu}",
                          id, d.address | 0x80000000u, (unsigned long long)c[0], (unsigned long long)c[1],
                          (unsigned long long)c[2], (unsigned long long)c[3], (unsigned long long)c[4],
                          (unsigned long long)c[5], (unsigned long long)c[6], (unsigned long long)c[7]);
}

}  // extern "C"
