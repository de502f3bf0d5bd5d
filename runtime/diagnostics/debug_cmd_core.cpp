// The core commands of the inspection server: liveness, quitting, the
// former execution-control commands (fixed errors now), the frame history,
// the snapshot windows and the frame recorder.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/diag_sink.h"
#include "core/interrupts.h"
#include "diagnostics/debug_cmd_core.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/debug_server_state.h"
#include "diagnostics/segment_miss.h"
#include "diagnostics/unknown_dispatch.h"

namespace {

// Answers the core inspection commands with JSON replies that echo the request's id. Short replies
// go straight through debug_server_send_fmt; longer ones grow in a string that ok_head opens,
// appendf fills and the handler closes before debug_server_send_line. A request that fails a check
// gets an error and returns at once, so no success reply follows it. The frame commands look
// records up through debug_history_get, and the recorder dumps read the buffer that record_frame
// arms. Besides that command, set_snapshot and quit change server state, while the other handlers
// report or refuse.
const char *const kRecKinds[] = {"ramw", "spw", "mmiow", "mmior", "ramr"};

// The index is unsigned, so the single upper test covers the whole range: 4 gives "ramr", while 5
// or 255 gives "?" instead of reading past the table.
const char *rec_kind_name(uint8_t kind) { return kind < 5 ? kRecKinds[kind] : "?"; }

// Replaces whatever the string held and leaves the JSON object open. The caller appends members
// that start with a comma and must add the closing brace itself.
void ok_head(std::string &out, int id)
{
    char head[48];
    snprintf(head, sizeof head, "{\"id\":%d,\"ok\":true", id);
    out = head;
}

// The attribute makes the compiler check the arguments against the format string, which is
// parameter 2, with the variadic arguments starting at parameter 3.
void appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string &out, const char *format, ...)
{
    char piece[512];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(piece, sizeof piece, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, not what it stored. A
    // 600-character result is therefore appended as the 511 characters that fit, and a negative or
    // zero result adds nothing. Longer replies have to be split over several calls.
    if (n > 0) out.append(piece, size_t(n) < sizeof piece ? size_t(n) : sizeof piece - 1);
}

// "start" and "end" of the range commands; false after answering an error.
bool read_range(int id, const char *request, int *start, int *end)
{
    *start = json_get_int(request, "start", -1);
    *end = json_get_int(request, "end", -1);
    // The default of -1 makes an absent bound and a negative one fail the same test.
    if (*start < 0 || *end < 0) {
        debug_server_send_error(id, "missing start/end");
        return false;
    }
    // The bounds are inclusive, so a difference of 199 is 200 frames: 100 to 299 passes and 100 to
    // 300 is refused. An end before the start also passes and yields an empty list in send_range.
    if (int64_t(*end) - *start > 199) {
        debug_server_send_error(id, "max 200 frames per request");
        return false;
    }
    return true;
}

// One line listing the frames "start" to "end", each by row (r null when
// the frame is not in the buffer).
void send_range(int id, const char *request, const char *member,
                void (*row)(std::string &out, const DebugFrameRecord *r, int64_t frame))
{
    int start, end;
    // read_range has already sent the error at this point, so a second reply must not follow.
    if (!read_range(id, request, &start, &end)) return;
    std::string out;
    ok_head(out, id);
    appendf(out, ",\"%s\":[", member);
    // The 64-bit counter can step past an end equal to the largest int without overflowing, so the
    // loop still terminates there.
    for (int64_t fr = start; fr <= end; fr++) {
        if (fr != start) out += ",";
        // The requested number is handed over beside the record, because a null record cannot say
        // which frame was asked for.
        row(out, debug_history_get(uint64_t(fr), nullptr), fr);
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

// A missing frame still gets an object with its number, so the client can tell which frames of the
// range have left the buffer or were not recorded.
void range_row(std::string &out, const DebugFrameRecord *r, int64_t frame)
{
    if (r)
        appendf(out, "{\"frame\":%u,\"verify\":%d,\"sr\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"pad\":\"0x%04X\"}", r->frame,
                r->verify, r->sr, r->i_stat, r->pad);
    else
        appendf(out, "{\"frame\":%d,\"available\":false}", int(frame));
}

// A missing frame becomes a bare null that keeps its place in the array. The position therefore
// gives the frame: with a start of 100, the third element belongs to frame 102 whether or not it
// is held.
void timeseries_row(std::string &out, const DebugFrameRecord *r, int64_t)
{
    if (r)
        appendf(out,
                "{\"f\":%u,\"v\":%d,\"sr\":\"0x%08X\",\"ist\":\"0x%08X\",\"imk\":\"0x%08X\",\"pad\":\"0x%04X\",\"dc\":%u}",
                r->frame, r->verify, r->sr, r->i_stat, r->i_mask, r->pad, r->dispatch_count);
    else
        out += "null";
}

// "offset" (0 and up) and "count" (1..4000, 1500 by default) of the
// recorder dumps.
void read_window(const char *request, int *offset, int *count)
{
    *offset = json_get_int(request, "offset", 0);
    if (*offset < 0) *offset = 0;
    *count = json_get_int(request, "count", 1500);
    // Out-of-range counts are clamped rather than refused: 0 becomes 1 and 9000 becomes 4000.
    if (*count < 1) *count = 1;
    if (*count > 4000) *count = 4000;
}

}  // namespace

extern "C" {

void handle_ping(int id, const char *)
{
    // The casts make the arguments match %llu on platforms where a 64-bit integer type is unsigned
    // long rather than unsigned long long.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%llu,\"dispatch_miss_total\":%llu,"
                          "\"dispatch_miss_unique\":%llu,\"segment_miss_total\":%llu}",
                          id, (unsigned long long)s_frame_count, (unsigned long long)crash_trace_unknown_seq_get(),
                          (unsigned long long)crash_trace_unknown_unique_get(),
                          (unsigned long long)psx_segment_miss_total());
}

void handle_quit(int id, const char *)
{
    // The reply is sent before the quit is requested; in the other order the shutdown could begin
    // with the client still unanswered.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
    debug_server_request_quit();
}

void handle_pause(int id, const char *)
{
    debug_server_send_error(id, "pause is removed; query a ring buffer (fn_entry_tail, wtrace_dump, gpu_frame_dump, "
                                "etc.) instead of synthesizing a snapshot");
}

void handle_continue(int id, const char *)
{
    debug_server_send_error(id, "continue is removed (pause is removed; nothing to resume)");
}

void handle_step(int id, const char *)
{
    debug_server_send_error(id, "step is removed; query a ring buffer over the window of interest instead of "
                                "advancing N frames synchronously");
}

void handle_run_to_frame(int id, const char *)
{
    debug_server_send_error(id, "run_to_frame is removed; use frame_range / read_frame_ram against the live frame "
                                "ring buffer instead");
}

void handle_synth_recurse(int, const char *) {}

void handle_frame(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%llu}", id, (unsigned long long)s_frame_count);
}

void handle_history(int id, const char *)
{
    const uint64_t count = g_debug_history_count;
    // The count covers the frames ever recorded, while the ring keeps the last
    // DEBUG_HISTORY_FRAMES of them. With five more than that recorded, the oldest is frame 5.
    // Testing first keeps the unsigned subtraction from wrapping while the ring is still filling.
    const uint64_t oldest = count > DEBUG_HISTORY_FRAMES ? count - DEBUG_HISTORY_FRAMES : 0;
    // With nothing recorded, newest is 0, the same as after a single frame; the count tells the
    // two cases apart.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%llu,\"oldest\":%llu,\"newest\":%llu}", id,
                          (unsigned long long)count, (unsigned long long)oldest,
                          (unsigned long long)(count ? count - 1 : 0));
}

