// GPU state and command-stream commands: display and drawing registers,
// GP0 counters, the GP1 trace, the GPU timeline, the shaded-quad capture,
// raw VRAM words and the dispatch hook's two small rings. Reads only, apart
// from the capture's armed flag; GPUSTAT is peeked, so asking never counts
// as a guest poll.
#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "diagnostics/debug_cmd_render.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/fntrace.h"
#include "diagnostics/hw_trace.h"
#include "gpu/gpu_core.h"
#include "gpu/ws_engine.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_nw.h"

extern "C" {

// Shared by whatever records GP1 writes and by handle_gp1_dump. The ring pointer is null until
// debug_gpu_start has run, seq is the number of records written in total, and head is the slot the
// next one goes to.
DebugGp1Trace g_debug_gp1;

// Allocates the ring on the first call only. Later calls keep the buffer and just reset the
// counters, which puts old records out of reach without erasing them. If the allocation fails the
// pointer stays null, and the dump command answers with an error.
void debug_gpu_start(void)
{
    if (!g_debug_gp1.ring)
        g_debug_gp1.ring = static_cast<DebugGp1Record *>(calloc(DEBUG_GP1_TRACE, sizeof(DebugGp1Record)));
    g_debug_gp1.seq = 0;
    g_debug_gp1.head = 0;
}

}  // extern "C"

namespace {

// The GPU's capture record (four x, four y, four colours).
struct QuadRecord {
    int32_t x[4], y[4];
    uint32_t c[4];
};
// The capture arrives as an untyped pointer that is cast to this record, so the compiler cannot
// compare the two layouts. The assert pins the size: four x, four y and four colours at 4 bytes
// each make 48. It does not notice fields that change places.
static_assert(sizeof(QuadRecord) == 48, "capture record layout");

// Opens the "ws" object and leaves it open, so that the groups added afterwards nest inside it.
// The doubled brace at the end of the backdrop group closes both that group and "ws". A new group
// has to go before it.
void add_ws(DebugReply &r)
{
    GpuWsDebug w;
    gpu_ws_get_debug(&w);
    r.add(",\"ws\":{\"configured\":%d,\"active\":%d,\"game_mode\":%d,\"present_native_43\":%d,\"x_margin\":%d,"
          "\"activation_margin\":%d,\"squash\":[%d,%d],\"mode\":%d,\"nw_extra\":%d,\"view_anchor\":%d,"
          "\"view_left\":%d,\"view_right\":%d,\"view_shift\":%d,\"view_padding\":[%d,%d],\"bg2d_generations\":%u,"
          "\"cur_frame\":%llu,\"last_tag_frame\":%d,\"last_3d_frame\":%d,\"gte_verts\":%d,"
          "\"last_world3d_frame\":%d,\"ovh_prims\":%d,\"last_ovh_frame\":%d",
          w.squash_ratio_active, w.squash_in_effect, w.game_mode, w.native_43, w.margin, w.activation_margin, w.xnum,
          w.xden, w.mode, w.nw_extra, w.view_active, w.view_left, w.view_right, w.view_shift, w.view_pad_left,
          w.view_pad_right, uint32_t(w.bg2d_generation), (unsigned long long)w.frame, w.last_tag_stamp,
          w.last_3d_stamp, w.gte_prev_verts, w.sust_world3d_stamp, w.ovh_prev, w.sust_ovh_stamp);
    // Only the low 16 bits decide whether a rank exists: 0xFFFF there is reported as -1, whatever
    // the upper half holds. Any other rank is printed whole, so 0x10003 appears as 65539.
    r.add(",\"auto_ui\":{\"configured\":%d,\"in_place\":%d,\"dense\":%d,\"ot_rank\":%d,\"candidates\":%llu,"
          "\"transforms\":%llu}",
          w.auto_ui_squash, w.auto_ui_in_place, w.auto_ui_dense,
          (w.ui_prepass_rank & 0xFFFF) == 0xFFFF ? -1 : w.ui_prepass_rank,
          (unsigned long long)w.auto_ui_candidates, (unsigned long long)w.auto_ui_transforms);
    // The eight counters are matched to their names by position alone, cone[0] being the calls and
    // cone[7] the queue rejects. A change in the order of the array needs the same change here.
    r.add(",\"aspect_cone\":{\"calls\":%llu,\"identity_43\":%llu,\"vanilla_keep\":%llu,\"visible_keep\":%llu,"
          "\"guard_keep\":%llu,\"hysteresis_keep\":%llu,\"outside_reject\":%llu,\"queue_reject\":%llu,"
          "\"queue_highwater\":[%u,%u,%u]}",
          (unsigned long long)w.cone[0], (unsigned long long)w.cone[1], (unsigned long long)w.cone[2],
          (unsigned long long)w.cone[3], (unsigned long long)w.cone[4], (unsigned long long)w.cone[5],
          (unsigned long long)w.cone[6], (unsigned long long)w.cone[7], w.cone_highwater[0], w.cone_highwater[1],
          w.cone_highwater[2]);
    r.add(",\"terrain_angle\":{\"calls\":%llu,\"identity_43\":%llu,\"max_vanilla\":%u,\"max_widened\":%u}",
          (unsigned long long)w.angle_calls, (unsigned long long)w.angle_43_identity, w.angle_max_vanilla,
          w.angle_max_widened);
    // The engine measures reveals; it keeps no veto flag, so the veto
    // never reads set, and a reveal not yet sustained counts as short.
    const WsBackdropEvaluation e = ws_bdx_result();
    const int short_now = e.reveal && !e.sustained;
    r.add(",\"backdrop\":{\"veto\":0,\"eval_frame\":%u,\"rects\":%d,\"full\":%d,\"short\":%d,\"x\":[%d,%d],"
          "\"reveal\":%d,\"canon_pct\":%d,\"left_pct\":%d,\"right_pct\":%d,\"last_short\":%u,\"evaluations\":%llu,"
          "\"short_frames\":%llu}}",
          e.frame, e.rects, e.full, short_now, e.min_x, e.max_x, e.reveal, e.inside_pct, e.left_pct, e.right_pct,
          e.last_reveal_frame, (unsigned long long)e.evaluations, (unsigned long long)e.reveals);
}

}  // namespace

