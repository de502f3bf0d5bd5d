// Controller-port and memory-card commands: the port's registers, counters
// and pacing, its byte, interrupt, hand-off and card-transaction traces, the
// card files and their images, the card read summary and data-write watch,
// and the control-register and card-manager rings kept here (nothing
// records into those two, so they read empty). Long lists go out a piece a
// line.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "devices/cards/memcard_files.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_diag.h"
#include "diagnostics/card_trace.h"
#include "diagnostics/debug_cmd_io_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"

namespace {

// Handlers read the request, take a view of a ring or a set of counters, and answer in one of two
// ways. Streamed replies send an opening line, then entries through Pieces, then a closing line;
// the others build a DebugReply and send it whole. In both, bad arguments are refused before the
// opening, since an error can't be sent halfway through a reply. Ring listings pick the newest
// records and, except where the card-manager trace is asked for the reverse, print them oldest
// first.
constexpr uint32_t kCtrlRing = 65536, kMgrRing = 65536, kMgrWords = 24;

// seq numbers the record itself, while byte_seq ties it to a byte on the port. The window command
// selects by byte_seq.
struct CtrlRegRecord {
    uint64_t seq;
    uint32_t pc, func, value, byte_seq, cpu_pc, ra, sp, v0, v1, a0, a1, a2, a3, sr, epc, istat, imask;
    uint8_t width, in_exc, ctr;
};
// seq is compared with the number the reader expects in that slot, so a slot holding some other
// record is passed over. words runs parallel to kMgrWordNames.
struct CardMgrRecord {
    uint64_t seq;
    uint8_t src;
    uint32_t rep, frame, func, pc, ra, a0, a1, a2, a3, v0, t0, t1;
    uint32_t words[kMgrWords];
};
CtrlRegRecord s_ctrl_ring[kCtrlRing];
// Doubles as the total and as the number of the next record: record s belongs in slot s %
// kCtrlRing. The card-manager ring and its counter are read in the same way.
uint64_t s_ctrl_seq;
CardMgrRecord s_mgr_ring[kMgrRing];
uint64_t s_mgr_seq;

// The JSON keys for CardMgrRecord::words, matched by position. Reordering one without the other
// would put values under the wrong keys.
const char *const kMgrWordNames[kMgrWords] = {"s9f20", "s9f24", "s9f28", "s9f2c", "s9f30", "s9f34", "s7258", "s725c",
                                              "s7264", "s74bc", "s7500", "s7504", "s7508", "s750c", "s7510", "s7514",
                                              "s7518", "s751c", "s7520", "s7528", "s752c", "s7558", "s7568", "s756c"};

const char *irq_source_name(uint32_t s) { return s == 1 ? "card" : s == 2 ? "pad" : "unknown"; }
// The bound has to follow the length of the table. Kind 0 and unknown kinds both read "?".
const char *handoff_kind_name(uint32_t k)
{
    static const char *const names[] = {"?", "probe_abort", "b7_set", "b7_clear", "tx", "card_ack"};
    return k < 6 ? names[k] : "?";
}
// Reason 0, "open", is also what the dump prints for a transaction still in progress, whatever
// reason its record holds.
const char *txn_reason_name(uint32_t r)
{
    static const char *const names[] = {"open",          "success",       "abort_reselect", "abort_reset",
                                        "abort_slot",    "abort_bad_cmd", "abort_other"};
    return r < 7 ? names[r] : "unknown";
}
const char *bus_owner_name(uint64_t o) { return o == 0 ? "none" : o == 1 ? "card" : o == 2 ? "pad" : "unknown"; }

// A reply sent a piece a line: the opening, each entry with the commas
// between entries on lines of their own, the closing.
struct Pieces {
    bool first = true;
    // Lets a handler report after the last entry how many were sent, a number it can't know when
    // it writes the opening.
    uint64_t emitted = 0;
    // The comma goes out ahead of each entry but the first, so filtered lists need not know which
    // entry is last. The text must be complete in itself, either a value or, inside an object, a
    // key with its value.
    void entry(const char *text)
    {
        if (!first) debug_server_send_line(",");
        first = false;
        debug_server_send_line(text);
        emitted++;
    }
};

// Declared apart from its definition to carry the attribute, which makes the compiler check the
// arguments against the format.
std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *format, ...)
{
    // Text beyond 1023 characters is cut off, which would break the JSON. Keep that limit in mind
    // when adding fields to one of the record formats below.
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// Several keys differ from the field names: tx is the byte sent in, rx the reply, and ctr is
// guest_7514. Change the format and the argument list together, as they match by position.
std::string byte_json(const SioByteRecord &e)
{
    return fmt("{\"seq\":%u,\"tx\":\"0x%02X\",\"rx\":\"0x%02X\",\"mc_pre\":%u,\"mc_post\":%u,\"dev_pre\":%u,"
               "\"dev_post\":%u,\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"abort\":%u,\"irq_cd\":%u,\"in_exc\":%u,"
               "\"ctr\":%u,\"sr\":\"0x%08X\",\"slot0\":%u,\"slot1\":%u}",
               e.seq, e.in, e.reply, e.mc_before, e.mc_after, e.dev_before, e.dev_after, e.ctrl, e.func, e.aborted,
               e.countdown, e.in_exception, e.guest_7514, e.cop0_sr, e.saved_state0, e.saved_state1);
}

// The mask keeps ctrl to four hex digits; the 04 in the format sets a minimum width, not a
// maximum.
std::string irq_json(const SioIrqRecord &e)
{
    return fmt("{\"seq\":%u,\"src\":\"%s\",\"slot\":%u,\"delay\":%u,\"byte_seq\":%u,\"mc_state\":%u,"
               "\"active_device\":%u,\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"counter_7514\":%u,"
               "\"i_stat_before\":\"0x%08X\",\"i_stat_after\":\"0x%08X\"}",
               e.irq_seq, irq_source_name(e.source), e.slot, e.delay, e.byte_seq, e.mc_state, e.active_device,
               e.ctrl & 0xFFFFu, e.func, e.guest_7514, e.istat_before, e.istat_after);
}

std::string ctrl_json(const CtrlRegRecord &e)
{
    return fmt("{\"seq\":%llu,\"pc\":\"0x%08X\",\"func\":\"0x%08X\",\"value\":\"0x%08X\",\"byte_seq\":%u,"
               "\"cpu_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\","
               "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sr\":\"0x%08X\","
               "\"epc\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"width\":%u,\"in_exc\":%u,\"ctr\":%u}",
               (unsigned long long)e.seq, e.pc, e.func, e.value, e.byte_seq, e.cpu_pc, e.ra, e.sp, e.v0, e.v1, e.a0,
               e.a1, e.a2, e.a3, e.sr, e.epc, e.istat, e.imask, e.width, e.in_exc, e.ctr);
}

// The window [anchor - before, anchor + after] of the window commands:
// before negative counts as 0, after negative as 0, and a before that
// reaches past 0 starts at 0.
void window_bounds(uint64_t anchor, int before, int after, uint64_t *lo, uint64_t *hi)
{
    // The comparison comes before the subtraction because the unsigned difference would wrap.
    // Anchor 100 with before 8 and after 16 gives 92 to 116; anchor 5 with the same reach gives 0
    // to 21. Both ends belong to the window.
    const uint64_t b = before < 0 ? 0 : uint64_t(before);
    *lo = b >= anchor ? 0 : anchor - b;
    *hi = after < 0 ? anchor : anchor + uint64_t(after);
}

void send_plain(int id) { debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id); }

}  // namespace