void handle_get_frame(int id, const char *request)
{
    const int frame = json_get_int(request, "frame", -1);
    if (frame < 0) return debug_server_send_error(id, "missing frame");
    int mismatch = 0;
    const DebugFrameRecord *r = debug_history_get(uint64_t(frame), &mismatch);
    // The lookup returns null in both cases, and the mismatch flag only picks which reason the
    // client is told.
    if (!r) return debug_server_send_error(id, mismatch ? "frame record mismatch" : "frame not in buffer");
    std::string out;
    ok_head(out, id);
    appendf(out,
            ",\"frame\":%u,\"verify_pass\":%d,\"diff_count\":%d,\"cop0_sr\":\"0x%08X\",\"cop0_cause\":\"0x%08X\","
            "\"cop0_epc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\","
            "\"display\":{\"x\":%u,\"y\":%u,\"w\":%u,\"h\":%u,\"disabled\":%u},",
            r->frame, r->verify, r->diff_count, r->sr, r->cause, r->epc, r->i_stat, r->i_mask, r->disp_x, r->disp_y,
            r->disp_w, r->disp_h, r->disp_off);
    // The function name is text from the record, so it is escaped before it goes between quotes; a
    // raw quote or backslash would break the JSON.
    char func[96];
    json_escape_string(func, sizeof func, r->last_func);
    appendf(out,
            "\"pad_buttons\":\"0x%04X\",\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"dispatch_count\":%u,"
            "\"total_dispatches\":%llu,\"last_func\":\"%s\",\"gpr\":",
            r->pad, r->sio_stat, r->sio_ctrl, r->dispatch_count, (unsigned long long)r->total_dispatches, func);
    // Thirteen characters are enough for one quoted 0x word of eight digits and its comma, so 32
    // registers need 416, with 8 left for brackets and terminator.
    char words[32 * 13 + 8];
    size_t pos = 0;
    append_word_array(words, sizeof words, &pos, r->gpr, 32);
    out += words;
    out += "}";
    debug_server_send_line(out.c_str());
}

