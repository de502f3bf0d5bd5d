// CD-ROM commands: the drive's registers and pending work, its timing
// statistics and read bursts, its event trace, command and sector
// histories, the last sector's bytes, DMA channel 3's transfer history and
// per-sector log, the instant-load rate and the warm routes. The drive and
// the DMA controller record all of it; only the clears, the rate, the warm
// route switch and the timing reset change anything.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "core/dma.h"
#include "core/dma_debug.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_debug.h"
#include "diagnostics/debug_cmd_machine.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_server.h"

namespace {

// Reports the CD-ROM drive's state, histories and DMA transfers as JSON, and passes a few settings
// and clears on to the drive. It holds no records of its own. Handlers either build one
// DebugReply, sized from the requested count where a history is listed, or send a header, one line
// per entry and a closing line through debug_server_send_line. Histories are rings addressed by
// sequence number: a handler works out the oldest number still held, walks the window, and checks
// or filters each record before printing it.
const char *trace_kind_name(uint8_t k)
{
    switch (k) {
    case 'A': return "xa_audio";
    case 'C': return "cmd";
    case 'D': return "dma";
    case 'F': return "fire_irq";
    case 'I': return "set_irq";
    case 'N': return "init";
    case 'O': return "overwrite";
    case 'P': return "int1_lost";
    case 'R': return "read";
    case 'S': return "sector";
    case 'W': return "write";
    case 'X': return "xa_unsupported";
    case 'a': return "xa_skip";
    case 'd': return "cdda_sector";
    case 'f': return "irq_masked";
    case 's': return "sector_skip";
    default: return "unknown";
    }
}

const char *command_kind_name(uint8_t k) { return k == 'C' ? "exec" : k == 'Q' ? "queued" : "unknown"; }

// Both bounds are inclusive and a negative one is open: lo 10 with hi -1 accepts frame 10 and
// later. The sign is tested before the cast, which would turn -1 into a huge limit.
bool frame_in(uint32_t frame, int lo, int hi)
{
    return (lo < 0 || frame >= uint32_t(lo)) && (hi < 0 || frame <= uint32_t(hi));
}

// Writes a JSON array of two-digit hexadecimal strings; a length of 0 gives an empty array.
void add_bytes(DebugReply &r, const uint8_t *b, unsigned n)
{
    r.add("[");
    for (unsigned i = 0; i < n; i++) r.add("%s\"0x%02X\"", i ? "," : "", b[i]);
    r.add("]");
}

void add_hex(DebugReply &r, const uint8_t *b, size_t n)
{
    // The string gets its full length first and is then filled in place, two digits a byte: 0x3F
    // becomes 3f.
    std::string h(n * 2, '0');
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; i++) {
        h[2 * i] = kDigits[b[i] >> 4];
        h[2 * i + 1] = kDigits[b[i] & 15];
    }
    r.text += '"';
    r.text += h;
    r.text += '"';
}

// Sequence number of the oldest record a ring can still hold. With 5000 records made and room for
// 4096 it is 904; before the ring has filled it is 0.
uint64_t oldest_of(uint64_t total, uint64_t cap) { return total > cap ? total - cap : 0; }

// A reply whose own text ends with a newline (so its line is followed by an
// empty one).
void send_with_newline(DebugReply &r)
{
    r.text += "}\n";
    debug_server_send_line(r.text.c_str());
}

}  // namespace

