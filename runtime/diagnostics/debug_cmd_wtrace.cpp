// Commands of the write watch: watchpoints, the range table, the ranged,
// all-writes and transition rings, and the two ring writers of the freeze
// dump.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/debug_wtrace.h"
#include "diagnostics/fd_writer.h"
#include "diagnostics/freeze_watchdog.h"
#include "psx_memory.h"

namespace {

DebugWtraceState &T = g_debug_wtrace;

// Records are numbered from 0 up to total - 1, and a ring keeps the last cap of them. With cap 4
// and total 10 this gives 6, while held gives 4 and newest 9.
uint64_t oldest(uint64_t total, uint64_t cap) { return total >= cap ? total - cap : 0; }
// An empty ring and one holding a single record both give 0, so a client has to look at total to
// tell them apart.
uint64_t newest(uint64_t total) { return total ? total - 1 : 0; }
uint64_t held(uint64_t total, uint64_t cap) { return total < cap ? total : cap; }

void send_ok(int id) { debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id); }

// Index of the i-th held record of a ring with a head: oldest first from
// the start (0 until it wrapped, else the head), newest first from head - 1.
uint32_t walk_index(uint64_t total, uint32_t head, uint32_t cap, uint32_t i, bool newest_first)
{
    // cap is added before the subtraction so that head 0 does not go below zero: with cap 8, head
    // 0 and i 0 the result is 7. The caller keeps i below the held count, which is at most cap.
    // The sum is done in 64 bits, so head + cap cannot wrap.
    if (newest_first) return uint32_t((uint64_t(head) + cap - 1 - i) % cap);
    const uint32_t start = total < cap ? 0 : head;
    // With cap 8, total 10 and head 2, i = 0 gives slot 2 and i = 7 gives 9 % 8 = 1, the slot
    // written last.
    return uint32_t((uint64_t(start) + i) % cap);
}

}  // namespace

// Appends one record as a complete JSON object without a separating comma; callers add the comma
// themselves. The ranged ring's dump passes with_s true and the boot log's dump passes false.
void debug_wtrace_record_json(DebugReply &r, const DebugWriteRecord &e, bool with_s)
{
    r.add("{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"ra\":\"0x%08X\","
          "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"cpu_pc\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\","
          "\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\","
          "\"t0\":\"0x%08X\",\"t1\":\"0x%08X\"",
          (unsigned long long)e.seq, e.addr, e.old, e.new_value, e.ra, e.func, e.pc, e.cpu_pc, e.sp, e.v0, e.v1, e.a0,
          e.a1, e.a2, e.a3, e.t0, e.t1);
    // The text so far leaves the object open, so each branch has to write the closing brace along
    // with frame and w.
    if (with_s)
        r.add(",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"s4\":\"0x%08X\","
              "\"s5\":\"0x%08X\",\"frame\":%u,\"w\":%u,\"dma_ch\":%d}",
              e.s0, e.s1, e.s2, e.s3, e.s4, e.s5, e.frame, e.w, e.dma_ch);
    else
        r.add(",\"frame\":%u,\"w\":%u}", e.frame, e.w);
}

namespace {

// Reads a lo/hi pair for the commands that change the range table. On failure it has already sent
// the error reply, so the caller must return without sending another. On success both bounds have
// their top three bits cleared, so 0x80010000 and 0xA0010000 both become 0x00010000.
bool range_members(int id, const char *request, uint32_t *lo, uint32_t *hi)
{
    if (!debug_member_addr(request, "lo", lo)) {
        debug_server_send_error(id, "missing lo");
        return false;
    }
    if (!debug_member_addr(request, "hi", hi)) {
        debug_server_send_error(id, "missing hi");
        return false;
    }
    *lo &= 0x1FFFFFFFu;
    *hi &= 0x1FFFFFFFu;
    return true;
}

}  // namespace