extern "C" {

void handle_sio_state(int id, const char *)
{
    // The values are fetched by separate calls while the reply is formatted, not taken as one
    // snapshot.
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"sio_rx\":\"0x%02X\","
        "\"pad_buttons\":\"0x%04X\",\"mc_probes\":%u,\"mc_acks\":%u,\"mc_cmds\":%u,\"mc_reads\":%u,"
        "\"mc_read_done\":%u,\"mc_last_caller\":\"0x%08X\",\"mc_aborts\":%u,\"mc_abort_state\":%u,"
        "\"mc_abort_ctrl\":\"0x%04X\",\"mc_max_state\":%u,\"tx_writes\":%u,\"tx_gated\":%u,"
        "\"last_ctrl_on_tx\":\"0x%04X\"}",
        id, sio_peek_stat(), sio_peek_ctrl(), sio_peek_rx_data(), sio_get_pad_buttons() & 0xFFFFu,
        sio_get_mc_probe_count(), sio_get_mc_ack_count(), sio_get_mc_cmd_count(), sio_get_mc_read_count(),
        sio_get_mc_read_done(), sio_get_mc_last_caller(), sio_get_mc_abort_count(), sio_get_mc_abort_state(),
        sio_get_mc_abort_ctrl() & 0xFFFFu, sio_get_mc_max_state(), sio_get_tx_writes(), sio_get_tx_gated(),
        sio_get_last_ctrl_on_tx() & 0xFFFFu);
}