extern "C" {

// Works from a single snapshot of the drive, so the members taken from it belong together. The
// reply is built in two calls, and the first ends with a comma because the second continues the
// same object.
void handle_cdrom_state(int id, const char *)
{
    CdromDebugState d{};
    cdrom_debug_snapshot(&d);
    DebugReply r;
    if (!r.begin(id, 2048)) return;
    r.add(",\"seq\":%llu,\"has_disc\":%d,\"index\":%u,\"stat\":\"0x%02X\",\"request\":\"0x%02X\",\"irq_enable\":\"0x%02X\","
          "\"irq_flag\":\"0x%02X\",\"mode\":\"0x%02X\",\"param_count\":%d,\"response_read\":%d,\"response_count\":%d,"
          "\"sector_available\":%d,\"sector_read_pos\":%d,\"sector_size\":%d,\"reading\":%d,\"read_msf\":[%d,%d,%d],"
          "\"read_cmd\":\"0x%02X\",\"read_delay\":%d,\"read_hold_cycles\":0,\"read_hold_events\":0,",
          (unsigned long long)d.trace_seq, cdrom_has_disc(), d.index_reg, d.stat_reg, d.request_reg, d.irq_enable,
          d.irq_flag, d.mode_reg, d.param_count, d.response_read, d.response_count, d.fifo_unread, d.fifo_consumed,
          d.fifo_size, d.reading, d.read_min, d.read_sec, d.read_sect, d.read_cmd, d.read_delay);
    // A pending time that has run out or gone negative is shown as 0, so the unsigned member
    // cannot print a huge number.
    const uint32_t delay = d.pending_cycles <= 0 ? 0u : uint32_t(d.pending_cycles) & 0x7FFFFFFFu;
    r.add("\"int1_pended\":%llu,\"int1_lost\":%llu,\"int1_pending_now\":%u,\"accel_consumer_waits\":%llu,"
          "\"accel_consumer_wait_cycles\":%llu,\"ring_starved\":%llu,\"ring_dropped\":%llu,\"filter_file\":%u,"
          "\"filter_channel\":%u,\"muted\":%u,\"seek_msf\":[%u,%u,%u],"
          "\"pending\":{\"cmd\":\"0x%02X\",\"active\":%d,\"delay\":%u,\"phase\":%d},"
          "\"last_sector\":{\"lba\":%d,\"size\":%d,\"frame\":%d,\"mode\":\"0x%02X\",\"have_raw\":%u},"
          "\"i_stat\":\"0x%08X\"",
          (unsigned long long)d.int1_pended, (unsigned long long)d.int1_lost, unsigned(d.pending_dataready),
          (unsigned long long)d.accel_waits, (unsigned long long)d.accel_wait_cycles,
          (unsigned long long)d.ring_starved, (unsigned long long)d.ring_dropped, d.filter_file, d.filter_channel,
          d.cd_muted, d.seek_min, d.seek_sec, d.seek_sect, d.pending_cmd, d.pending_armed ? 1 : 0, delay,
          d.pending_scheduled, d.last_sector_lba, d.last_sector_size, d.last_sector_frame, d.last_sector_mode,
          d.last_sector_have_raw, uint32_t(d.i_stat));
    r.send();
}

// The reset comes before the statistics are fetched, so a reply to a reset request shows the state
// after it.
void handle_cdrom_timing(int id, const char *request)
{
    if (json_get_int(request, "reset", 0) == 1) cdrom_timing_reset();
    char members[2048];
    cdrom_timing_stats_json(members, sizeof members);
    DebugReply r;
    if (!r.begin(id, 2200)) return;
    // The comma is added only when there are members to follow, which keeps the object valid if
    // the text is empty.
    if (members[0]) r.add(",%s", members);
    send_with_newline(r);
}

// Sends the reply in pieces, so its length is not bound by one buffer; line only has to hold the
// header or a single entry. The tail picks the window first and the sector bounds then thin it
// out.
void handle_cdrom_timing_dump(int id, const char *request)
{
    const int tail = debug_clamp(json_get_int(request, "tail", 1024), 1, int(CDROM_TIMING_RING_SIZE));
    const int lba_lo = json_get_int(request, "lba_lo", -1), lba_hi = json_get_int(request, "lba_hi", -1);
    const uint64_t total = cdrom_timing_total();
    // With a total of 3000 and a tail of 1024 the walk starts at 1976; with fewer records than the
    // tail it starts at 0.
    const uint64_t first = total > uint64_t(tail) ? total - uint64_t(tail) : 0;
    char line[640];
    snprintf(line, sizeof line, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, (unsigned long long)total);
    debug_server_send_line(line);
    // A flag decides the comma, because the first record of the window may be skipped and its
    // number says nothing about what has been sent.
    bool first_entry = true;
    for (uint64_t s = first; s < total; s++) {
        CdromTimingRecord t;
        // A record that can no longer be fetched is passed over without ending the dump.
        if (!cdrom_timing_record(s, &t)) continue;
        if (lba_lo >= 0 && t.lba < lba_lo) continue;
        if (lba_hi >= 0 && t.lba > lba_hi) continue;
        // Bits 0 to 5 are, in order, data, dma, pended, lost, irq_armed and intc_seen. A value of
        // 0x13 sets data, dma and irq_armed.
        const unsigned f = t.flags;
        snprintf(line, sizeof line,
                 "%s{\"seq\":%llu,\"lba\":%d,\"frame\":%u,\"due\":%llu,\"buffer\":%llu,\"irq_arm\":%llu,\"intc\":%llu,"
                 "\"data\":%u,\"dma\":%u,\"pended\":%u,\"lost\":%u,\"irq_armed\":%u,\"intc_seen\":%u}",
                 first_entry ? "" : ",", (unsigned long long)t.seq, t.lba, t.frame, (unsigned long long)t.scheduled,
                 (unsigned long long)t.actual, (unsigned long long)t.armed, (unsigned long long)t.exposed, f & 1,
                 (f >> 1) & 1, (f >> 2) & 1, (f >> 3) & 1, (f >> 4) & 1, (f >> 5) & 1);
        debug_server_send_line(line);
        first_entry = false;
    }
    debug_server_send_line("]}\n");
}

void handle_cdrom_bursts(int id, const char *request)
{
    // The upper limit is also the length of the local array, so the drive is never asked for more
    // bursts than fit.
    const int count = debug_clamp(json_get_int(request, "count", 32), 1, int(CDROM_BURST_RING_SIZE));
    CdromBurst bursts[CDROM_BURST_RING_SIZE];
    const int n = cdrom_get_bursts(bursts, count);
    char line[512];
    snprintf(line, sizeof line, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"instant_max_per_frame\":%d,\"bursts\":[", id,
             (unsigned long long)cdrom_get_burst_total(), cdrom_get_instant_rate());
    debug_server_send_line(line);
    for (int i = 0; i < n; i++) {
        const CdromBurst &b = bursts[i];
        // The frame count includes both ends: a burst from frame 100 to 104 lasts 5 frames.
        snprintf(line, sizeof line,
                 "%s{\"start_frame\":%u,\"end_frame\":%u,\"frames\":%u,\"ms\":%llu,\"sectors\":%u,\"rate\":%u,"
                 "\"divisor\":%u}",
                 i ? "," : "", b.first_frame, b.last_frame, b.last_frame - b.first_frame + 1,
                 (unsigned long long)(b.last_tick - b.first_tick), b.sectors, b.rate, b.divisor);
        debug_server_send_line(line);
    }
    debug_server_send_line("]}\n");
}

void handle_cdrom_instant_rate(int id, const char *request)
{
    const int n = json_get_int(request, "n", 0);
    // Zero, a negative number or a missing n leaves the rate unchanged and turns the command into
    // a query. The reply reads the rate back from the drive, so it shows what is in force.
    if (n > 0) cdrom_set_instant_rate(n);
    DebugReply r;
    if (!r.begin(id, 128)) return;
    r.add(",\"instant_max_per_frame\":%d", cdrom_get_instant_rate());
    send_with_newline(r);
}

void handle_cd_overwrite(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 256)) return;
    r.add(",\"overwrites\":%llu,\"first\":{\"prev_int\":%u,\"new_int\":%u,\"frame\":%u},"
          "\"last\":{\"prev_int\":%u,\"new_int\":%u,\"frame\":%u}",
          (unsigned long long)g_cd_overwrite_count, g_cd_overwrite_first_prev, g_cd_overwrite_first_new,
          g_cd_overwrite_first_frame, g_cd_overwrite_last_prev, g_cd_overwrite_last_new, g_cd_overwrite_last_frame);
    r.send();
}