extern "C" {

// Takes the first free slot. Duplicates are not looked for: watching an address twice uses two
// slots, and each handle_unwatch call releases one of them.
void handle_watch(int id, const char *request)
{
    uint32_t addr;
    // The send functions return void, and C++ lets a void function return such a call, so reply
    // and exit fit in one statement here and in the handlers below.
    if (!debug_member_addr(request, "addr", &addr)) return debug_server_send_error(id, "missing addr");
    for (unsigned i = 0; i < DEBUG_WATCH_SLOTS; i++) {
        DebugWatchpoint &w = T.watch[i];
        if (w.active) continue;
        w.addr = addr;
        // The current byte becomes the starting value before the slot is marked active, so the
        // slot does not go live with a value left over from its previous use.
        w.last = psx_read_byte(addr);
        w.active = 1;
        // Each handler that changes a watchpoint or the armed ranges calls this after the change
        // and before the reply.
        debug_wtrace_rewatch();
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%u,\"addr\":\"0x%08X\"}", id, i, addr);
    }
    debug_server_send_error(id, "all watchpoint slots full (max 8)");
}

void handle_unwatch(int id, const char *request)
{
    uint32_t addr;
    if (!debug_member_addr(request, "addr", &addr)) return debug_server_send_error(id, "missing addr");
    // Slots are freed in place and not compacted, so the slot numbers of the other watchpoints
    // stay as they were reported. The range table behaves differently, see handle_wtrace_disarm.
    for (DebugWatchpoint &w : T.watch) {
        if (!w.active || w.addr != addr) continue;
        w.active = 0;
        debug_wtrace_rewatch();
        return send_ok(id);
    }
    debug_server_send_error(id, "watchpoint not found");
}

// Appends a range to the table. range_count is both the number of live ranges and the index of the
// next free entry.
void handle_wtrace_arm(int id, const char *request)
{
    // A full table is reported before the members are read, so this error wins over a missing lo
    // or hi.
    if (T.range_count >= int(DEBUG_WTRACE_RANGES)) return debug_server_send_error(id, "max ranges reached (64)");
    uint32_t lo, hi;
    if (!range_members(id, request, &lo, &hi)) return;
    // The slot sent back is a position, not a lasting handle: disarming a lower slot shifts it
    // down by one.
    const int slot = T.range_count++;
    T.ranges[slot] = DebugRange{lo, hi};
    debug_wtrace_rewatch();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, slot, lo, hi);
}

void handle_wtrace_disarm(int id, const char *request)
{
    const int slot = json_get_int(request, "slot", -1);
    // A request without slot gets the default -1 and is refused here. The check also keeps the
    // element count of the move below from going negative.
    if (slot < 0 || slot >= T.range_count) return debug_server_send_error(id, "invalid slot");
    // Closes the gap so live ranges stay contiguous from 0. With 5 ranges and slot 1, 5 - 1 - 1 =
    // 3 entries move down and old slot 2 becomes slot 1; for the last slot nothing moves. Source
    // and destination overlap, hence memmove.
    memmove(T.ranges + slot, T.ranges + slot + 1, size_t(T.range_count - slot - 1) * sizeof(DebugRange));
    T.range_count--;
    debug_wtrace_rewatch();
    send_ok(id);
}

void handle_wtrace_disarm_all(int id, const char *)
{
    // The entries keep their old contents; the count alone decides which ones are live.
    T.range_count = 0;
    debug_wtrace_rewatch();
    send_ok(id);
}

// Replaces the whole table with one range, dropping whatever handle_wtrace_arm had added.
void handle_wtrace_range(int id, const char *request)
{
    uint32_t lo, hi;
    if (!range_members(id, request, &lo, &hi)) return;
    T.ranges[0] = DebugRange{lo, hi};
    // Equal bounds turn the range trace off. They are compared after masking, so lo 0x80001000
    // with hi 0x00001000 also empties the table.
    T.range_count = lo == hi ? 0 : 1;
    debug_wtrace_rewatch();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, lo, hi);
}

void handle_wtrace_ranges(int id, const char *)
{
    DebugReply r;
    // One entry takes at most 48 characters with a two-digit slot and its comma, so 64 per range
    // leaves room, and the other 64 cover the text around the list.
    if (!r.begin(id, size_t(T.range_count) * 64 + 64)) return;
    r.add(",\"count\":%d,\"ranges\":[", T.range_count);
    for (int i = 0; i < T.range_count; i++)
        r.add("%s{\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", i ? "," : "", i, T.ranges[i].lo, T.ranges[i].hi);
    r.add("]");
    r.send();
}