void handle_pace_state(int id, const char *)
{
    // Zeroed first, so a slot the port leaves alone prints as 0. The slots are known by position
    // only; 0, 1, 11 and 15 are not reported.
    uint64_t p[16] = {};
    sio_get_pace_state(p);
    // The model name, the quantum and the two cross_device counts are constants in the text and do
    // not come from p.
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"sio_model\":\"cycle_paced\",\"sio_quantum_cycles\":64,\"timing_active\":%u,"
        "\"shift_active\":%llu,\"shift_remaining\":%llu,\"tx_buffered\":%llu,\"ack_active\":%llu,"
        "\"ack_remaining\":%llu,\"bus_owner\":\"%s\",\"bus_byte_index\":%llu,\"tx_writes_buffered\":%llu,"
        "\"tx_writes_dropped_busy\":%llu,\"tx_writes_dropped_cross_device\":0,\"tx_buffer_promoted\":%llu,"
        "\"tx_buffer_promoted_during_card\":%llu,\"pad_byte_processed_in_card_data\":%llu,"
        "\"cross_device_pad_during_card\":0}",
        id, g_sio_timing_active, (unsigned long long)p[2], (unsigned long long)p[3], (unsigned long long)p[4],
        (unsigned long long)p[5], (unsigned long long)p[6], bus_owner_name(p[7]), (unsigned long long)p[8],
        (unsigned long long)p[9], (unsigned long long)p[10], (unsigned long long)p[12], (unsigned long long)p[13],
        (unsigned long long)p[14]);
}

void handle_sio_burst_stats(int id, const char *)
{
    // A fixed reply: no counter is read, and id is the only part that varies.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"calls\":0,\"iters_total\":0,\"iter_max\":0,\"break_idle\":0,"
                          "\"break_mode_clear\":0,\"break_capped\":0,\"fires_in_burst\":0,\"last_iters\":0,"
                          "\"last_break_reason\":\"n/a\"}",
                          id);
}

void handle_sio_arm_audit(int id, const char *)
{
    SioArmAuditSet a{};
    sio_get_card_arm_audit(&a);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"countdown_after_last_card\":%d,\"by_device\":{", id,
                          sio_get_card_arm_countdown_after());
    // devs and names go together by index, so an added device needs an entry in both and a larger
    // loop bound.
    const SioArmAudit *devs[3] = {&a.card, &a.pad, &a.none};
    static const char *const names[3] = {"card", "pad", "none"};
    Pieces out;
    for (int i = 0; i < 3; i++) {
        const SioArmAudit &d = *devs[i];
        // by_device is an object, so each piece is a key with its value. The temporary string
        // lives until the end of the full expression, which keeps its c_str() valid during the
        // call.
        out.entry(fmt("\"%s\":{\"tx_total\":%u,\"armed\":%u,\"no_ack\":%u,\"no_ackirqen\":%u,\"ctrl_last\":\"0x%04X\","
                      "\"stat_pre_last\":\"0x%04X\",\"stat_post_last\":\"0x%04X\"}",
                      names[i], d.tx_total, d.armed, d.no_ack, d.no_ackirqen, d.last_ctrl, d.stat_before, d.stat_after)
                      .c_str());
    }
    // Closes by_device and then the reply itself.
    debug_server_send_line("}}");
}

void handle_sio_trace(int id, const char *request)
{
    const SioByteRecord *ring = nullptr;
    uint32_t index = 0;
    const uint32_t total = sio_get_trace(&ring, &index);
    // The first limit keeps n within the ring, the second within what has been recorded. An empty
    // trace therefore gives n = 0 even though the clamp starts at 1.
    uint64_t n = uint64_t(debug_clamp(json_get_int(request, "count", 64), 1, int(SIO_TRACE_SIZE)));
    if (n > total) n = total;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"count\":%llu,\"entries\":[", id, total,
                          (unsigned long long)n);
    Pieces out;
    // index is taken as the slot after the newest record, and stepping back n slots finds the
    // oldest one wanted. Adding the ring size before subtracting avoids unsigned wrap. In a ring
    // of 8 with index 2 and n 3, the slots read are 7, 0 and 1.
    for (uint64_t k = 0; k < n; k++) out.entry(byte_json(ring[(index + SIO_TRACE_SIZE - n + k) % SIO_TRACE_SIZE]).c_str());
    debug_server_send_line("]}");
}