void handle_frame_range(int id, const char *request) { send_range(id, request, "frames", range_row); }

void handle_frame_timeseries(int id, const char *request) { send_range(id, request, "ts", timeseries_row); }

void handle_first_failure(int id, const char *)
{
    const uint64_t count = g_debug_history_count;
    const uint64_t oldest = count > DEBUG_HISTORY_FRAMES ? count - DEBUG_HISTORY_FRAMES : 0;
    // Walks from the oldest held frame upwards, so the first hit is the earliest failure still in
    // the ring, not necessarily the earliest of the run.
    for (uint64_t fr = oldest; fr < count; fr++) {
        const DebugFrameRecord *r = debug_history_get(fr, nullptr);
        // Only a verify value of exactly 0 counts as a failure; other values and frames whose
        // lookup gives null are passed over.
        if (r && r->verify == 0)
            return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%u,\"diff_count\":%d}", id, r->frame,
                                         r->diff_count);
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":-1,\"message\":\"no failures found\"}", id);
}

void handle_read_frame_ram(int id, const char *request)
{
    const int frame = json_get_int(request, "frame", -1);
    if (frame < 0) return debug_server_send_error(id, "missing frame");
    if (!g_debug_history) return debug_server_send_error(id, "ring buffer not allocated");
    uint32_t addr;
    if (!json_get_hex(request, "addr", &addr)) return debug_server_send_error(id, "missing addr");
    int len = json_get_int(request, "len", 1);
    if (len < 1) len = 1;
    // Lengths are clamped to one snapshot window, since a longer span could not lie inside any of
    // them.
    if (len > int(DEBUG_SNAPSHOT_BYTES)) len = DEBUG_SNAPSHOT_BYTES;
    // the slot must hold this very frame, not one a ring turn older
    int mismatch = 0;
    const DebugFrameRecord *r = debug_history_get(uint64_t(frame), &mismatch);
    if (!r) return debug_server_send_error(id, mismatch ? "frame record mismatch" : "frame not in buffer");
    // The window addresses come from the frame's own record, not from the current settings, so a
    // later set_snapshot does not change what an old frame can answer.
    for (uint32_t slot = 0; slot < DEBUG_SNAPSHOT_SLOTS; slot++) {
        const uint64_t a = r->snap_addr[slot];
        // An address of 0 marks an empty slot. The whole span must lie in one window: four bytes
        // starting four before its end pass, five do not, and spans are not joined across slots.
        // The sum is 64 bits wide, so an address near the top of the 32-bit range cannot wrap
        // round and appear to fit. Where windows overlap, the lowest slot answers.
        if (!a || addr < a || uint64_t(addr) + uint64_t(len) > a + DEBUG_SNAPSHOT_BYTES) continue;
        std::string out;
        ok_head(out, id);
        appendf(out, ",\"frame\":%d,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"", frame, addr, len);
        for (int i = 0; i < len; i++) appendf(out, "%02x", r->snap[slot][addr - a + uint32_t(i)]);
        out += "\"}";
        return debug_server_send_line(out.c_str());
    }
    debug_server_send_error(id, "address not in any snapshot region for this frame");
}

void handle_get_snapshots(int id, const char *)
{
    std::string out;
    ok_head(out, id);
    out += ",\"snapshots\":[";
    for (uint32_t i = 0; i < DEBUG_SNAPSHOT_SLOTS; i++)
        appendf(out, "%s{\"slot\":%u,\"addr\":\"0x%08X\",\"active\":%d}", i ? "," : "", i, g_debug_snapshot_addrs[i],
                g_debug_snapshot_addrs[i] ? 1 : 0);
    out += "]}";
    debug_server_send_line(out.c_str());
}

void handle_set_snapshot(int id, const char *request)
{
    const int slot = json_get_int(request, "slot", -1);
    if (slot < 0 || slot >= int(DEBUG_SNAPSHOT_SLOTS)) return debug_server_send_error(id, "invalid slot (0-3)");
    uint32_t addr;
    // An absent address is an error, not a zero, because storing 0 is how a client switches a slot
    // off; get_snapshots then lists it as inactive.
    if (!json_get_hex(request, "addr", &addr)) return debug_server_send_error(id, "missing addr");
    g_debug_snapshot_addrs[slot] = addr;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%d,\"addr\":\"0x%08X\"}", id, slot, addr);
}

