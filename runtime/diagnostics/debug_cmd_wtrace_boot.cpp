// Commands of the boot write log: the record dump, the per-address summary,
// statistics and the reset.
#include <string.h>

#include <new>
#include <vector>

#include "diagnostics/debug_cmd_families.h"
#include "diagnostics/debug_reply.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/debug_wtrace.h"

namespace {

DebugWtraceState &T = g_debug_wtrace;

// Running totals for one address, built by add_record while the boot log is read in stored order.
// The first_ fields are set once and the last_ fields change with each record.
struct Summary {
    uint32_t addr;
    uint64_t writes, first_seq, last_seq;
    uint32_t first_new, last_new, first_pc, last_pc, first_ra, last_ra, first_func, last_func;
    uint32_t first_frame, last_frame;
    uint8_t first_w, last_w;
    uint32_t nonzero_writes, min_new, max_new, or_new;
    // These note a written value of exactly 0xFF or 0xFFFF; 0x12FF sets neither.
    bool has_ff, has_ffff;
    // The first_nonzero fields mean something only while nonzero_writes is above 0; the summary
    // leaves them out otherwise.
    uint64_t first_nonzero_seq;
    uint32_t first_nonzero_new, first_nonzero_pc, first_nonzero_frame;
    // Keeps counting past the 8 stored values, so it may exceed the length of the transitions
    // list.
    uint32_t transition_count;
    uint32_t transitions[8];
};

// Folds one record into its address's summary. made must be true for the first record of an
// address and false afterwards, and records must come in log order for first, last and the
// transitions to be right.
void add_record(Summary &s, const DebugWriteRecord &e, bool made)
{
    const uint32_t v = e.new_value;
    if (made) {
        s = Summary{};
        s.addr = e.addr;
        s.first_seq = e.seq;
        s.first_new = v;
        s.first_pc = e.pc;
        s.first_ra = e.ra;
        s.first_func = e.func;
        s.first_frame = e.frame;
        s.first_w = e.w;
        // Seeding from the first value matters for the minimum, which would otherwise stay at the
        // 0 left by the clearing above.
        s.min_new = s.max_new = s.or_new = v;
        s.transitions[0] = v;
        // The first value counts as a transition. Writes of 0, 0, 5, 5, 0 give the list 0, 5, 0
        // and a count of 3.
        s.transition_count = 1;
    } else if (v != s.last_new) {
        if (s.transition_count < 8) s.transitions[s.transition_count] = v;
        s.transition_count++;
    }
    s.writes++;
    s.last_seq = e.seq;
    // Must come after the transition test above, which compares the new value with the previous
    // one.
    s.last_new = v;
    s.last_pc = e.pc;
    s.last_ra = e.ra;
    s.last_func = e.func;
    s.last_frame = e.frame;
    s.last_w = e.w;
    if (v < s.min_new) s.min_new = v;
    if (v > s.max_new) s.max_new = v;
    s.or_new |= v;
    s.has_ff |= v == 0xFFu;
    s.has_ffff |= v == 0xFFFFu;
    if (v != 0) {
        // Tested before the increment below, so this block runs once per address, at its first
        // non-zero write.
        if (s.nonzero_writes == 0) {
            s.first_nonzero_seq = e.seq;
            s.first_nonzero_new = v;
            s.first_nonzero_pc = e.pc;
            s.first_nonzero_frame = e.frame;
        }
        s.nonzero_writes++;
    }
}

}  // namespace