extern "C" {

void handle_gpu_state(int id, const char *)
{
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0, hres1 = 0, hres2 = 0;
    gpu_get_crtc_debug(&x1, &x2, &y1, &y2, &hres1, &hres2);
    uint64_t nop = 0, fill = 0, draw = 0, env = 0, copy = 0;
    gpu_get_gp0_stats(&nop, &fill, &draw, &env, &copy);
    // The first four values are the drawing area and print unsigned. The last two are the drawing
    // offset and print signed, since an offset can be negative.
    int32_t area[6] = {};
    gpu_get_draw_area(area);
    int split = 0, left_age = 0, right_age = 0;
    gpu_vertical_split_debug(&split, &left_age, &right_age);
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    // The depth is given twice, as the raw depth24 flag and as a bit count derived from it, 24
    // when the flag is set and 15 otherwise. The height is the visible one.
    r.add(",\"display_x\":%d,\"display_y\":%d,\"width\":%d,\"height\":%d,\"screen_offset_y\":%d,\"depth\":%d,"
          "\"depth24\":%d,\"disabled\":%d,\"h_display\":[%u,%u],\"v_display\":[%u,%u],\"hres1\":%u,\"hres2\":%u,"
          "\"gpustat\":\"0x%08X\",\"gp0_writes\":%llu,\"gp0_nop\":%llu,\"gp0_fill\":%llu,\"gp0_draw\":%llu,"
          "\"gp0_env\":%llu,\"gp0_copy\":%llu,\"draw_area\":[%u,%u,%u,%u],\"draw_offset\":[%d,%d],"
          "\"vertical_split\":{\"active\":%d,\"left_age\":%d,\"right_age\":%d}",
          d.x, d.y, d.width, d.visible_height, d.centre, d.depth24 ? 24 : 15, d.depth24, d.disabled, unsigned(x1),
          unsigned(x2), unsigned(y1), unsigned(y2), unsigned(hres1), unsigned(hres2), gpu_peek_gpustat(),
          (unsigned long long)gpu_get_gp0_count(), (unsigned long long)nop, (unsigned long long)fill,
          (unsigned long long)draw, (unsigned long long)env, (unsigned long long)copy, uint32_t(area[0]),
          uint32_t(area[1]), uint32_t(area[2]), uint32_t(area[3]), area[4], area[5], split, left_age, right_age);
    add_ws(r);
    r.send();
}

void handle_gpu_opcodes(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    r.add(",\"opcodes\":{");
    bool first = true;
    for (uint32_t op = 0; op < 256; op++) {
        const uint32_t n = gpu_get_opcode_count(op);
        // Opcodes that did not occur are left out, so a reader must take a missing key as zero.
        if (!n) continue;
        // The longest entry, a comma, a quoted opcode, a colon and ten digits, takes 18 bytes, so
        // 24 also covers the closing braces. All 256 opcodes at full length would need 4608 bytes,
        // more than the reply has, so a very busy counter table ends early at the higher opcodes.
        if (r.size() + 24 > 4095) break;
        r.add("%s\"0x%02X\":%u", first ? "" : ",", op, n);
        first = false;
    }
    r.add("}");
    r.send();
}

void handle_gpu_ring_stats(int id, const char *)
{
    uint32_t oldest = 0, newest = 0;
    // Both frames start at 0, so a span the call leaves unset is reported as 0 to 0.
    gpu_gp0_ring_frame_span(&oldest, &newest);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"max_words\":%u,"
                          "\"oldest_frame\":%u,\"newest_frame\":%u}",
                          id, (unsigned long long)gpu_gp0_ring_total(), gpu_gp0_ring_capacity(),
                          gpu_gp0_ring_max_words(), oldest, newest);
}