void handle_warm_cd_route(int id, const char *request)
{
    const int enable = json_get_int(request, "enable", -1);
    // Values other than 0 and 1 leave the switch alone, so the command without an enable member
    // just reads the statistics.
    if (enable == 0 || enable == 1) cdrom_warm_route_set_enabled(enable);
    char members[512];
    cdrom_warm_route_stats_json(members, sizeof members);
    DebugReply r;
    if (!r.begin(id, 640)) return;
    if (members[0]) r.add(",%s", members);
    send_with_newline(r);
}

// Lists events from oldest to newest. The count selects the latest events before the frame bounds
// are applied, so a frame range outside that window gives an empty list even if the ring still
// holds such events.
void handle_cdrom_trace_dump(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 256), 1, int(CDROM_TRACE_RING_SIZE));
    const int lo = json_get_int(request, "frame_lo", -1), hi = json_get_int(request, "frame_hi", -1);
    const CdromTraceRecord *ring = nullptr;
    const uint64_t total = cdrom_debug_get_trace(&ring);
    const uint64_t oldest = oldest_of(total, CDROM_TRACE_RING_SIZE);
    const uint64_t want = total > uint64_t(count) ? total - uint64_t(count) : 0;
    // Allows 640 bytes for each requested entry. The loop stops 384 bytes below this budget, and
    // with the extra 256 passed to begin that again leaves 640 for the entry about to be written.
    const size_t budget = size_t(count) * 640;
    DebugReply r;
    if (!r.begin(id, budget + 256)) return;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (unsigned long long)total, (unsigned long long)oldest);
    uint64_t emitted = 0;
    // Starts at the later of the requested window and the oldest held event, so overwritten
    // sequence numbers are not visited.
    for (uint64_t s = want > oldest ? want : oldest; s < total && r.size() <= budget - 384; s++) {
        const CdromTraceRecord &e = ring[s % CDROM_TRACE_RING_SIZE];
        // A cell whose stored number differs from the one expected holds some other event and is
        // skipped.
        if (e.seq != s || !frame_in(e.frame, lo, hi)) continue;
        r.add("%s{\"seq\":%llu,\"kind\":\"%s\",\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"w\":%u,\"func\":\"0x%08X\","
              "\"pc\":\"0x%08X\",\"frame\":%u,\"i_stat\":\"0x%08X\",\"index\":%u,\"stat\":\"0x%02X\","
              "\"request\":\"0x%02X\",\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\",\"mode\":\"0x%02X\","
              "\"param\":%u,\"resp_read\":%u,\"resp_count\":%u,\"sector_avail\":%u,\"sector_pos\":%u,"
              "\"sector_size\":%u,\"pending_cmd\":\"0x%02X\",\"pending\":%u,\"pending_delay\":%u,\"reading\":%u,"
              "\"read_cmd\":\"0x%02X\",\"read_delay\":%d}",
              emitted ? "," : "", (unsigned long long)e.seq, trace_kind_name(e.kind), e.address, e.value,
              unsigned(e.extra), e.func, e.last_store_pc, e.frame, e.i_stat, e.index_reg, e.stat_reg, e.request_reg,
              e.irq_enable, e.irq_flag, e.mode_reg, e.param_count, e.response_read, e.response_count, e.fifo_unread,
              e.fifo_consumed, e.fifo_size, e.pending_cmd, e.pending_armed, e.pending_cycles, e.reading, e.read_cmd,
              e.read_delay);
        emitted++;
    }
    r.add("],\"emitted\":%llu", (unsigned long long)emitted);
    r.send();
}