// Lists records of the ranged ring that pass the address, pc and frame filters. count limits the
// records emitted, not those examined, so a narrow filter may walk the whole ring.
void handle_wtrace_dump(int id, const char *request)
{
    if (!T.ring) return debug_server_send_error(id, "trace not initialized");
    uint32_t alo, ahi;
    debug_member_addr_filter(request, &alo, &ahi);
    // The default upper bound is one past the largest masked address, 0x1FFFFFFF, so giving pc_lo
    // alone leaves the top open. The raw values are kept apart because the reply shows the bounds
    // before masking.
    uint32_t pc_lo = 0, pc_hi = 0x20000000u, pc_lo_raw = 0, pc_hi_raw = 0xFFFFFFFFu;
    const bool lo_given = debug_member_addr(request, "pc_lo", &pc_lo_raw);
    const bool hi_given = debug_member_addr(request, "pc_hi", &pc_hi_raw);
    const bool pc_on = lo_given || hi_given;
    if (lo_given) pc_lo = pc_lo_raw & 0x1FFFFFFFu;
    if (hi_given) pc_hi = pc_hi_raw & 0x1FFFFFFFu;
    // -1 means no bound on that side. Both frame bounds are inclusive, unlike the upper address
    // and pc bounds, which are exclusive.
    const int frame_lo = json_get_int(request, "frame_lo", -1), frame_hi = json_get_int(request, "frame_hi", -1);
    const int count = debug_clamp(json_get_int(request, "count", 256), 1, 2048);
    const bool newest_first = json_get_int(request, "newest", 0) != 0;
    const uint64_t total = T.seq;
    const uint32_t avail = uint32_t(held(total, DEBUG_WTRACE_RING));
    // Budget of 512 bytes per requested entry. The loop below stops at this size as well as at
    // count, so emitted is the figure to trust for the length of the list.
    const size_t limit = size_t(count) * 512;
    DebugReply r;
    if (!r.begin(id, limit + 256)) return;
    r.add(",\"total\":%llu,\"available\":%u,\"pc_lo\":\"0x%08X\",\"pc_hi\":\"0x%08X\",\"entries\":[",
          (unsigned long long)total, avail, lo_given ? pc_lo_raw : 0u, pc_hi_raw);
    unsigned emitted = 0;
    for (uint32_t i = 0; i < avail && emitted < unsigned(count) && r.size() < limit; i++) {
        const DebugWriteRecord &e = T.ring[walk_index(total, T.head, DEBUG_WTRACE_RING, i, newest_first)];
        if (e.addr < alo || e.addr >= ahi) continue;
        // Once either pc bound is given, records with pc 0 are dropped even if the range starts at
        // 0; without a bound they are listed. The masked pc is compared, so 0x80012340 is tested
        // as 0x00012340.
        if (pc_on && (e.pc == 0 || (e.pc & 0x1FFFFFFFu) < pc_lo || (e.pc & 0x1FFFFFFFu) >= pc_hi)) continue;
        if (frame_lo >= 0 && e.frame < uint32_t(frame_lo)) continue;
        if (frame_hi >= 0 && e.frame > uint32_t(frame_hi)) continue;
        // Tests the old value, so the first emitted record gets no comma even when earlier ones
        // were filtered out.
        if (emitted++) r.add(",");
        debug_wtrace_record_json(r, e, true);
    }
    r.add("],\"emitted\":%u", emitted);
    r.send();
}

// total counts records since the last reset, including those already overwritten. The command also
// answers when the ring was never allocated.
void handle_wtrace_stats(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,"
                          "\"newest_seq\":%llu,\"ranges\":%d}",
                          id, (unsigned long long)T.seq, DEBUG_WTRACE_RING,
                          (unsigned long long)oldest(T.seq, DEBUG_WTRACE_RING), (unsigned long long)newest(T.seq),
                          T.range_count);
}

void handle_wtrace_reset(int id, const char *)
{
    // Counter and head go back together, since walk_index derives the oldest slot from both. The
    // armed ranges stay, so no rewatch is needed.
    T.seq = 0;
    T.head = 0;
    if (T.ring) memset(T.ring, 0, DEBUG_WTRACE_RING * sizeof(DebugWriteRecord));
    send_ok(id);
}