void handle_sio_trace_window(int id, const char *request)
{
    // The default of -1 makes a missing seq look like a negative one, and both are refused.
    const int seq = json_get_int(request, "seq", -1);
    if (seq < 0) return debug_server_send_error(id, "missing seq");
    const SioByteRecord *ring = nullptr;
    // The write position isn't needed here, as the slot follows from the byte's number.
    const uint32_t total = sio_get_trace(&ring, nullptr);
    // the port numbers its bytes from 1: byte s sits at (s - 1) mod the size
    const uint64_t oldest = total == 0 ? 0 : total > SIO_TRACE_SIZE ? uint64_t(total) - SIO_TRACE_SIZE + 1 : 1;
    uint64_t lo, hi;
    window_bounds(uint64_t(seq), json_get_int(request, "before", 8), json_get_int(request, "after", 16), &lo, &hi);
    // Trims the window to the bytes still held. With a ring of 8 and a total of 20 the oldest is
    // 20 - 8 + 1 = 13, so a request for 4 to 28 becomes 13 to 20.
    if (lo < oldest) lo = oldest;
    if (hi > total) hi = total;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"oldest\":%llu,\"seq\":%d,\"entries\":[", id, total,
                          (unsigned long long)oldest, seq);
    Pieces out;
    // The test on total matters for an empty trace: both bounds can then be 0, and s - 1 would
    // wrap and index a slot that holds nothing.
    for (uint64_t s = lo; total && s <= hi; s++) {
        const SioByteRecord &e = ring[(s - 1) % SIO_TRACE_SIZE];
        // Checks that the slot really holds byte s before printing it.
        if (e.seq == uint32_t(s)) out.entry(byte_json(e).c_str());
    }
    debug_server_send_fmt("],\"emitted\":%llu}", (unsigned long long)out.emitted);
}

void handle_sio_pc_trace(int id, const char *)
{
    // The list is always empty here; no trace is read, and count or other options are ignored.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[", id);
    debug_server_send_line("]}");
}

void handle_sio_pc_window(int id, const char *request)
{
    // The argument is still required and echoed back, although the list that follows is fixed and
    // empty.
    const int byte_seq = json_get_int(request, "byte_seq", -1);
    if (byte_seq < 0) return debug_server_send_error(id, "missing byte_seq");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"byte_seq\":%d,\"entries\":[", id,
                          byte_seq);
    debug_server_send_line("],\"emitted\":0}");
}

void handle_chain_trace(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[]}", id);
}

void handle_sio_ctrl_reg_trace(int id, const char *request)
{
    const uint64_t total = s_ctrl_seq, avail = total < kCtrlRing ? total : kCtrlRing;
    // The lower limit is 0 here, unlike the byte trace, so a count of 0 asks for the totals alone.
    uint64_t n = uint64_t(debug_clamp(json_get_int(request, "count", 200), 0, int(kCtrlRing)));
    if (n > avail) n = avail;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id,
                          (unsigned long long)total, (unsigned long long)avail);
    Pieces out;
    // Records are numbered from 0. With a total of 70000 and a count of 200 this lists 69800 to
    // 69999, starting in slot 69800 - 65536 = 4264.
    for (uint64_t s = total - n; s < total; s++) out.entry(ctrl_json(s_ctrl_ring[s % kCtrlRing]).c_str());
    debug_server_send_line("]}");
}

void handle_sio_ctrl_reg_window(int id, const char *request)
{
    const int byte_seq = json_get_int(request, "byte_seq", -1);
    if (byte_seq < 0) return debug_server_send_error(id, "missing byte_seq");
    const uint64_t total = s_ctrl_seq, avail = total < kCtrlRing ? total : kCtrlRing;
    uint64_t lo, hi;
    window_bounds(uint64_t(byte_seq), json_get_int(request, "before", 8), json_get_int(request, "after", 16), &lo, &hi);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"byte_seq\":%d,\"entries\":[",
                          id, (unsigned long long)total, (unsigned long long)avail, byte_seq);
    Pieces out;
    // The ring is ordered by record number, not by byte number, so the whole of it is scanned for
    // records whose byte_seq falls in the window.
    for (uint64_t s = total - avail; s < total; s++) {
        const CtrlRegRecord &e = s_ctrl_ring[s % kCtrlRing];
        if (e.byte_seq >= lo && e.byte_seq <= hi) out.entry(ctrl_json(e).c_str());
    }
    debug_server_send_fmt("],\"emitted\":%llu}", (unsigned long long)out.emitted);
}