void handle_cdrom_trace_clear(int id, const char *)
{
    cdrom_debug_clear_trace();
    debug_reply_members(id, "");
}

// Walks from the newest command back to the oldest. Unlike the trace dump, commands outside the
// frame bounds do not use up the count, so the search goes on through the whole ring until enough
// matches are found.
void handle_cdrom_command_history(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 128), 1, int(CDROM_COMMAND_HISTORY_SIZE));
    const int lo = json_get_int(request, "frame_lo", -1), hi = json_get_int(request, "frame_hi", -1);
    const CdromCommandRecord *ring = nullptr;
    const uint64_t total = cdrom_debug_get_command_history(&ring);
    const uint64_t oldest = oldest_of(total, CDROM_COMMAND_HISTORY_SIZE);
    const size_t budget = size_t(count) * 800;
    DebugReply r;
    if (!r.begin(id, budget + 256)) return;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (unsigned long long)total, (unsigned long long)oldest);
    uint64_t emitted = 0;
    // s stays one above the record being read, so the unsigned counter can stop at oldest without
    // going below zero, and an empty history never enters the loop. The 544 bytes held back plus
    // the 256 added in begin make up one entry's 800.
    for (uint64_t s = total; s > oldest && emitted < uint64_t(count) && r.size() <= budget - 544; s--) {
        const CdromCommandRecord &e = ring[(s - 1) % CDROM_COMMAND_HISTORY_SIZE];
        if (e.seq != s - 1 || !frame_in(e.frame, lo, hi)) continue;
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"kind\":\"%s\",\"cmd\":\"0x%02X\",\"param_count\":%u,"
              "\"params\":",
              emitted ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.frame,
              command_kind_name(e.kind), e.cmd, e.param_count);
        // At most 16 bytes are listed, while param_count shows the recorded number; the response
        // below is limited in the same way.
        add_bytes(r, e.params, e.param_count < 16 ? e.param_count : 16);
        r.add(",\"stat\":\"0x%02X\",\"request\":\"0x%02X\",\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\","
              "\"mode\":\"0x%02X\",\"seek_msf\":[%u,%u,%u],\"read_msf\":[%u,%u,%u],\"read_cmd\":\"0x%02X\","
              "\"reading\":%u,\"pending_cmd\":\"0x%02X\",\"pending\":%u,\"queued_cmd\":\"0x%02X\",\"queued\":%u,"
              "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"response\":",
              e.stat_reg, e.request_reg, e.irq_enable, e.irq_flag, e.mode_reg, e.seek_min, e.seek_sec, e.seek_sect,
              e.read_min, e.read_sec, e.read_sect, e.read_cmd, e.reading, e.pending_cmd, e.pending_armed,
              e.queued_cmd, e.queued_valid, e.func, e.last_store_pc, e.i_stat);
        add_bytes(r, e.response, e.response_count < 16 ? e.response_count : 16);
        r.add("}");
        emitted++;
    }
    r.add("],\"emitted\":%llu", (unsigned long long)emitted);
    r.send();
}