void handle_gp1_dump(int id, const char *request)
{
    const DebugGp1Trace &t = g_debug_gp1;
    if (!t.ring) {
        debug_server_send_error(id, "gp1 trace not initialized");
        return;
    }
    const int frame_lo = json_get_int(request, "frame_lo", 0);
    const int frame_hi = json_get_int(request, "frame_hi", 2147483647);
    const int count = debug_clamp(json_get_int(request, "count", 4096), 1, int(DEBUG_GP1_TRACE));
    const int newest = json_get_int(request, "newest", 0);
    // Until the ring has filled once, only the slots written so far count. After that the whole
    // ring is available, however large seq has become.
    const uint64_t available = t.seq < DEBUG_GP1_TRACE ? t.seq : DEBUG_GP1_TRACE;
    // Allows 512 bytes per entry, more than twice what the longest one needs, so a count of 4096
    // gives 2097152 bytes. From 262144 entries on, the product would reach 128 MiB, so the limit
    // is held at 134217472, which keeps the same 256 bytes free below the size asked for.
    const size_t limit = count < 262144 ? size_t(count) * 512u : 134217472u;
    DebugReply r;
    if (!r.begin(id, count < 262144 ? limit + 256 : size_t(128) << 20)) return;
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (unsigned long long)t.seq,
          (unsigned long long)available);
    // Newest first starts one slot behind head; the ring size is added before the 1 is taken off,
    // so head 0 gives the last slot instead of wrapping. Oldest first starts at slot 0 while the
    // ring is filling. Once it is full it starts at head, because the slot to be overwritten next
    // holds the oldest record.
    const uint32_t start = newest ? (t.head + DEBUG_GP1_TRACE - 1) % DEBUG_GP1_TRACE
                                  : (t.seq < DEBUG_GP1_TRACE ? 0u : t.head);
    int emitted = 0;
    for (uint64_t k = 0; k < available && emitted < count && r.size() < limit; k++) {
        // In a ring of 8 with head at 2, newest first visits 1, 0, 7, 6 and so on. The step k
        // stays below the ring size, so adding the size first keeps the unsigned difference from
        // going below zero.
        const uint32_t i = newest ? uint32_t((start + DEBUG_GP1_TRACE - k) % DEBUG_GP1_TRACE)
                                  : uint32_t((start + k) % DEBUG_GP1_TRACE);
        const DebugGp1Record &e = t.ring[i];
        // The frame is widened to a signed 64-bit value; compared directly, a negative bound would
        // be converted to a huge unsigned number. Skipped records do not raise the emitted count,
        // so "count" limits matches, not records looked at.
        if (int64_t(e.frame) < frame_lo || int64_t(e.frame) > frame_hi) continue;
        r.add("%s{\"seq\":%llu,\"val\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"cpu_pc\":\"0x%08X\","
              "\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"sr\":\"0x%08X\","
              "\"epc\":\"0x%08X\",\"frame\":%u}",
              emitted ? "," : "", (unsigned long long)e.seq, e.val, e.func, e.pc, e.cpu_pc, e.ra, e.sp, e.a0, e.a1,
              e.sr, e.epc, e.frame);
        emitted++;
    }
    r.add("],\"emitted\":%d", emitted);
    r.send();
}