void handle_snapshot_status(int id, const char *)
{
    // no mod function-entry callback can run below the mod runtime's row
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"callback_active\":false,\"host_call_depth\":%u,\"site\":%d,"
                          "\"pc\":\"0x%08X\",\"safe\":%s}",
                          id, psx_snapshot_host_call_depth(), int(psx_irq_resume_context_snapshot_site()),
                          psx_irq_resume_context_snapshot_pc(),
                          psx_irq_resume_context_snapshot_safe() ? "true" : "false");
}

void handle_record_frame(int id, const char *request)
{
    // Without a "frame" member, -1 is passed on to debug_rec_arm. The reply reads the armed frame
    // back from the global, so it shows the outcome of the call and not the request.
    debug_rec_arm(json_get_int(request, "frame", -1));
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed_frame\":%lld,\"cur_frame\":%llu}", id,
                          (long long)g_debug_rec_frame, (unsigned long long)s_frame_count);
}

void handle_record_frame_dump(int id, const char *request)
{
    int offset, count;
    read_window(request, &offset, &count);
    const int kind = json_get_int(request, "kind", -1);
    std::string out;
    ok_head(out, id);
    appendf(out, ",\"frame\":%lld,\"total\":%u,\"overflow\":%u,\"offset\":%d,\"entries\":[",
            (long long)g_debug_rec_frame, g_debug_rec_count, g_debug_rec_overflow, offset);
    int taken = 0;
    // The offset counts raw buffer entries, before the kind filter, while count limits the entries
    // actually listed. To page on, ask for the last "i" plus one: if a filtered page ends at entry
    // 12, the next offset is 13, whatever was filtered out between.
    for (uint32_t i = uint32_t(offset); i < g_debug_rec_count && taken < count; i++) {
        const DebugRecEntry &e = g_debug_rec_buf[i];
        // A negative or absent kind switches the filter off, since no stored kind is negative.
        if (kind >= 0 && e.kind != kind) continue;
        appendf(out,
                "%s{\"i\":%u,\"kind\":\"%s\",\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"pc\":\"0x%08X\","
                "\"ra\":\"0x%08X\",\"cyc\":%llu}",
                taken ? "," : "", i, rec_kind_name(e.kind), e.addr, e.val, e.pc, e.ra, (unsigned long long)e.cyc);
        taken++;
    }
    out += "]}\n";
    debug_server_send_line(out.c_str());
}

void handle_record_reads_dump(int id, const char *request)
{
    int offset, count;
    read_window(request, &offset, &count);
    std::string out;
    ok_head(out, id);
    appendf(out, ",\"frame\":%lld,\"total\":%u,\"offset\":%d,\"entries\":[", (long long)g_debug_rec_frame,
            g_debug_rec_count, offset);
    int skipped = 0, taken = 0;
    for (uint32_t i = 0; i < g_debug_rec_count && taken < count; i++) {
        const DebugRecEntry &e = g_debug_rec_buf[i];
        if (e.kind != 3) continue;
        // Here the offset counts matching entries, unlike in record_frame_dump. With matches at
        // indexes 4, 9 and 15, an offset of 2 starts the list at 15, and the next page begins at
        // the offset plus the number received. The total in the reply still counts entries of all
        // kinds.
        if (skipped < offset) {
            skipped++;
            continue;
        }
        appendf(out, "%s{\"i\":%u,\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"pc\":\"0x%08X\"}", taken ? "," : "", i,
                e.addr, e.val, e.pc);
        taken++;
    }
    out += "]}\n";
    debug_server_send_line(out.c_str());
}

}  // extern "C"