void handle_cdrom_command_history_clear(int id, const char *)
{
    cdrom_debug_clear_command_history();
    debug_reply_members(id, "");
}

// Lists sectors from newest to oldest, optionally just those of one lba. Repeated reads of the
// same sector appear as separate entries, and sectors that do not match do not count towards the
// limit.
void handle_cdrom_sector_history(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 64), 1, int(CDROM_SECTOR_HISTORY_SIZE));
    uint32_t lba = 0;
    // Whether lba was given is kept separately, because 0 is a valid sector to ask for.
    const bool has_lba = debug_member_addr(request, "lba", &lba);
    const CdromSectorRecord *ring = nullptr;
    const uint64_t total = cdrom_debug_get_sector_history(&ring);
    const uint64_t oldest = oldest_of(total, CDROM_SECTOR_HISTORY_SIZE);
    const size_t budget = size_t(count) * 760;
    DebugReply r;
    if (!r.begin(id, budget + 256)) return;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (unsigned long long)total, (unsigned long long)oldest);
    uint64_t emitted = 0;
    for (uint64_t s = total; s > oldest && emitted < uint64_t(count) && r.size() <= budget - 504; s--) {
        const CdromSectorRecord &e = ring[(s - 1) % CDROM_SECTOR_HISTORY_SIZE];
        if (e.seq != s - 1 || (has_lba && uint32_t(e.lba) != lba)) continue;
        // The recorded length may exceed what an entry can store, so the smaller of the two
        // governs both bytes_len and the hexadecimal text.
        const unsigned kept = e.captured < CDROM_SECTOR_HISTORY_BYTES ? e.captured : CDROM_SECTOR_HISTORY_BYTES;
        r.add("%s{\"seq\":%llu,\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u,"
              "\"raw_mode\":%u,\"xa_file\":%u,\"xa_channel\":%u,\"xa_submode\":\"0x%02X\",\"xa_coding\":\"0x%02X\","
              "\"data_delivered\":%u,\"xa_audio_delivered\":%u,\"skip_reason\":%u,\"bytes_len\":%u,\"hex\":",
              emitted ? "," : "", (unsigned long long)e.seq, e.lba, e.size, e.frame, e.mode_reg, e.have_raw,
              e.raw_mode, e.file, e.channel, e.submode, e.coding, e.delivered ? 1u : 0u, e.played_xa ? 1u : 0u,
              // the drive keeps no reason apart from the delivery flags
              (e.delivered || e.played_xa) ? 0u : 1u, kept);
        add_hex(r, e.bytes, kept);
        r.add("}");
        emitted++;
    }
    r.add("],\"emitted\":%llu", (unsigned long long)emitted);
    r.send();
}