void handle_gpu_frame_dump(int id, const char *request)
{
    const int frame = json_get_int(request, "frame", -1);
    // The frame has no default: an absent member reads as -1 and is refused like any other
    // negative number.
    if (frame < 0) {
        debug_server_send_error(id, "missing frame");
        return;
    }
    // No packet ring is kept: the dump finds nothing, whatever "count" asks.
    const uint32_t found = gpu_gp0_ring_dump_frame(uint32_t(frame), nullptr, 0);
    DebugReply r;
    if (!r.begin(id, 256, "alloc failed")) return;
    r.add(",\"frame\":%d,\"count\":%u,\"max_words\":%u,\"entries\":[]", frame, found, gpu_gp0_ring_max_words());
    r.send();
}

void handle_gpu_timeline(int id, const char *request)
{
    const uint64_t total = gpu_timeline_total();
    const uint64_t first = total > GPU_TIMELINE_SIZE ? total - GPU_TIMELINE_SIZE : 0;
    GpuTimelineRecord ev{};
    uint32_t newest_frame = 0, oldest_frame = 0;
    bool have_oldest = false;
    // The oldest sequence number may not be readable any more, so the search moves forward to the
    // first record that is. It sets only the reported span; the listing further down applies its
    // own checks.
    for (uint64_t s = first; s < total; s++) {
        if (!gpu_timeline_get(s, &ev)) continue;
        oldest_frame = ev.frame;
        have_oldest = true;
        break;
    }
    if (total && gpu_timeline_get(total - 1, &ev)) newest_frame = ev.frame;
    if (!have_oldest) oldest_frame = 0;
    // Without bounds the last eight frames are listed: newest 100 gives 93 to 100. A request with
    // only "to" moves that window, and near the start it is cut at frame 0. As the cut comes
    // before the order check, a negative "to" is refused.
    const int to = json_get_int(request, "to", int(newest_frame));
    int from = json_get_int(request, "from", to - 7);
    if (from < 0) from = 0;
    if (to < from) {
        debug_server_send_error(id, "to < from");
        return;
    }
    DebugReply r;
    // Room for 4096 events at 80 bytes each plus 256 for the rest, 327936 in all. The loop stops
    // once fewer than 129 bytes of that are left.
    if (!r.begin(id, 327936, "alloc failed")) return;
    r.add(",\"total\":%llu,\"frames\":[%u,%u],\"events\":[", (unsigned long long)total, oldest_frame, newest_frame);
    int written = 0;
    bool truncated = false;
    for (uint64_t s = first; s < total && r.size() <= 327807; s++) {
        if (!gpu_timeline_get(s, &ev)) continue;
        if (int64_t(ev.frame) < from || int64_t(ev.frame) > to) continue;
        // Tested after the frame filter and before writing, so exactly 4096 matching events still
        // count as complete. Only a further match sets the flag.
        if (written == 4096) {
            truncated = true;
            break;
        }
        r.add("%s[%llu,%llu,%u,\"%s\",%u,%u]", written ? "," : "", (unsigned long long)s,
              (unsigned long long)ev.cycle, ev.frame, gpu_timeline_kind_name(ev.kind), ev.value, ev.value2);
        written++;
    }
    r.add("],\"truncated\":%s", truncated ? "true" : "false");
    r.send();
}