void handle_sio_ctrl_reg_clear(int id, const char *)
{
    // Ring and counter are cleared together. The listings work out what is available from the
    // counter alone, so resetting it is what empties them.
    memset(s_ctrl_ring, 0, sizeof s_ctrl_ring);
    s_ctrl_seq = 0;
    send_plain(id);
}

void handle_sio_irq_dump(int id, const char *request)
{
    const SioIrqRecord *ring = nullptr;
    uint32_t index = 0;
    const uint32_t total = sio_get_irq_ring(&ring, &index);
    uint64_t n = uint64_t(debug_clamp(json_get_int(request, "count", 64), 1, int(SIO_IRQ_RING_SIZE)));
    if (n > total) n = total;
    // The source filter applies after the newest n records are chosen. With 64 looked at and 10 of
    // them from the wanted source, shown is 64 and emitted is 10.
    const int src = json_get_int(request, "src", -1);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"shown\":%llu,\"src_filter\":%d,\"entries\":[", id,
                          total, (unsigned long long)n, src);
    Pieces out;
    for (uint64_t k = 0; k < n; k++) {
        const SioIrqRecord &e = ring[(index + SIO_IRQ_RING_SIZE - n + k) % SIO_IRQ_RING_SIZE];
        if (src < 0 || e.source == uint32_t(src)) out.entry(irq_json(e).c_str());
    }
    debug_server_send_fmt("],\"emitted\":%llu}", (unsigned long long)out.emitted);
}

void handle_sio_irq_window(int id, const char *request)
{
    const int byte_seq = json_get_int(request, "byte_seq", -1);
    if (byte_seq < 0) return debug_server_send_error(id, "missing byte_seq");
    const int src = json_get_int(request, "src", -1);
    const SioIrqRecord *ring = nullptr;
    uint32_t index = 0;
    const uint32_t total = sio_get_irq_ring(&ring, &index);
    const uint64_t avail = total < SIO_IRQ_RING_SIZE ? total : SIO_IRQ_RING_SIZE;
    uint64_t lo, hi;
    window_bounds(uint64_t(byte_seq), json_get_int(request, "before", 8), json_get_int(request, "after", 16), &lo, &hi);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"available\":%llu,\"byte_seq\":%d,\"src_filter\":%d,"
                          "\"entries\":[",
                          id, total, (unsigned long long)avail, byte_seq, src);
    Pieces out;
    // Scans all the interrupts still held, oldest first, because byte_seq gives no direct way to a
    // slot. The reply's available is this scan length; emitted counts what passed both filters.
    for (uint64_t k = 0; k < avail; k++) {
        const SioIrqRecord &e = ring[(index + SIO_IRQ_RING_SIZE - avail + k) % SIO_IRQ_RING_SIZE];
        if (e.byte_seq < lo || e.byte_seq > hi) continue;
        if (src >= 0 && e.source != uint32_t(src)) continue;
        out.entry(irq_json(e).c_str());
    }
    debug_server_send_fmt("],\"emitted\":%llu}", (unsigned long long)out.emitted);
}

void handle_mc_status(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 4096)) return;
    for (uint32_t slot = 0; slot < 2; slot++) {
        // Starts as null, and a path that is still null after the call is shown as an empty
        // string.
        const char *path = nullptr;
        uint8_t magic[2] = {0, 0};
        int present = 0, dirty = 0;
        memcard_debug_info(slot, &path, magic, &present, &dirty);
        char cut[1024];
        // Cuts a path to 1023 characters, which bounds what each slot can add to the 4096-byte
        // reply.
        snprintf(cut, sizeof cut, "%s", path ? path : "");
        char shown[3];
        for (int i = 0; i < 2; i++) shown[i] = magic[i] >= 32 && magic[i] <= 126 ? char(magic[i]) : '?';
        shown[2] = 0;
        r.add(",\"slot%u\":{\"present\":%s,\"dirty\":%s,\"path\":", slot, present ? "true" : "false",
              dirty ? "true" : "false");
        r.add_string(cut);
        r.add(",\"magic\":");
        r.add_string(shown);
        r.add(",\"magic_hex\":\"%02X%02X\",\"flush_result\":%d}", magic[0], magic[1], memcard_last_flush_result(slot));
    }
    r.send();
}