void handle_cdrom_sector_history_clear(int id, const char *)
{
    cdrom_debug_clear_sector_history();
    debug_reply_members(id, "");
}

// Copies part of the most recent sector. The current member describes the drive's read position
// and last the sector itself, both filled by the same call that copies the bytes.
void handle_cdrom_sector_dump(int id, const char *request)
{
    int offset = json_get_int(request, "offset", 0);
    if (offset < 0) offset = 0;
    const int len = debug_clamp(json_get_int(request, "len", 128), 1, 2340);
    std::vector<uint8_t> bytes;
    // A failed allocation is turned into an error reply, so the exception does not leave this
    // C-linkage function.
    try {
        bytes.resize(size_t(len));
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "oom");
    }
    CdromLastSectorInfo info{};
    uint32_t copied = cdrom_debug_copy_last_sector(uint32_t(offset), uint32_t(len), bytes.data(), &info);
    // Without a sector, or with an offset at or past its end, nothing is shown: for a size of
    // 2048, offset 2048 gives len 0 and an empty hex string.
    if (info.size <= 0 || offset >= info.size) copied = 0;
    DebugReply r;
    // Each byte takes two digits; the other 512 bytes are for the members around them.
    if (!r.begin(id, size_t(len) * 2 + 512)) return;
    r.add(",\"current\":{\"available\":%d,\"read_pos\":%d,\"size\":%d},"
          "\"last\":{\"lba\":%d,\"size\":%d,\"frame\":%d,\"mode\":\"0x%02X\",\"have_raw\":%u},\"offset\":%d,\"len\":%u,"
          "\"hex\":",
          info.fifo_unread, info.fifo_consumed, info.fifo_size, info.lba, info.size, info.frame, info.mode,
          info.have_raw, offset, copied);
    add_hex(r, bytes.data(), copied);
    r.send();
}

// Sends log entries line by line from oldest to newest. The header goes out before filtering, so
// its count is the size of the window examined and not the number of entries that follow.
void handle_cd_read_log(int id, const char *request)
{
    const int tail = json_get_int(request, "tail", 256);
    const int lba_lo = json_get_int(request, "lba_lo", -1), lba_hi = json_get_int(request, "lba_hi", -1);
    const int max_entries = json_get_int(request, "max_entries", 65536);
    const uint64_t total = cd_dma_log_get_total();
    // The window covers at most the last 65536 entries. A negative tail keeps that whole window, a
    // tail of 0 empties it, and a tail larger than the window has no effect.
    uint64_t count = total < 65536 ? total : 65536;
    if (tail >= 0 && uint64_t(tail) < count) count = uint64_t(tail);
    char line[256];
    snprintf(line, sizeof line, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%llu,\"entries\":[", id,
             (unsigned long long)total, (unsigned long long)count);
    debug_server_send_line(line);
    int listed = 0;
    // max_entries limits what is sent, not what is examined, so entries rejected by the filters do
    // not count. Zero or a negative value sends none.
    for (uint64_t i = total - count; i < total && listed < max_entries; i++) {
        int32_t lba;
        uint32_t dest, size;
        cd_dma_log_get_entry(uint32_t(i), &lba, &dest, &size);
        // Entries with a negative lba are left out even when no bounds are given.
        if (lba < 0) continue;
        if (lba_lo >= 0 && lba < lba_lo) continue;
        if (lba_hi >= 0 && lba > lba_hi) continue;
        snprintf(line, sizeof line, "%s{\"lba\":%d,\"dest\":\"0x%08X\",\"size\":%u}", listed ? "," : "", lba, dest,
                 size);
        debug_server_send_line(line);
        // Raised only after an entry is sent, so it serves both as the limit's counter and as the
        // sign that the next entry needs a comma.
        listed++;
    }
    debug_server_send_line("]}\n");
}

