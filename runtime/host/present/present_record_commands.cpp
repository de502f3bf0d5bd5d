// The capture mark (freeze the picture recorders at a moment of interest
// and keep a wide shot of it) and the present ring's command, and the row
// through which the diagnostics drain the OpenGL render thread.
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/diag_sink.h"
#include "diagnostics/debug_cmd_frames.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/hw_trace.h"
#include "diagnostics/present_image_ring.h"
#include "gpu/gl_rt.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "host/present/host_gl_present_neighbours.h"
#include "host/present/present_perf_commands.h"
#include "host/present/present_ring.h"
#include "host/present/present_shot_commands.h"

namespace {

// Freezes and releases four recorders together and reports on them through the inspection server.
// debug_server_capture_mark notes what it did in s_mark, and handle_capture_mark reads that back
// after carrying out the requested operation. handle_present_ring only reads the present ring.
// present_record_commands_install has to run before the commands and the render-thread row can be
// reached.
struct CaptureMark {
    uint64_t count = 0, frame = 0;
    char wide_path[512] = "";
    int wide_ok = 0;
};
CaptureMark s_mark;

const DebugRenderRow kRenderRow = {gl_renderer_render_thread_sync, gl_renderer_fbo_peek_deferred};

} // namespace

extern "C" {

// Returns 1 and changes nothing while a capture is already frozen, so a second mark cannot replace
// the frame and picture of the first. Returns 0 after making a new mark.
int debug_server_capture_mark(void)
{
    if (debug_capture_frozen()) return 1;
    s_mark.count++;
    s_mark.frame = s_frame_count;
    snprintf(s_mark.wide_path, sizeof s_mark.wide_path, "capture_mark_%llu_wide.png",
             (unsigned long long)s_mark.frame);
    host_gl_present_neighbours()->gl_sync_cpu();
    // write_wide_png reports success as 0, hence the negation. Without wide support no file is
    // attempted and wide_ok is 0, although wide_path still holds a name.
    s_mark.wide_ok = gr_wide_supported() && !write_wide_png(s_mark.wide_path, nullptr, nullptr);
    debug_capture_set_frozen(1);
    gpu_gp0_ring_set_frozen(1);
    // The image ring and the timeline are frozen only after this sync, so work the render thread
    // had queued before the mark can still reach them.
    gl_renderer_render_thread_sync("capture_mark");
    present_image_ring_set_frozen(1);
    gpu_timeline_set_frozen(1);
    return 0;
}

// Leaves s_mark alone, so a later status still gives the last mark's frame and path.
void debug_server_capture_release(void)
{
    debug_capture_set_frozen(0);
    gpu_gp0_ring_set_frozen(0);
    present_image_ring_set_frozen(0);
    gpu_timeline_set_frozen(0);
}

void handle_capture_mark(int id, const char* request)
{
    // The preset is the default operation. An unknown one is answered with an error before any
    // recorder is touched.
    char op[16] = "status";
    debug_member_text(request, "op", op, sizeof op);
    if (strcmp(op, "mark") == 0)
        debug_server_capture_mark();
    else if (strcmp(op, "release") == 0)
        debug_server_capture_release();
    else if (strcmp(op, "status") != 0)
        return debug_server_send_error(id, "op must be status|mark|release");
    gl_renderer_render_thread_sync("display_ring");
    uint32_t lo = 0, hi = 0, first = 0, last = 0;
    debug_display_ring_span(&lo, &hi);
    gpu_gp0_ring_frame_span(&first, &last);
    // The path has at most 511 characters; if each became a two-character escape, 1022 would still
    // fit.
    char esc[1100];
    json_escape_string(esc, sizeof esc, s_mark.wide_path);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frozen\":%d,\"mark_frame\":%llu,\"count\":%llu,\"wide_path\":\"%s\","
                          "\"wide_ok\":%d,\"display_ring\":[%u,%u],\"gp0_ring\":[%u,%u],\"frame\":%llu}",
                          id, debug_capture_frozen(), (unsigned long long)s_mark.frame,
                          (unsigned long long)s_mark.count, esc, s_mark.wide_ok, lo, hi, first, last,
                          (unsigned long long)s_frame_count);
}

void handle_present_ring(int id, const char* request)
{
    const int n = debug_clamp(json_get_int(request, "n", 300), 1, int(PRESENT_RING_SIZE));
    const uint64_t total = present_ring_total();
    // Allows 128 bytes for each row and 96 for the rest: the default of 300 rows gives 38496.
    const size_t cap = size_t(n) * 128 + 96;
    DebugReply r;
    if (!r.begin(id, cap, "alloc failed")) return;
    r.add(",\"total\":%llu,\"events\":[", (unsigned long long)total);
    int listed = 0;
    // Lists the newest n in order: a total of 1000 with n 300 gives 700 to 999, and a total of 50
    // starts at 0, where a plain subtraction would wrap. It stops early when fewer than 32 bytes
    // remain, leaving room for the closing bracket.
    for (uint64_t seq = total > uint64_t(n) ? total - n : 0; seq < total && r.size() <= cap - 32; seq++) {
        PresentRingEntry e;
        // Entries can be skipped here, so the comma depends on listed and not on seq.
        if (!present_ring_get(seq, &e)) continue;
        r.add("%s[%llu,%u,\"%s\",%u,%u,%u,%u,%u,%u,%d,%u,%u,%u,%u]", listed ? "," : "", (unsigned long long)seq,
              e.frame, present_ring_path_name(e.path), e.output_width, e.display_width, e.display_height,
              e.ws_game_mode, e.native_43, e.fallback, e.tag_age, e.nw_extra, e.gte_prev_verts, e.ovh_prev,
              e.ws_last_flag);
        listed++;
    }
    r.add("]");
    r.send();
}

// The null row marks the end of the table, so new commands go before it.
const DebugCommandRow g_host_present_record_commands[] = {
    {"capture_mark", handle_capture_mark},
    {"present_ring", handle_present_ring},
    {"frame_perf", handle_frame_perf},
    {nullptr, nullptr},
};

void present_record_commands_install(void)
{
    debug_commands_register(g_host_present_record_commands);
    debug_render_row_install(&kRenderRow);
}

} // extern "C"