void handle_card_buffer_dump(int id, const char *request)
{
    const int slot = json_get_int(request, "slot", 0);
    if (slot < 0 || slot > 1) return debug_server_send_error(id, "bad slot");
    // A negative offset turns into a very large unsigned number, so the single comparison below
    // refuses it too: -1 becomes 4294967295.
    const uint32_t offset = uint32_t(json_get_int(request, "offset", 0));
    if (offset > kMemcardBytes) return debug_server_send_error(id, "bad offset");
    const int len = json_get_int(request, "len", 256);
    if (len < 1) return debug_server_send_error(id, "bad len");
    // Compares len with the room left instead of adding it to offset, which can't overflow. An
    // offset 16 bytes before the end with a len of 256 gives 16.
    const uint32_t want = uint32_t(len) < kMemcardBytes - offset ? uint32_t(len) : kMemcardBytes - offset;
    std::vector<uint8_t> bytes;
    std::string hex;
    try {
        // At least one element, so data() points at real storage even when offset is exactly the
        // card size and want is 0.
        bytes.resize(want ? want : 1);
        // Two digits a byte. Reserving inside the try block means a lack of memory shows up here
        // as an error reply and not later, while the digits are appended.
        hex.reserve(size_t(want) * 2 + 1);
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "alloc failed");
    }
    const uint32_t got = memcard_debug_read_buffer(uint32_t(slot), offset, want, bytes.data());
    if (got == 0) return debug_server_send_error(id, "slot empty or read failed");
    static const char digits[] = "0123456789abcdef";
    for (uint32_t i = 0; i < got; i++) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    DebugReply r;
    // The digits dominate the reply, so its size is taken from them, with 128 bytes for the other
    // members.
    if (!r.begin(id, hex.size() + 128, "alloc failed")) return;
    r.add(",\"slot\":%d,\"offset\":%u,\"len\":%u,\"hex\":\"", slot, offset, got);
    r.text += hex;
    r.text += '"';
    r.send();
}

void handle_card_trace_dump(int id, const char *request)
{
    int count = json_get_int(request, "count", 200);
    if (count > 65536) count = 65536;
    // Only the presence of an address bound is noted and reported. The addresses are not read, and
    // the entries are fixed and empty.
    const bool filtered = debug_member_present(request, "addr_lo") || debug_member_present(request, "addr_hi");
    DebugReply r;
    if (!r.begin(id, 2u << 20)) return;
    r.add(",\"total\":0,\"count\":%d,\"filtered\":%d,\"entries\":[]", count, filtered ? 1 : 0);
    r.send();
}

// Streams one transaction as an object over many lines, without a leading comma; separating it
// from its neighbours is up to the caller. A null pointer sends nothing.
void emit_card_txn_json(const SioCardTxn *t, int live)
{
    if (!t) return;
    debug_server_send_fmt("{\"txn_seq\":%u,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":\"0x%04X\",\"bytes\":%u,"
                          "\"acks\":%u,\"start_byte_seq\":%u,\"end_byte_seq\":%u,\"start_func\":\"0x%08X\","
                          "\"end_func\":\"0x%08X\",\"end_reason\":\"%s\",\"terminal_state\":%u,\"live\":%s,\"tx\":[",
                          t->seq, t->slot, t->first_cmd, uint16_t(t->sector), t->byte_count, t->ack_count,
                          t->byte_seq_open, t->byte_seq_last, t->func_open, t->func_close,
                          txn_reason_name(live ? 0 : t->reason), t->mc_state_close, live ? "true" : "false");
    // No more than 256 bytes are listed for each direction, though bytes reports the full count: a
    // transaction of 300 shows 300 and lists 256.
    const uint32_t n = t->byte_count < 256 ? t->byte_count : 256;
    for (int side = 0; side < 2; side++) {
        const uint8_t *bytes = side ? t->reply : t->sent;
        for (uint32_t i = 0; i < n; i++) {
            if (i) debug_server_send_line(",");
            debug_server_send_fmt("\"0x%02X\"", bytes[i]);
        }
        // After the sent bytes this closes tx and opens rx; after the replies it closes rx and the
        // object.
        debug_server_send_line(side ? "]}" : "],\"rx\":[");
    }
}