// Same walk as handle_wtrace_dump over the all-writes ring, which has its own counter and head. It
// filters by address alone and its shorter records get 200 bytes each.
void handle_wtrace_all_dump(int id, const char *request)
{
    if (!T.all) return debug_server_send_error(id, "wtrace_all not initialized");
    uint32_t alo, ahi;
    debug_member_addr_filter(request, &alo, &ahi);
    const int count = debug_clamp(json_get_int(request, "count", 256), 1, 2048);
    const bool newest_first = json_get_int(request, "newest", 0) != 0;
    const uint64_t total = T.all_seq;
    const uint32_t avail = uint32_t(held(total, DEBUG_WTRACE_ALL_RING));
    const size_t limit = size_t(count) * 200;
    DebugReply r;
    if (!r.begin(id, limit + 256)) return;
    r.add(",\"total\":%llu,\"available\":%u,\"entries\":[", (unsigned long long)total, avail);
    unsigned emitted = 0;
    for (uint32_t i = 0; i < avail && emitted < unsigned(count) && r.size() < limit; i++) {
        const DebugWriteAll &e = T.all[walk_index(total, T.all_head, DEBUG_WTRACE_ALL_RING, i, newest_first)];
        if (e.addr < alo || e.addr >= ahi) continue;
        // emitted++ yields the old count, so each entry but the first starts with a comma.
        r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"new\":\"0x%08X\",\"pc\":\"0x%08X\",\"ra\":\"0x%08X\","
              "\"frame\":%u,\"w\":%u}",
              emitted++ ? "," : "", (unsigned long long)e.seq, e.addr, e.new_value, e.pc, e.ra, e.frame, e.w);
    }
    r.add("],\"emitted\":%u", emitted);
    r.send();
}

void handle_wtrace_all_stats(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,"
                          "\"newest_seq\":%llu}",
                          id, (unsigned long long)T.all_seq, DEBUG_WTRACE_ALL_RING,
                          (unsigned long long)oldest(T.all_seq, DEBUG_WTRACE_ALL_RING),
                          (unsigned long long)newest(T.all_seq));
}

void handle_wtrace_all_reset(int id, const char *)
{
    // Touches the all-writes ring alone; the ranged and transition rings keep their records and
    // numbering.
    T.all_seq = 0;
    T.all_head = 0;
    if (T.all) memset(T.all, 0, DEBUG_WTRACE_ALL_RING * sizeof(DebugWriteAll));
    send_ok(id);
}

// This ring has no head: a record's slot is its sequence number modulo the ring size, so the walk
// runs over sequence numbers and can start at one the client names.
void handle_wtrace_trans_dump(int id, const char *request)
{
    if (!T.trans) return debug_server_send_error(id, "wtrace_trans not initialized");
    uint32_t alo, ahi;
    debug_member_addr_filter(request, &alo, &ahi);
    const uint64_t total = T.trans_seq, avail = held(total, DEBUG_WTRACE_TRANS_RING), old = total - avail;
    uint64_t start = old;
    // seq_lo is clamped to what is held: a number already overwritten starts at the oldest record,
    // and one past the end starts at total and lists nothing. A client can therefore continue with
    // the last seq it saw plus 1.
    if (debug_member_u64(request, "seq_lo", &start)) start = start < old ? old : start > total ? total : start;
    const int count = debug_clamp(json_get_int(request, "count", 256), 1, 2048);
    const bool newest_first = json_get_int(request, "newest", 0) != 0;
    // This is the buffer size below minus 448, so an entry starts only while 448 bytes remain. For
    // count 1 the buffer is 704 and the limit 256.
    const size_t limit = size_t(count) * 448 - 192;
    DebugReply r;
    if (!r.begin(id, size_t(count) * 448 + 256)) return;
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (unsigned long long)total, (unsigned long long)avail);
    int emitted = 0;
    // seq_lo has no effect in newest-first order, which walks back from total - 1 over all held
    // records.
    const uint64_t n = newest_first ? avail : total - start;
    for (uint64_t i = 0; i < n && emitted < count && r.size() < limit; i++) {
        const uint64_t s = newest_first ? total - 1 - i : start + i;
        const DebugWriteTrans &e = T.trans[s % DEBUG_WTRACE_TRANS_RING];
        if (e.addr < alo || e.addr >= ahi) continue;
        r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"pc\":\"0x%08X\","
              "\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\","
              "\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"stk20\":\"0x%08X\",\"stk40\":\"0x%08X\",\"frame\":%u,\"w\":%u}",
              emitted++ ? "," : "", (unsigned long long)e.seq, e.addr, e.old, e.new_value, e.pc, e.func, e.ra, e.sp,
              e.s0, e.s1, e.s2, e.s3, e.stk20, e.stk40, e.frame, e.w);
    }
    r.add("],\"emitted\":%d", emitted);
    r.send();
}