// Lists transfers from oldest to newest. By default the search begins at the oldest held record;
// with newest set it begins count records before the end, so 8192 held and a count of 256 start at
// position 7936. The frame bounds apply after that choice.
void handle_dma_cdrom_history(int id, const char *request)
{
    const int count = debug_clamp(json_get_int(request, "count", 256), 1, 8192);
    const int lo = json_get_int(request, "frame_lo", -1), hi = json_get_int(request, "frame_hi", -1);
    const int newest = json_get_int(request, "newest", 0);
    std::vector<CdromDmaHistoryEntry> held;
    try {
        // The whole history is copied whatever the count, because the frame bounds may select
        // records anywhere in it. The vector keeps this large copy off the stack.
        held.resize(8192);
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "oom");
    }
    const uint32_t n = dma_debug_get_cdrom_history(held.data(), 8192);
    const uint64_t total = dma_debug_cdrom_history_total();
    const uint64_t oldest = oldest_of(total, 8192);
    // Sized like the other histories: stopping 896 below the budget, with 256 more in begin,
    // leaves the 1152 bytes allowed for one entry.
    const size_t budget = size_t(count) * 1152;
    DebugReply r;
    if (!r.begin(id, budget + 256)) return;
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (unsigned long long)total, (unsigned long long)oldest);
    // held[0] is record `oldest`
    const uint32_t start = newest && n > uint32_t(count) ? n - uint32_t(count) : 0;
    uint64_t emitted = 0;
    for (uint32_t i = start; i < n && emitted < uint64_t(count) && r.size() <= budget - 896; i++) {
        const CdromDmaHistoryEntry &e = held[i];
        if (!frame_in(e.frame, lo, hi)) continue;
        const CdromDebugState &d = e.drive;
        r.add("%s{\"seq\":%llu,\"frame_start\":%u,\"frame_end\":%u,\"start_addr\":\"0x%08X\",\"final_addr\":\"0x%08X\","
              "\"requested_words\":%u,\"moved_words\":%u,\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"dpcr\":\"0x%08X\","
              "\"dicr_start\":\"0x%08X\",\"dicr_end\":\"0x%08X\",\"i_stat_start\":\"0x%08X\",\"i_stat_end\":\"0x%08X\","
              "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"lba\":%d,\"sector_size\":%d,\"sector_read_pos_start\":%d,",
              emitted ? "," : "", (unsigned long long)e.seq, e.frame, e.frame, e.start_addr, e.cur_addr,
              e.words_requested, e.words_moved, e.bcr, e.chcr, e.dpcr_start, e.dicr_start, e.dicr_end, e.istat_start,
              e.istat_end, e.func, e.last_store_pc, d.last_sector_lba, d.fifo_size, d.fifo_consumed);
        // the drive is recorded at the transfer's start only: the end is
        // where the moved words leave the read position
        r.add("\"sector_read_pos_end\":%d,\"mode\":\"0x%02X\",\"sector_available_start\":%d,"
              "\"sector_available_end\":%d,\"completed\":%u,\"first_words\":",
              d.fifo_consumed + int32_t(e.words_moved * 4), d.mode_reg, d.fifo_unread,
              d.fifo_size > d.fifo_consumed + int32_t(e.words_moved * 4) ? 1 : 0, unsigned(e.completed));
        r.text += '[';
        // The same limit serves both word lists. A transfer that moved 5 words shows 5 in each,
        // and one that moved 512 shows 16 in each.
        const unsigned words = e.words_moved < 16 ? e.words_moved : 16;
        for (unsigned k = 0; k < words; k++) r.add("%s\"0x%08X\"", k ? "," : "", e.first_words[k]);
        r.add("],\"last_words\":[");
        for (unsigned k = 0; k < words; k++) r.add("%s\"0x%08X\"", k ? "," : "", e.last_words[k]);
        r.add("]}");
        emitted++;
    }
    r.add("],\"emitted\":%llu", (unsigned long long)emitted);
    r.send();
}

}  // extern "C"