void handle_card_txn_dump(int id, const char *request)
{
    const SioCardTxn *ring = nullptr;
    uint32_t index = 0;
    int open = 0;
    const uint32_t total = sio_get_card_txns(&ring, &index, &open);
    // The total includes a transaction still in progress, so that one is taken off: a total of 9
    // with one open leaves 8 closed.
    const uint32_t closed = open ? total - 1 : total;
    uint64_t n = uint64_t(debug_clamp(json_get_int(request, "count", 16), 1, int(SIO_CARD_TXN_SIZE)));
    if (n > closed) n = closed;
    const int slot = json_get_int(request, "slot", -1);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total_closed\":%u,\"open\":%s,\"slot_filter\":%d,\"count\":%llu,"
                          "\"entries\":[",
                          id, closed, open ? "true" : "false", slot, (unsigned long long)n);
    uint64_t emitted = 0;
    // Pieces takes an entry as one finished text, but a transaction goes out in many lines, so
    // commas and counting are done here. The slot filter comes first so that a skipped transaction
    // leaves no stray comma.
    const auto emit = [&](const SioCardTxn &t, int live) {
        if (slot >= 0 && t.slot != uint32_t(slot)) return;
        if (emitted) debug_server_send_line(",");
        emit_card_txn_json(&t, live);
        emitted++;
    };
    for (uint64_t k = 0; k < n; k++) emit(ring[(index + SIO_CARD_TXN_SIZE - n + k) % SIO_CARD_TXN_SIZE], 0);
    // The live transaction comes last and is not part of count, so emitted can be one more than
    // count.
    if (const SioCardTxn *live = sio_get_card_txn_live()) emit(*live, 1);
    debug_server_send_fmt("],\"emitted\":%llu}", (unsigned long long)emitted);
}

void handle_card_handoff(int id, const char *request)
{
    uint32_t index = 0, total = 0;
    const SioHandoffRecord *ring = sio_get_card_handoff(&index, &total);
    const uint32_t cap = sio_card_handoff_cap();
    const int want = json_get_int(request, "count", 64);
    // A negative count is treated as 0, and 0 gives just the armed state and the total.
    uint64_t n = want < 0 ? 0 : uint64_t(want);
    // The capacity is asked for at run time. If it is 0, n becomes 0 as well and the loop below
    // never reaches the division by cap.
    if (n > cap) n = cap;
    if (n > total) n = total;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"total\":%u,\"count\":%llu,\"entries\":[", id,
                          sio_card_handoff_armed(), total, (unsigned long long)n);
    Pieces out;
    for (uint64_t k = 0; k < n; k++) {
        const SioHandoffRecord &e = ring[(index + cap - n + k) % cap];
        out.entry(fmt("{\"kind\":\"%s\",\"byte\":\"0x%02X\",\"imask\":\"0x%03X\",\"pc\":\"0x%08X\",\"func\":\"0x%08X\","
                      "\"ctrl\":\"0x%04X\",\"stat\":\"0x%04X\",\"card_state\":%u,\"cyc\":%llu}",
                      handoff_kind_name(e.kind), e.value, e.imask, e.store_pc, e.func, e.ctrl, e.stat, e.mc_state,
                      (unsigned long long)e.cycle)
                      .c_str());
    }
    debug_server_send_line("]}");
}

void handle_card_read_summary(int id, const char *)
{
    const CardReadSummary *rec = nullptr;
    const uint32_t count = card_read_summary_get(&rec);
    DebugReply r;
    if (!r.begin(id, 16384)) return;
    r.add(",\"count\":%u,\"cap\":%u,\"entries\":[", count, CARD_READ_SUMMARY_MAX);
    // Stops once fewer than 513 of the 16384 bytes remain, which leaves space for the last entry
    // and the closing. count in the reply is the number of summaries held, not the number printed.
    for (uint32_t i = 0; i < count && r.size() <= 15871; i++) {
        const CardReadSummary &e = rec[i];
        char peek[33];
        // Each call writes two digits and a terminator, and the next call overwrites that
        // terminator. Sixteen bytes fill 32 characters, and the 33rd holds the final one.
        for (int b = 0; b < 16; b++) snprintf(peek + 2 * b, 3, "%02X", e.data[b]);
        r.add("%s{\"seq\":%llu,\"cyc\":%llu,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":%u,\"checksum\":\"0x%02X\","
              "\"data_idx\":%u,\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"dest_ram\":\"0x%08X\","
              "\"data_peek\":\"%s\"}",
              i ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.slot, e.cmd, e.sector, e.checksum,
              e.data_idx, e.func, e.store_pc, e.dest, peek);
    }
    r.add("]");
    r.send();
}