void handle_wtrace_trans_stats(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 512)) return;
    // ranges is the boot range count, not the table changed by the arm and disarm commands. The
    // format ends on the env_error key, so add_string has to come next to supply its value.
    r.add(",\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,\"newest_seq\":%llu,\"ranges\":%d,\"env_ranges\":%d,"
          "\"env_error\":",
          (unsigned long long)T.trans_seq, DEBUG_WTRACE_TRANS_RING,
          (unsigned long long)oldest(T.trans_seq, DEBUG_WTRACE_TRANS_RING), (unsigned long long)newest(T.trans_seq),
          T.boot_range_count, T.env_ranges);
    r.add_string(T.env_error);
    r.send();
}

void handle_wtrace_trans_reset(int id, const char *)
{
    // With no head to rewind, clearing the counter is enough to restart both numbering and slot
    // positions.
    T.trans_seq = 0;
    if (T.trans) memset(T.trans, 0, DEBUG_WTRACE_TRANS_RING * sizeof(DebugWriteTrans));
    send_ok(id);
}

// Writes the newest max records, oldest first, straight to the writer without a DebugReply. An
// unallocated or empty ring, or max 0, still gives a valid empty array.
void debug_server_freeze_dump_wtrace_json(FdWriter *out, uint32_t max)
{
    if (!out) return;
    const uint64_t total = T.seq;
    const uint32_t n = uint32_t(held(total, DEBUG_WTRACE_RING) < max ? held(total, DEBUG_WTRACE_RING) : max);
    if (!T.ring || !n) return fd_writer_puts(out, "[]");
    // Steps back n slots from the head once the ring has wrapped: with size 8, head 3 and n 5 it
    // starts at 6 and reads 6, 7, 0, 1, 2. Before that, slots match sequence numbers, so total 6
    // and n 5 start at 1.
    const uint32_t first = total >= DEBUG_WTRACE_RING ? (T.head + DEBUG_WTRACE_RING - n) % DEBUG_WTRACE_RING
                                                      : uint32_t(total - n);
    fd_writer_puts(out, "[");
    for (uint32_t i = 0; i < n; i++) {
        const DebugWriteRecord &e = T.ring[(first + i) % DEBUG_WTRACE_RING];
        // The fields and their order match debug_wtrace_record_json with with_s false; a change to
        // one needs the same change in the other to keep them alike.
        fd_writer_printf(out,
                         "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"ra\":\"0x%08X\","
                         "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"cpu_pc\":\"0x%08X\",\"sp\":\"0x%08X\","
                         "\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
                         "\"a3\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"frame\":%u,\"w\":%u}",
                         i ? "," : "", (unsigned long long)e.seq, e.addr, e.old, e.new_value, e.ra, e.func, e.pc,
                         e.cpu_pc, e.sp, e.v0, e.v1, e.a0, e.a1, e.a2, e.a3, e.t0, e.t1, e.frame, e.w);
    }
    fd_writer_puts(out, "]");
}

// Picks its records as the ranged writer above does, but from the all-writes ring, with the fields
// handle_wtrace_all_dump sends.
void debug_server_freeze_dump_wtrace_all_json(FdWriter *out, uint32_t max)
{
    if (!out) return;
    const uint64_t total = T.all_seq;
    const uint32_t n = uint32_t(held(total, DEBUG_WTRACE_ALL_RING) < max ? held(total, DEBUG_WTRACE_ALL_RING) : max);
    if (!T.all || !n) return fd_writer_puts(out, "[]");
    const uint32_t first = total >= DEBUG_WTRACE_ALL_RING
                               ? (T.all_head + DEBUG_WTRACE_ALL_RING - n) % DEBUG_WTRACE_ALL_RING
                               : uint32_t(total - n);
    fd_writer_puts(out, "[");
    for (uint32_t i = 0; i < n; i++) {
        const DebugWriteAll &e = T.all[(first + i) % DEBUG_WTRACE_ALL_RING];
        fd_writer_printf(out,
                         "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"new\":\"0x%08X\",\"pc\":\"0x%08X\",\"ra\":\"0x%08X\","
                         "\"frame\":%u,\"w\":%u}",
                         i ? "," : "", (unsigned long long)e.seq, e.addr, e.new_value, e.pc, e.ra, e.frame, e.w);
    }
    fd_writer_puts(out, "]");
}

}  // extern "C"