extern "C" {

// The boot log is read as a plain array from index 0 to boot_count - 1, so no head or wrap is
// involved, unlike the rings.
void handle_wtrace_boot_dump(int id, const char *request)
{
    if (!T.boot) return debug_server_send_error(id, "boot trace not initialized");
    uint32_t alo, ahi;
    debug_member_addr_filter(request, &alo, &ahi);
    const int count = debug_clamp(json_get_int(request, "count", 256), 1, 1024);
    const bool newest_first = json_get_int(request, "newest", 0) != 0;
    const size_t limit = size_t(count) * 512;
    DebugReply r;
    if (!r.begin(id, limit + 256)) return;
    r.add(",\"total\":%llu,\"stored\":%u,\"entries\":[", (unsigned long long)T.boot_total, T.boot_count);
    unsigned emitted = 0;
    for (uint32_t i = 0; i < T.boot_count && emitted < unsigned(count) && r.size() < limit; i++) {
        // With 10 records stored, newest-first order maps i = 0 to index 9 and i = 9 to index 0.
        const DebugWriteRecord &e = T.boot[newest_first ? T.boot_count - 1 - i : i];
        if (e.addr < alo || e.addr >= ahi) continue;
        if (emitted++) r.add(",");
        debug_wtrace_record_json(r, e, false);
    }
    r.add("],\"emitted\":%u", emitted);
    r.send();
}

// Groups the stored records by address in one pass and lists the summaries in order of first
// appearance. Each record searches the summaries linearly, so the cost grows with stored records
// times max_addrs.
void handle_wtrace_boot_summary(int id, const char *request)
{
    if (!T.boot) return debug_server_send_error(id, "boot trace not initialized");
    uint32_t alo, ahi;
    debug_member_addr_filter(request, &alo, &ahi);
    const size_t max_addrs = size_t(debug_clamp(json_get_int(request, "max_addrs", 256), 1, 1024));
    std::vector<Summary> sums;
    try {
        // Reserving the full number here means emplace_back below never has to reallocate, so the
        // allocation failure of this vector is confined to this try block.
        sums.reserve(max_addrs);
    } catch (const std::bad_alloc &) {
        return debug_server_send_error(id, "oom");
    }
    bool overflow = false;
    for (uint32_t i = 0; i < T.boot_count; i++) {
        const DebugWriteRecord &e = T.boot[i];
        if (e.addr < alo || e.addr >= ahi) continue;
        Summary *found = nullptr;
        for (Summary &s : sums)
            if (s.addr == e.addr) {
                found = &s;
                break;
            }
        if (found) {
            add_record(*found, e, false);
        } else if (sums.size() >= max_addrs) {
            // The scan goes on after the table is full, so addresses that already have a summary
            // still get complete totals; only records of further addresses are left out.
            overflow = true;
        } else {
            sums.emplace_back();
            add_record(sums.back(), e, true);
        }
    }
    DebugReply r;
    if (!r.begin(id, sums.size() * 1100 + 256)) return;
    // distinct is the number of summaries kept. When overflow is true it equals max_addrs and the
    // log holds more addresses than that.
    r.add(",\"total\":%llu,\"stored\":%u,\"distinct\":%d,\"overflow\":%s,\"entries\":[",
          (unsigned long long)T.boot_total, T.boot_count, int(sums.size()), overflow ? "true" : "false");
    for (size_t i = 0; i < sums.size(); i++) {
        const Summary &s = sums[i];
        r.add("%s{\"addr\":\"0x%08X\",\"writes\":%llu,\"first_seq\":%llu,\"last_seq\":%llu,\"first_new\":\"0x%08X\","
              "\"last_new\":\"0x%08X\",\"first_pc\":\"0x%08X\",\"last_pc\":\"0x%08X\",\"first_ra\":\"0x%08X\","
              "\"last_ra\":\"0x%08X\",\"first_func\":\"0x%08X\",\"last_func\":\"0x%08X\",\"first_frame\":%u,"
              "\"last_frame\":%u,\"first_w\":%u,\"last_w\":%u,\"nonzero_writes\":%u,\"min_new\":\"0x%08X\","
              "\"max_new\":\"0x%08X\",\"or_new\":\"0x%08X\",\"has_ff\":%s,\"has_ffff\":%s",
              i ? "," : "", s.addr, (unsigned long long)s.writes, (unsigned long long)s.first_seq,
              (unsigned long long)s.last_seq, s.first_new, s.last_new, s.first_pc, s.last_pc, s.first_ra, s.last_ra,
              s.first_func, s.last_func, s.first_frame, s.last_frame, s.first_w, s.last_w, s.nonzero_writes,
              s.min_new, s.max_new, s.or_new, s.has_ff ? "true" : "false", s.has_ffff ? "true" : "false");
        if (s.nonzero_writes)
            r.add(",\"first_nonzero_seq\":%llu,\"first_nonzero_new\":\"0x%08X\",\"first_nonzero_pc\":\"0x%08X\","
                  "\"first_nonzero_frame\":%u",
                  (unsigned long long)s.first_nonzero_seq, s.first_nonzero_new, s.first_nonzero_pc,
                  s.first_nonzero_frame);
        r.add(",\"transitions\":[");
        // The extra bound of 8 keeps the read inside the array, since transition_count may be
        // larger.
        for (uint32_t t = 0; t < s.transition_count && t < 8; t++)
            r.add("%s\"0x%08X\"", t ? "," : "", s.transitions[t]);
        r.add("],\"transition_count\":%u}", s.transition_count);
    }
    r.add("]");
    r.send();
}

// newest_seq is 0 both for an empty log and after one record; total tells the two apart. full
// compares the stored count with the capacity.
void handle_wtrace_boot_stats(int id, const char *)
{
    DebugReply r;
    if (!r.begin(id, 512)) return;
    r.add(",\"total\":%llu,\"stored\":%u,\"capacity\":%u,\"newest_seq\":%llu,\"ranges\":%d,\"full\":%s,"
          "\"env_ranges\":%d,\"env_error\":",
          (unsigned long long)T.boot_total, T.boot_count, DEBUG_WTRACE_BOOT_LOG,
          (unsigned long long)(T.boot_total ? T.boot_total - 1 : 0), T.boot_range_count,
          T.boot_count >= DEBUG_WTRACE_BOOT_LOG ? "true" : "false", T.env_ranges);
    r.add_string(T.env_error);
    r.send();
}

void handle_wtrace_boot_reset(int id, const char *)
{
    // Clears the records and both counters but keeps the boot ranges and the env status, which the
    // transition statistics report as well.
    T.boot_total = 0;
    T.boot_count = 0;
    if (T.boot) memset(T.boot, 0, DEBUG_WTRACE_BOOT_LOG * sizeof(DebugWriteRecord));
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

}  // extern "C"