void handle_card_read_summary_reset(int id, const char *)
{
    card_read_summary_reset();
    send_plain(id);
}

void handle_card_data_writes(int id, const char *request)
{
    const CardDataWrite *ring = nullptr;
    uint64_t total = 0;
    uint32_t head = 0;
    const uint32_t avail = card_data_writes_get(&ring, &total, &head);
    // The newest n writes are chosen, at most as many as the ring still holds.
    uint32_t n = uint32_t(debug_clamp(json_get_int(request, "count", 256), 1, int(CARD_DATA_WRITES_SIZE)));
    if (n > avail) n = avail;
    DebugReply r;
    if (!r.begin(id, 65536)) return;
    r.add(",\"total_seq\":%llu,\"avail\":%u,\"count\":%u,\"entries\":[", (unsigned long long)total, avail, n);
    // Stops within 512 bytes of the 65536 reserved. Printing starts from the oldest chosen write,
    // so a listing that reaches the limit loses its newest entries; a smaller count avoids that.
    for (uint32_t k = 0; k < n && r.size() < 0xFE00; k++) {
        const CardDataWrite &e = ring[(head + CARD_DATA_WRITES_SIZE - n + k) % CARD_DATA_WRITES_SIZE];
        r.add("%s{\"seq\":%llu,\"cyc\":%llu,\"addr\":\"0x%08X\",\"value\":\"0x%08X\",\"width\":%u,\"mc_state\":%u,"
              "\"mc_idx\":%u,\"slot\":%u,\"store_pc\":\"0x%08X\",\"func\":\"0x%08X\"}",
              k ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.address, e.value, e.size,
              e.state, e.idx, e.slot, e.store_pc, e.func);
    }
    r.add("]");
    r.send();
}

void handle_card_data_writes_reset(int id, const char *)
{
    card_data_writes_reset();
    send_plain(id);
}

void handle_card_mgr_trace(int id, const char *request)
{
    const uint64_t total = s_mgr_seq, oldest = total > kMgrRing ? total - kMgrRing : 0;
    const uint64_t count = uint64_t(debug_clamp(json_get_int(request, "count", 256), 1, int(kMgrRing)));
    const bool newest_first = json_get_int(request, "newest", 0) != 0;
    const int before = json_get_int(request, "before", -1);
    // before is an exclusive upper end, for paging back through the ring; a negative value or one
    // at or past the total means the newest end. With a total of 1000, before 500 and count 100
    // select records 400 to 499.
    const uint64_t end = before < 0 || uint64_t(before) >= total ? total : uint64_t(before);
    uint64_t start = end > count ? end - count : 0;
    if (start < oldest) start = oldest;
    DebugReply r;
    if (!r.begin(id, size_t(end > start ? end - start : 0) * 688 + 256)) return;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (unsigned long long)total, (unsigned long long)oldest);
    bool first = true;
    for (uint64_t k = 0; k < end - start; k++) {
        // Only the printing order changes, not the selection: in that example newest starts at 499
        // and goes down to 400.
        const uint64_t s = newest_first ? end - 1 - k : start + k;
        const CardMgrRecord &e = s_mgr_ring[s % kMgrRing];
        // A slot whose stored number isn't s holds no such record and is left out, without a
        // comma.
        if (e.seq != s) continue;
        r.add("%s{\"seq\":%llu,\"src\":%u,\"rep\":%u,\"frame\":%u,\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"ra\":\"0x%08X\","
              "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"v0\":\"0x%08X\","
              "\"t0\":\"0x%08X\",\"t1\":\"0x%08X\"",
              first ? "" : ",", (unsigned long long)e.seq, e.src, e.rep, e.frame, e.func, e.pc, e.ra, e.a0, e.a1, e.a2,
              e.a3, e.v0, e.t0, e.t1);
        // Appends the words as members of the same object, each under the name at its index.
        for (uint32_t w = 0; w < kMgrWords; w++) r.add(",\"%s\":\"0x%08X\"", kMgrWordNames[w], e.words[w]);
        r.add("}");
        first = false;
    }
    r.add("]");
    r.send();
}

void handle_card_mgr_clear(int id, const char *)
{
    // The counter has to go back to 0 along with the wiped slots: with a total of 0 the trace
    // selects nothing, so the zeroed records are not listed.
    memset(s_mgr_ring, 0, sizeof s_mgr_ring);
    s_mgr_seq = 0;
    send_plain(id);
}

}  // extern "C"