void handle_capture_quads(int id, const char *)
{
    // This only arms the capture. The quads are fetched afterwards with handle_get_quads, once the
    // guest has drawn some.
    gpu_arm_shaded_quad_capture();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_get_quads(int id, const char *)
{
    const void *records = nullptr;
    const int count = gpu_get_shaded_quad_capture(&records);
    const QuadRecord *q = static_cast<const QuadRecord *>(records);
    DebugReply r;
    if (!r.begin(id, 8192)) return;
    r.add(",\"count\":%d,\"quads\":[", count);
    // The pointer is tested as well as the count, since it stays null when the capture supplies no
    // records. Stopping at 7936 leaves 256 bytes, enough for one more quad and the closing text.
    // "count" still gives the captured number, so a reader can tell when the list was cut.
    for (int i = 0; i < count && q && r.size() < 7936; i++) {
        const QuadRecord &e = q[i];
        // The top byte of each colour word is masked off, so the six digits hold exactly 24 bits.
        r.add("%s{\"v\":[%d,%d,%d,%d,%d,%d,%d,%d],\"c\":[\"0x%06X\",\"0x%06X\",\"0x%06X\",\"0x%06X\"]}",
              i ? "," : "", e.x[0], e.y[0], e.x[1], e.y[1], e.x[2], e.y[2], e.x[3], e.y[3], e.c[0] & 0xFFFFFFu,
              e.c[1] & 0xFFFFFFu, e.c[2] & 0xFFFFFFu, e.c[3] & 0xFFFFFFu);
    }
    r.add("]");
    r.send();
}

void handle_vram_peek(int id, const char *request)
{
    const int x = json_get_int(request, "x", 0);
    const int y = json_get_int(request, "y", 0);
    const int w = debug_clamp(json_get_int(request, "w", 8), 1, 128);
    const int h = debug_clamp(json_get_int(request, "h", 1), 1, 128);
    DebugReply r;
    if (!r.begin(id, size_t(w) * size_t(h) * 4 + 128, "alloc failed")) return;
    r.add(",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"hex\":\"", x, y, w, h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            // The sum is made in 64 bits, because x near the top of the int range plus the column
            // would overflow an int. A peek that leaves VRAM is answered and not refused: x = 1020
            // with w = 8 gives four real words and then four of 0000 in each row, so the text
            // keeps its full length.
            const int64_t px = int64_t(x) + i, py = int64_t(y) + j;
            // outside VRAM reads 0, without wrapping
            const uint16_t v = px < 0 || py < 0 || px > 1023 || py > 511 ? 0 : gpu_vram_peek(uint32_t(px), uint32_t(py));
            r.add("%04x", v);
        }
    r.add("\"");
    r.send();
}

void handle_disp_ring(int id, const char *request)
{
    // Read once into a local, so that the reported total, the cap on n and the bounds of the loop
    // all rest on the same number.
    const uint64_t total = g_disp_tail_seq;
    uint64_t n = uint64_t(debug_clamp(json_get_int(request, "count", 64), 1, int(FNTRACE_DISP_TAIL_SIZE)));
    // Keeps total - n from wrapping below zero. With nothing recorded n becomes 0 and the list is
    // empty.
    if (n > total) n = total;
    const size_t limit = size_t(n) * 130u + 56u;
    DebugReply r;
    if (!r.begin(id, limit + 256)) return;
    r.add(",\"total\":%llu,\"entries\":[", (unsigned long long)total);
    for (uint64_t s = total - n; s < total && r.size() <= limit; s++) {
        // Since n is at most the ring size, each slot is visited no more than once. The sequence
        // number printed is the loop counter, whereas the stack pointer ring below prints the one
        // stored in its record.
        const FntraceDispTail &e = g_disp_tail[s % FNTRACE_DISP_TAIL_SIZE];
        // No entry is skipped in this loop, so the first sequence number alone decides the comma.
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\"}",
              s == total - n ? "" : ",", (unsigned long long)s, (unsigned long long)e.cycle, e.target, e.ra, e.sp);
    }
    r.add("]");
    r.send();
}

void handle_sp_ring(int id, const char *request)
{
    const uint64_t total = g_spdom_seq;
    uint64_t n = uint64_t(debug_clamp(json_get_int(request, "count", 64), 1, int(FNTRACE_SPDOM_SIZE)));
    if (n > total) n = total;
    // About 180 bytes is the longest entry, so 200 for each of the n entries is enough, and the
    // further 256 asked for below cover the opening and closing text.
    const size_t limit = size_t(n) * 200u;
    DebugReply r;
    if (!r.begin(id, limit + 256)) return;
    r.add(",\"total\":%llu,\"entries\":[", (unsigned long long)total);
    for (uint64_t s = total - n; s < total && r.size() <= limit; s++) {
        const FntraceSpdomRecord &e = g_spdom_ring[s % FNTRACE_SPDOM_SIZE];
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"prev_sp\":\"0x%08X\",\"new_sp\":\"0x%08X\","
              "\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"tcb\":\"0x%08X\"}",
              s == total - n ? "" : ",", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.frame, e.prev_sp,
              e.new_sp, e.target, e.ra, e.thread);
    }
    r.add("]");
    r.send();
}

}  // extern "C"
